#!/usr/bin/env python3
"""Writes the script reference (docs/script-api.md) from the binding
declarations: every class table with its base, its functions with argument and
result types, its fields and constants, then the global functions and
constants, grouped by declaration file in registration order. The build runs
it whenever a declaration changes, so the page always says what the scripts
can reach.

    python3 tools/make-script-api.py BINDINGS_DIR OUTPUT.md
"""
import os
import re
import sys

STANDARD_LUA_NAMES = {"const char*": "string", "std::string": "string", "bool": "boolean",
                      "void": "", "LUA_FUNCTION": "function"}
NUMBER_TYPES = {"int", "unsigned int", "float", "double", "short", "unsigned short", "char",
                "unsigned char", "long", "unsigned long", "GLubyte", "GLshort", "GLint", "GLuint",
                "GLenum", "GLfloat", "kmScalar", "size_t"}


def lua_type(ctype, enums):
    """The kind of value a script passes or gets for a declared type."""
    t = re.sub(r"\bconst\b", "", ctype).replace("&", "").strip()
    t = re.sub(r"\s+", " ", t)
    if ctype.replace(" ", "").startswith("constchar*") or t == "char*":
        return "string"
    bare = t.replace("*", "").strip()
    if bare in STANDARD_LUA_NAMES and not t.endswith("*"):
        return STANDARD_LUA_NAMES[bare]
    if bare == "void" and t.endswith("*"):
        return "userdata"
    if bare in NUMBER_TYPES or bare in enums or bare.split("::")[-1] in enums:
        return "number"
    return bare


def split_args(text):
    args, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            args.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        args.append(cur)
    return [a.strip() for a in args if a.strip() and a.strip() != "void"]


def describe_arg(arg, enums):
    default = None
    if "=" in arg:
        arg, default = [p.strip() for p in arg.split("=", 1)]
    m = re.match(r"^(.*?)([A-Za-z_][A-Za-z_0-9]*)$", arg)
    ctype, name = (m.group(1).strip(), m.group(2)) if m and m.group(1).strip() else (arg, "")
    kind = lua_type(ctype, enums)
    if ctype.rstrip().endswith("*") and kind in ("number",) and default is not None:
        kind += " (also returned)"
    text = (name + ": " if name else "") + kind
    if default is not None:
        text += " = " + default
    return text


class Package:
    def __init__(self, name):
        self.name = name
        self.summary = ""
        self.classes = []
        self.functions = []
        self.constants = []


def parse(path, enums, package):
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    first_comment = True
    for raw in lines:
        line = raw.strip()
        if line.startswith("//"):
            if first_comment:
                text = line[2:].strip()
                package.summary += (" " if package.summary else "") + text
            continue
        first_comment = first_comment and not line
        if not line or line.startswith("$#") or line.startswith("typedef"):
            continue
        first_comment = False
        m = re.match(r"^enum\s+([A-Za-z_0-9]+)\s*\{\s*\}\s*;", line)
        if m:
            enums.add(m.group(1))
            continue
        m = re.match(r"^#define\s+([A-Za-z_0-9]+)\s*(\S*)", line)
        if m:
            target = current["constants"] if current else package.constants
            target.append((m.group(1), m.group(2) or "(the engine's value)"))
            continue
        m = re.match(r"^(class|struct)\s+([A-Za-z_0-9]+)\s*(?::\s*public\s+([A-Za-z_0-9]+))?", line)
        if m:
            current = {"name": m.group(2), "base": m.group(3) or "", "functions": [], "fields": [],
                       "constants": [], "constructors": False, "delete": False}
            package.classes.append(current)
            continue
        if line.startswith("};"):
            current = None
            continue
        if "(" in line and line.endswith(";"):
            head, rest = line.split("(", 1)
            args = rest.rsplit(")", 1)[0]
            static = head.startswith("static ")
            head = head.replace("static ", "").strip()
            if "@" in head:
                head = head.split("@")[0].rsplit(None, 1)[0] + " " + head.split("@")[1].strip()
            if current is not None and head.strip() == current["name"]:
                current["constructors"] = True
                continue
            if current is not None and head.strip() == "~" + current["name"]:
                current["delete"] = True
                continue
            m = re.match(r"^(.*?)([A-Za-z_][A-Za-z_0-9]*)$", head)
            if not m:
                continue
            result = lua_type(m.group(1).strip(), enums)
            entry = (m.group(2), [describe_arg(a, enums) for a in split_args(args)], result, static)
            (current["functions"] if current is not None else package.functions).append(entry)
            continue
        m = re.match(r"^(.*?)([A-Za-z_][A-Za-z_0-9]*)(\[\d+\])?\s*;$", line)
        if m and current is not None:
            kind = lua_type(m.group(1).strip(), enums)
            if m.group(3):
                kind = "array of " + m.group(3)[1:-1] + " " + kind + " (indexed from 0)"
            current["fields"].append((m.group(2), kind))


