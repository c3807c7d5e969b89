#!/usr/bin/env python3
"""Writes the script reference (docs/script-api.md) from the binding
declarations: every class table with its base, its functions with argument and
result types, its fields and constants, then the global functions and
constants, grouped by declaration file in registration order, and last the
game's services. The build runs it whenever a declaration changes, so the page
always says what the scripts can reach.

The notes file (tools/script-api-notes.txt) gives each declaration file its
title and text, says what every handler receives, adds words to functions
whose signature does not say enough, and describes the game services; the
page is refused (exit status 1, nothing written) when a note is missing or
names no such function, or a service's functions differ from those the client
registers.

    python3 tools/make-script-api.py BINDINGS_DIR OUTPUT.md
        [--notes FILE] [--services DIR] [--gl-header FILE]
"""
import os
import re
import sys

STANDARD_LUA_NAMES = {"const char*": "string", "std::string": "string", "bool": "boolean",
                      "void": "", "LUA_FUNCTION": "function"}
NUMBER_TYPES = {"int", "unsigned int", "float", "double", "short", "unsigned short", "char",
                "unsigned char", "long", "unsigned long", "GLubyte", "GLshort", "GLint", "GLuint",
                "GLenum", "GLfloat", "kmScalar", "size_t"}
# Argument names drop the type letters of the native declarations: a script
# writer sees `interval`, not `fInterval`.
TYPE_PREFIX = re.compile(r"^(?:psz|pfn|sz|p|n|f|b|u|e)(?=[A-Z])")
SELECTOR = "C++ selector"


class NoteError(Exception):
    pass


def lua_type(ctype, enums):
    """The kind of value a script passes or gets for a declared type."""
    t = re.sub(r"\bconst\b", "", ctype).replace("&", "").strip()
    t = re.sub(r"\s+", " ", t)
    if ctype.replace(" ", "").startswith("constchar*") or t == "char*":
        return "string"
    bare = t.replace("*", "").strip()
    m = re.match(r"^std::vector<\s*(\w+)\s*>$", bare)
    if m:
        # An engine-owned list: it can only be handed back to the engine.
        return "list of " + m.group(1) + " (userdata)"
    if bare.startswith("SEL_"):
        return SELECTOR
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


def script_default(value):
    """A default as a script would write it: 1 for 1.0f, CCImage.kFmtPng for
    CCImage::kFmtPng."""
    m = re.match(r"^(-?\d+(?:\.\d*)?)[fF]?$", value)
    if m:
        number = m.group(1)
        if "." in number:
            number = number.rstrip("0").rstrip(".") or "0"
        return number
    return value.replace("::", ".")


def describe_arg(arg, enums):
    default = None
    if "=" in arg:
        arg, default = [p.strip() for p in arg.split("=", 1)]
    m = re.match(r"^(.*?)([A-Za-z_][A-Za-z_0-9]*)$", arg)
    ctype, name = (m.group(1).strip(), m.group(2)) if m and m.group(1).strip() else (arg, "")
    if name:
        name = TYPE_PREFIX.sub("", name)
        name = name[:1].lower() + name[1:]
    kind = lua_type(ctype, enums)
    if kind == "function":
        name = "handler"
    if ctype.rstrip().endswith("*") and kind in ("number",) and default is not None:
        kind += " (also returned)"
    text = (name + ": " if name else "") + kind
    if default is not None:
        text += " = " + script_default(default)
    return text


class Package:
    def __init__(self, name):
        self.name = name
        self.title = name
        self.summary = ""
        self.classes = []
        self.functions = []
        self.constants = []


def parse(path, enums, package):
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for raw in lines:
        line = raw.strip()
        if line.startswith("//"):
            continue
        if not line or line.startswith("$#") or line.startswith("typedef"):
            continue
        m = re.match(r"^enum\s+([A-Za-z_0-9]+)\s*\{\s*\}\s*;", line)
        if m:
            enums.add(m.group(1))
            continue
        m = re.match(r"^#define\s+([A-Za-z_0-9]+)\s*(\S*)", line)
        if m:
            target = current["constants"] if current else package.constants
            target.append((m.group(1), m.group(2)))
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
            # "tolua_outside TYPE nativeName @ scriptName": scripts see the
            # script name and the type only.
            head = re.sub(r"^tolua_outside\s+", "", head)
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


