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
is kept. Both modules are found in a directory put in front of sys.path, so both imports search
alike.
"""

from __future__ import annotations

import argparse
import importlib.util
import os
import statistics
import subprocess
import sys
from pathlib import Path
from typing import Any

BENCH = Path(__file__).resolve().parent
TARGET_RATIO = 1.15  # after re
CASES = {"bare": "", "after re": "import re\n"}
PROBE = ("import sys, time\n{before}sys.path.insert(0, {directory!r})\n"
         "start = time.perf_counter_ns()\nimport {name}\nprint(time.perf_counter_ns() - start)")


def module_dir(name: str) -> str:
    spec = importlib.util.find_spec(name)
    if spec is None or spec.origin is None:
        raise SystemExit(f"error: {name} is not importable")
    return str(Path(spec.origin).resolve().parent)


def floor_dir() -> str:
    sys.path.insert(0, str(BENCH / "floor"))
    try:
        import build as floor_build  # benchmarks/floor/build.py
    finally:
        sys.path.remove(str(BENCH / "floor"))
    return str(os.environ.get("KS_FLOOR_DIR") or floor_build.build())


def import_ns(directory: str, name: str, before: str) -> int:
    code = PROBE.format(directory=directory, name=name, before=before)
    # -I: no PYTHONPATH, user site or current directory; the module's directory is given instead.
    done = subprocess.run([sys.executable, "-I", "-c", code], capture_output=True,
                          text=True, check=True, timeout=60)
    return int(done.stdout)


def measure(rounds: int) -> dict[str, Any]:
    modules = {"ours": (module_dir("kestrum_speedups"), "kestrum_speedups"),
               "floor": (floor_dir(), "ks_floor")}
    samples: dict[tuple[str, str], list[int]] = {
        (case, key): [] for case in CASES for key in modules}
    order = list(modules)
    for _ in range(rounds):
        for case, before in CASES.items():
            for key in order:
                samples[case, key].append(import_ns(*modules[key], before))
        order.reverse()
    result: dict[str, Any] = {"rounds": rounds, "limit": TARGET_RATIO,
                              "module": modules["ours"][0], "cases": {}}
    for case in CASES:
        ours, floor = (statistics.median(samples[case, key]) / 1e6 for key in modules)
        result["cases"][case] = {"ours_ms": ours, "floor_ms": floor, "ratio": ours / floor}
    ratio = result["cases"]["after re"]["ratio"]
    result["verdict"] = "met" if ratio <= TARGET_RATIO else "MISSED"
    return result


def summary(result: dict[str, Any]) -> str:
    figures = "; ".join(
        f"{case}: {c['ours_ms']:.2f} ms against the floor's {c['floor_ms']:.2f} ms, "
        f"{c['ratio']:.2f}x" for case, c in result["cases"].items())
    return (f"import: {figures} (median of {result['rounds']} fresh interpreters each; "
            f"limit after re {result['limit']}x: {result['verdict']})")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=51)
    args = parser.parse_args()
    print(f"kestrum_speedups from {module_dir('kestrum_speedups')}", file=sys.stderr, flush=True)
    print(summary(measure(args.rounds)))


if __name__ == "__main__":
    main()