def signature(entry):
    name, args, result, static = entry
    call = name + "(" + ", ".join(args) + ")"
    if result:
        call += " → " + result
    return call


def write(packages, out):
    lines = ["# Script reference", "",
             "Generated by `tools/make-script-api.py` from the binding declarations in",
             "`scripting/lua/bindings/` (the build rewrites it): do not edit by hand.", "",
             "How to read it: a class is a global table; call a member as `object:name(...)` and a",
             "static function as `Class:name(...)`. A class also answers the functions of its base",
             "(and the base's base). Types name the value a script passes or gets: `number`,",
             "`boolean`, `string`, `function` (a handler), `userdata`, or a class; a value written",
             "`= x` may be left out. Several rows of one name are its forms: the one whose argument",
             "kinds match is called (the first row takes whatever else comes). Passing the wrong",
             "kind of value for an object, a point, a colour or another value is a Lua error.",
             "Classes with `new`, `new_local` and a callable table make values of their own",
             "(`ccColor3B()`, `CCPoint(1, 2)`); `delete` gives back what the script owns.", "",
             "## Contents", ""]
    for p in packages:
        if p.classes or p.functions or p.constants:
            anchor = re.sub(r"[^a-z0-9-]", "", p.name.lower().replace(" ", "-").replace(".", ""))
            lines.append("- [" + p.name + "](#" + anchor + ")")
    lines.append("")
    for p in packages:
        if not (p.classes or p.functions or p.constants):
            continue
        lines += ["## " + p.name, ""]
        summary = p.summary
        if summary.startswith(p.name + ":"):
            summary = summary[len(p.name) + 1:].strip()
            summary = summary[:1].upper() + summary[1:]
        if summary:
            lines += [summary, ""]
        for c in p.classes:
            lines.append("### " + c["name"])
            lines.append("")
            lines.append("Base: " + ("`" + c["base"] + "`" if c["base"] else "none") + ".")
            extra = []
            if c["constructors"]:
                extra.append("`new`, `new_local`, `" + c["name"] + "(...)`")
            if c["delete"]:
                extra.append("`delete`")
            if extra:
                lines.append("Construction: " + ", ".join(extra) + ".")
            lines.append("")
            if c["fields"]:
                lines += ["| field | type |", "|---|---|"]
                lines += ["| `" + n + "` | " + k + " |" for n, k in c["fields"]]
                lines.append("")
            if c["functions"]:
                lines += ["| function | kind |", "|---|---|"]
                for e in c["functions"]:
                    lines.append("| `" + signature(e) + "` | " + ("static" if e[3] else "member") + " |")
                lines.append("")
            if c["constants"]:
                lines += ["| constant (a field of the class table) | value |", "|---|---|"]
                lines += ["| `" + n + "` | " + v + " |" for n, v in c["constants"]]
                lines.append("")
        if p.functions:
            lines += ["### Global functions", ""]
            lines += ["- `" + signature(e) + "`" for e in p.functions]
            lines.append("")
        if p.constants:
            lines += ["### Global constants", "", "| name | value |", "|---|---|"]
            lines += ["| `" + n + "` | " + v + " |" for n, v in p.constants]
            lines.append("")
    text = "\n".join(lines)
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    folder, out = sys.argv[1], sys.argv[2]
    enums = set()
    packages = []
    with open(os.path.join(folder, "Engine.pkg"), encoding="utf-8") as f:
        names = re.findall(r'^\$pfile\s+"([^"]+)"', f.read(), re.M)
    for name in names:
        p = Package(name)
        parse(os.path.join(folder, name), enums, p)
        packages.append(p)
    write(packages, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