NOTE_KINDS = ("group", "handler", "selector", "function", "services", "service")


def read_notes(path):
    """The notes file's blocks: {(kind, key): (extra words of the head line, text)}."""
    notes = {}
    kind = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            m = re.match(r"^== (\S+)(?: (\S+))?(?: (.*))?$", line)
            if m:
                # A misspelt kind would drop its block from the page without a word.
                if m.group(1) not in NOTE_KINDS:
                    raise NoteError("%s:%d: unknown block '== %s' (%s)" % (path, number, m.group(1),
                                                                           ", ".join(NOTE_KINDS)))
                kind = (m.group(1), m.group(2) or "")
                if kind in notes:
                    raise NoteError("%s: two blocks for %s %s" % (path, kind[0], kind[1]))
                notes[kind] = [m.group(3) or "", []]
                continue
            if kind is None:
                continue
            notes[kind][1].append(line)
    return {k: (head, "\n".join(body).strip()) for k, (head, body) in notes.items()}


def read_gl_values(path):
    values = {}
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for m in re.finditer(r"^#define\s+(GL_[A-Z0-9_]+)\s+(0x[0-9A-Fa-f]+|\d+)\s*$", f.read(), re.M):
                values[m.group(1)] = m.group(2)
    return values


def constant_value(name, value, gl_values):
    if value:
        return value
    if name in gl_values:
        v = gl_values[name]
        return "%d (%s)" % (int(v, 16), v) if v.startswith("0x") else v
    raise NoteError("constant %s has no value (nor one in the GL header)" % name)


def read_services(folder):
    """What the client registers for the game: {class: [function names]} in
    registration order, and {class: [(constant, value)]}."""
    functions, constants = {}, {}
    order = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".cpp"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        for m in re.finditer(r"void\s+tolua_Game_(\w+)_functions\s*\(lua_State\*\s*L\)\s*\{(.*?)\n\}", text, re.S):
            functions[m.group(1)] = re.findall(r'(?:tolua|toluafix)_function\(L,\s*"(\w+)"', m.group(2))
        arrays = {m.group(1): re.findall(r'\{"(\w+)",\s*(-?\d+)\}', m.group(2))
                  for m in re.finditer(r"const Constant (\w+)\[\]\s*=\s*\{(.*?)\};", text, re.S)}
        for m in re.finditer(r'\{"(\w+)",\s*(?:GAME_CONSTANTS\((\w+)\)|nullptr, 0)\}', text):
            order.append(m.group(1))
            constants[m.group(1)] = arrays.get(m.group(2), []) if m.group(2) else []
    return order, functions, constants


def signature(entry):
    name, args, result, static = entry
    call = name + "(" + ", ".join(args) + ")"
    if result:
        call += " → " + result
    return call


def anchor_of(title):
    return re.sub(r"[^a-z0-9 -]", "", title.lower()).replace(" ", "-")


def check_notes(packages, notes):
    """Every handler-taking function has its text, every selector-taking one its
    alternative, and no note names a function that is not there."""
    wanted = set()
    declared = set()
    for p in packages:
        for c in p.classes:
            for name, args, _, _ in c["functions"]:
                declared.add(c["name"] + "." + name)
                kinds = [a.split(": ", 1)[-1].split(" = ")[0] for a in args]
                if "function" in kinds:
                    wanted.add(("handler", c["name"] + "." + name))
                if SELECTOR in kinds:
                    wanted.add(("selector", c["name"] + "." + name))
        for name, args, _, _ in p.functions:
            if any(a.split(": ", 1)[-1].startswith("function") for a in args):
                wanted.add(("handler", name))
    present = {k for k in notes if k[0] in ("handler", "selector")}
    for kind, key in sorted(wanted - present):
        raise NoteError("no '== %s %s' note: say what scripts pass and get" % (kind, key))
    for kind, key in sorted(present - wanted):
        raise NoteError("the '== %s %s' note names no such function" % (kind, key))
    for kind, key in sorted(k for k in notes if k[0] == "function"):
        if key not in declared:
            raise NoteError("the '== %s %s' note names no such function" % (kind, key))


