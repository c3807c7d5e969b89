#!/usr/bin/env python3
"""count_calls.py BENCH [BASELINE]: instructions per call of bench_scripting's
loops, counted by callgrind (which the machine's load does not move), and the
ratio of each wrapper loop to its plain twin. Given a second build of the
bench (another checkout's), both are counted and shown side by side.

Each binary runs `--counts`: every loop once untimed, then once inside
countedLoop, which callgrind alone counts, with a dump after each run."""
import glob
import os
import re
import subprocess
import sys
import tempfile

# The function whose runs are counted (callgrind matches dumps by exact name).
COUNTED = "(anonymous namespace)::countedLoop(lua_State*, int)"


def count(bench):
    out = tempfile.mkdtemp(prefix="count_calls.")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    env.setdefault("XDG_RUNTIME_DIR", out)
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--smc-check=all-non-file", "--collect-atstart=no",
         "--toggle-collect=" + COUNTED, "--dump-after=" + COUNTED,
         "--callgrind-out-file=" + os.path.join(out, "cg.out"), bench, "--counts"],
        env=env, capture_output=True, text=True, check=True)
    calls = int(re.search(r"counted calls per run: (\d+)", run.stdout).group(1))
    runs = [line.split("\t")[1:] for line in run.stdout.splitlines() if line.startswith("run\t")]

    def number(path):
        return int(path.rsplit(".", 1)[1])

    dumps = sorted((p for p in glob.glob(os.path.join(out, "cg.out.*")) if p.rsplit(".", 1)[1].isdigit()),
                   key=number)
    totals = []
    for path in dumps:
        with open(path) as f:
            text = f.read()
        found = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
        totals.append(int(found.group(1)) if found else 0)
    if len(totals) < 2 * len(runs):
        sys.exit("%s: %d dumps for %d runs" % (bench, len(totals), len(runs)))
    figures = {}
    for i, (name, jit) in enumerate(runs):
        wrapper, plain = totals[2 * i] / calls, totals[2 * i + 1] / calls
        figures[(name, jit)] = (wrapper, plain)
    return runs, figures


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs, new = count(sys.argv[1])
    old = count(sys.argv[2])[1] if len(sys.argv) == 3 else None
    print("Instructions per call (callgrind); ratio = wrapper / plain")
    head = "%-14s %-4s %9s %9s %7s" % ("call", "JIT", "wrapper", "plain", "ratio")
    if old is not None:
        head += "   | baseline: %9s %9s %7s" % ("wrapper", "plain", "ratio")
    print(head)
    for name, jit in runs:
        wrapper, plain = new[(name, jit)]
        line = "%-14s %-4s %9.0f %9.0f %7.2f" % (name, jit, wrapper, plain, wrapper / plain)
        if old is not None and (name, jit) in old:
            w, p = old[(name, jit)]
            line += "   |           %9.0f %9.0f %7.2f" % (w, p, w / p)
        print(line)


if __name__ == "__main__":
    main()
