"""Times `import kestrum_speedups` against `import ks_floor`, the plain C floor extension, which
creates its four heap types the same way: what the module's own set-up adds to a user's
start-up, in two interpreters:

- bare: the import is the first thing the interpreter does;
- after re: `re` was imported first, as in nearly every real program (`re`, `typing` and most
  of the standard library load copyreg, which the module needs for copying, so the module's
  own import of it costs nothing there). The target applies to this one.

    python benchmarks/import_time.py [--rounds N]

Every round starts one fresh interpreter per module and case, in alternating order, that imports
only what the case says and reports how long the module's import statement took (the
interpreter's own start-up and the import of `re` are not counted); the median over the rounds
is kept. Like for like, each extension is copied into a new folder of its own, which holds only
it and is put in front of sys.path: both imports create the finder of a folder that no import
has listed yet, and find their file at the first place searched. (Imported from site-packages,
whose listing the interpreter has already read at start-up, the module would skip that cost and
look about 0.2 ms cheaper than the floor loaded from its build folder.)

`--instructions` counts the instructions of each import under valgrind instead (the median of
three runs of each, after `re`), with the functions that differ most between the two: the
repeatable figure, and where the difference goes.
"""

from __future__ import annotations

import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path
from typing import Any

BENCH = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCH))
TARGET_RATIO = 1.15  # after re
CASES = {"bare": "", "after re": "import re\n"}
PROBE = ("import sys, time\n{before}sys.path.insert(0, {directory!r})\n"
         "start = time.perf_counter_ns()\nimport {name}\nprint(time.perf_counter_ns() - start)")


def module_file(name: str) -> Path:
    spec = importlib.util.find_spec(name)
    if spec is None or spec.origin is None:
        raise SystemExit(f"error: {name} is not importable")
    return Path(spec.origin).resolve()


def floor_file() -> Path:
    sys.path.insert(0, str(BENCH / "floor"))
    try:
        import build as floor_build  # benchmarks/floor/build.py
    finally:
        sys.path.remove(str(BENCH / "floor"))
    directory = Path(os.environ.get("KS_FLOOR_DIR") or floor_build.build())
    return directory / f"ks_floor{sysconfig.get_config_var('EXT_SUFFIX')}"


def fresh_folders(root: Path) -> dict[str, tuple[str, str]]:
    """Each extension alone in a new folder under `root`: (folder, module name) by key."""
    modules = {}
    for key, name, origin in (("ours", "kestrum_speedups", module_file("kestrum_speedups")),
                              ("floor", "ks_floor", floor_file())):
        folder = root / key
        folder.mkdir()
        shutil.copy2(origin, folder / origin.name)
        modules[key] = (str(folder), name)
    return modules


def import_ns(directory: str, name: str, before: str) -> int:
    code = PROBE.format(directory=directory, name=name, before=before)
    # -I: no PYTHONPATH, user site or current directory; the module's directory is given instead.
    done = subprocess.run([sys.executable, "-I", "-c", code], capture_output=True,
                          text=True, check=True, timeout=60)
    return int(done.stdout)


def measure(rounds: int) -> dict[str, Any]:
    with tempfile.TemporaryDirectory(prefix="ks-import-") as tmp:
        modules = fresh_folders(Path(tmp))
        samples: dict[tuple[str, str], list[int]] = {
            (case, key): [] for case in CASES for key in modules}
        order = list(modules)
        for _ in range(rounds):
            for case, before in CASES.items():
                for key in order:
                    samples[case, key].append(import_ns(*modules[key], before))
            order.reverse()
    result: dict[str, Any] = {"rounds": rounds, "limit": TARGET_RATIO,
                              "module": str(module_file("kestrum_speedups")),
                              "placement": "each extension alone in a new folder", "cases": {}}
    for case in CASES:
        ours, floor = (statistics.median(samples[case, key]) / 1e6 for key in modules)
        result["cases"][case] = {"ours_ms": ours, "floor_ms": floor, "ratio": ours / floor}
    ratio = result["cases"]["after re"]["ratio"]
    result["verdict"] = "met" if ratio <= TARGET_RATIO else "MISSED"
    return result


# --- instructions, under valgrind ------------------------------------------------------------

COUNT_PROBE = ("import sys\n{before}sys.path.insert(0, {directory!r})\n"
               "import {name}\n")


def import_instructions(directory: str, name: str, before: str,
                        functions: bool) -> tuple[int, dict[str, int]]:
    """Instructions of the import alone: the same interpreter run with and without it."""
    import callgrind  # benchmarks/callgrind.py

    def count(code: str) -> tuple[int, dict[str, int]]:
        return callgrind.count_command([sys.executable, "-I", "-c", code], functions)

    with_import = count(COUNT_PROBE.format(directory=directory, name=name, before=before))
    without = count(COUNT_PROBE.format(directory=directory, name="sys", before=before))
    split = {fn: n - without[1].get(fn, 0) for fn, n in with_import[1].items()}
    return with_import[0] - without[0], split


def measure_instructions(runs: int = 3, show: int = 12) -> dict[str, Any]:
    before = CASES["after re"]
    with tempfile.TemporaryDirectory(prefix="ks-import-") as tmp:
        modules = fresh_folders(Path(tmp))
        totals: dict[str, list[int]] = {key: [] for key in modules}
        splits: dict[str, dict[str, int]] = {}
        for run in range(runs):
            for key, (directory, name) in modules.items():
                total, split = import_instructions(directory, name, before, run == 0)
                totals[key].append(total)
                if run == 0:
                    splits[key] = split
    ours, floor = (statistics.median(totals[key]) for key in modules)
    names = set(splits["ours"]) | set(splits["floor"])
    differences = sorted(((splits["ours"].get(n, 0) - splits["floor"].get(n, 0), n) for n in names),
                         reverse=True)
    return {"runs": runs, "ours": ours, "floor": floor, "ratio": ours / floor,
            "more_in_ours": [{"function": n, "instructions": d} for d, n in differences[:show]
                             if d > 0]}


def summary(result: dict[str, Any]) -> str:
    figures = "; ".join(
        f"{case}: {c['ours_ms']:.2f} ms against the floor's {c['floor_ms']:.2f} ms, "
        f"{c['ratio']:.2f}x" for case, c in result["cases"].items())
    return (f"import: {figures} (median of {result['rounds']} fresh interpreters each; "
            f"limit after re {result['limit']}x: {result['verdict']})")


def instructions_summary(result: dict[str, Any]) -> str:
    return (f"import after re, by instructions: {result['ours'] / 1e3:.0f} k against the floor's "
            f"{result['floor'] / 1e3:.0f} k, {result['ratio']:.2f}x (median of {result['runs']} "
            "runs each under callgrind)")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=51)
    parser.add_argument("--instructions", action="store_true",
                        help="count instructions under valgrind instead of timing")
    args = parser.parse_args()
    print(f"kestrum_speedups from {module_file('kestrum_speedups')}", file=sys.stderr, flush=True)
    if args.instructions:
        result = measure_instructions()
        print(instructions_summary(result))
        print("functions that cost more in the module's import (instructions):")
        for entry in result["more_in_ours"]:
            print(f"  {entry['instructions']:>9,}  {entry['function']}")
        return
    print(summary(measure(args.rounds)))


if __name__ == "__main__":
    main()