def write(packages, notes, services, gl_values, out):
    lines = ["# Script reference", "",
             "Generated by `tools/make-script-api.py` from the binding declarations in",
             "`scripting/lua/bindings/` and `tools/script-api-notes.txt` (the build rewrites",
             "it): do not edit by hand.", "",
             "How to read it: a class is a global table; call a member as `object:name(...)` and a",
             "static function as `Class:name(...)`. A class also answers the functions of its base",
             "(and the base's base). Types name the value a script passes or gets: `number`,",
             "`boolean`, `string`, `function` (a handler), `userdata`, or a class; a value written",
             "`= x` may be left out. Several rows of one name are its forms: the one whose argument",
             "kinds match is called (the first row takes whatever else comes). Passing the wrong",
             "kind of value for an object, a point, a colour or another value is a Lua error.",
             "Classes with `new`, `new_local` and a callable table make values of their own",
             "(`ccColor3B()`, `CCPoint(1, 2)`); `delete` gives back what the script owns.", "",
             "An object that `create` gives is the engine's for the frame it was made in: unless",
             "it is added to a node (`addChild`, `runAction`, a scene given to the director, ...),",
             "stored by an engine object that keeps it, or retained by the script (`retain()`, and",
             "`release()` when done), it is freed when that frame ends (for `script/Main.lua`, the",
             "first frame), and calling its value afterwards raises a Lua error (`nil or a",
             "destroyed object`). Keeping the Lua value in a variable or a table does not keep the",
             "object.", "",
             "A `function` argument is a handler: the engine calls it later, and the text under",
             "the class says with what and what it does with the result. An error raised in a",
             "handler goes to the global `__G__TRACKBACK__(message)` when the scripts define one,",
             "and the call is dropped. A function whose kind says *not for scripts* takes a C++",
             "selector: no script value can be passed for it, so calling it is a Lua error; the",
             "text under the class names what scripts use instead.", "",
             "## Contents", ""]
    shown = [p for p in packages if p.classes or p.functions or p.constants]
    for p in shown:
        lines.append("- [" + p.title + "](#" + anchor_of(p.title) + ")")
    lines.append("- [Game services](#game-services)")
    lines.append("")
    seen_constants = {}

    def constant_rows(pairs, scope):
        rows = []
        for n, v in pairs:
            value = constant_value(n, v, gl_values)
            key = (scope, n)
            if key in seen_constants:
                if seen_constants[key] != value:
                    raise NoteError("constant %s is declared as %s and as %s" % (n, seen_constants[key], value))
                continue
            seen_constants[key] = value
            rows.append("| `" + n + "` | " + value + " |")
        return rows

    for p in shown:
        lines += ["## " + p.title, ""]
        if p.summary:
            lines += [p.summary, ""]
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
            texts = []
            for e in c["functions"]:
                key = c["name"] + "." + e[0]
                if ("function", key) in notes and ("function", key) not in [t[0] for t in texts]:
                    texts.append((("function", key), e[0]))
            if c["functions"]:
                lines += ["| function | kind |", "|---|---|"]
                for e in c["functions"]:
                    kind = "static" if e[3] else "member"
                    key = c["name"] + "." + e[0]
                    if ("handler", key) in notes and any(a.endswith(": function") for a in e[1]):
                        kind += ", takes a handler (below)"
                        if ("handler", key) not in [t[0] for t in texts]:
                            texts.append((("handler", key), e[0]))
                    if any(a.endswith(": " + SELECTOR) for a in e[1]):
                        kind = "*not for scripts* (C++ selector)"
                        if ("selector", key) not in [t[0] for t in texts]:
                            texts.append((("selector", key), e[0]))
                    lines.append("| `" + signature(e) + "` | " + kind + " |")
                lines.append("")
            for note_key, name in texts:
                if note_key[0] == "function":
                    lines += ["**`" + name + "`:** " + notes[note_key][1], ""]
                    continue
                head = "handler:" if note_key[0] == "handler" else "is not for scripts."
                lines += ["**`" + name + "` " + head + "** " + notes[note_key][1], ""]
            rows = constant_rows(c["constants"], c["name"])
            if rows:
                lines += ["| constant (a field of the class table) | value |", "|---|---|"] + rows + [""]
        if p.functions:
            lines += ["### Global functions", ""]
            lines += ["- `" + signature(e) + "`" for e in p.functions]
            lines.append("")
        rows = constant_rows(p.constants, "")
        if rows:
            lines += ["### Global constants", "", "| name | value |", "|---|---|"] + rows + [""]
    lines += services
    text = "\n".join(lines).rstrip("\n") + "\n"
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


def service_lines(notes, folder):
    order, functions, constants = read_services(folder)
    lines = ["## Game services", ""]
    if ("services", "") in notes:
        lines += [notes[("services", "")][1], ""]
    for cls in order:
        if ("service", cls) not in notes:
            raise NoteError("no '== service %s' note for a class the client registers" % cls)
        text = notes[("service", cls)][1]
        documented = set(re.findall(r"`(\w+)\(", text))
        registered = functions.get(cls, [])
        missing = [f for f in registered if f not in documented]
        if missing:
            raise NoteError("service %s: no text for %s" % (cls, ", ".join(missing)))
        extra = [f for f in documented if f not in registered and f[0].islower()
                 and re.search(r"^- `" + f + r"\(|, `" + f + r"\(", text, re.M)]
        if extra:
            raise NoteError("service %s: %s is not registered" % (cls, ", ".join(sorted(extra))))
        lines += ["### " + cls, "", text, ""]
        if constants.get(cls):
            lines += ["| global constant | value |", "|---|---|"]
            lines += ["| `" + n + "` | " + v + " |" for n, v in constants[cls]]
            lines.append("")
    for kind, key in notes:
        if kind == "service" and key not in order:
            raise NoteError("the '== service %s' note names a class the client does not register" % key)
    return lines


def main():
    args = sys.argv[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    options = {"--notes": os.path.join(here, "script-api-notes.txt"),
               "--services": os.path.join(here, "..", "game", "script"),
               "--gl-header": "/usr/include/GLES2/gl2.h"}
    positional = []
    while args:
        a = args.pop(0)
        if a in options and args:
            options[a] = args.pop(0)
        else:
            positional.append(a)
    if len(positional) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder, out = positional
    enums = set()
    packages = []
    with open(os.path.join(folder, "Engine.pkg"), encoding="utf-8") as f:
        names = re.findall(r'^\$pfile\s+"([^"]+)"', f.read(), re.M)
    # Units generated apart (their own open function) follow the engine's.
    names += sorted(os.path.join(unit, f) for unit in sorted(os.listdir(folder))
                    if os.path.isdir(os.path.join(folder, unit))
                    for f in os.listdir(os.path.join(folder, unit)) if f.endswith(".pkg"))
    try:
        notes = read_notes(options["--notes"])
        for name in names:
            p = Package(name)
            parse(os.path.join(folder, name), enums, p)
            if p.classes or p.functions or p.constants:
                if ("group", name) not in notes:
                    raise NoteError("no '== group %s TITLE' note" % name)
                p.title, p.summary = notes[("group", name)]
            packages.append(p)
        check_notes(packages, notes)
        services = service_lines(notes, options["--services"])
        write(packages, notes, services, read_gl_values(options["--gl-header"]), out)
    except NoteError as e:
        sys.stderr.write("make-script-api: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
