"""Times `import kestrum_speedups` against `import ks_floor`, the plain C floor extension, which
creates its four heap types the same way: what the C++ runtime and the module's own set-up add
to a user's start-up.

    python benchmarks/import_time.py [--rounds N]

Every round starts one fresh interpreter per module, in alternating order, that imports only
that module and reports how long the import statement took (the interpreter's own start-up is
not counted); the median over the rounds is kept. Both modules are found in a directory put in
front of sys.path, so both imports search alike.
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
TARGET_RATIO = 1.5
PROBE = ("import sys, time\nsys.path.insert(0, {directory!r})\n"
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


def import_ns(directory: str, name: str) -> int:
    code = PROBE.format(directory=directory, name=name)
    # -I: no PYTHONPATH, user site or current directory; the module's directory is given instead.
    done = subprocess.run([sys.executable, "-I", "-c", code], capture_output=True,
                          text=True, check=True, timeout=60)
    return int(done.stdout)


def measure(rounds: int) -> dict[str, Any]:
    modules = {"ours": (module_dir("kestrum_speedups"), "kestrum_speedups"),
               "floor": (floor_dir(), "ks_floor")}
    samples: dict[str, list[int]] = {key: [] for key in modules}
    order = list(modules)
    for _ in range(rounds):
        for key in order:
            samples[key].append(import_ns(*modules[key]))
        order.reverse()
    ours, floor = (statistics.median(samples[key]) / 1e6 for key in ("ours", "floor"))
    ratio = ours / floor
    return {"ours_ms": ours, "floor_ms": floor, "ratio": ratio, "rounds": rounds,
            "limit": TARGET_RATIO, "verdict": "met" if ratio <= TARGET_RATIO else "MISSED",
            "module": modules["ours"][0]}


def summary(result: dict[str, Any]) -> str:
    return (f"import: {result['ours_ms']:.2f} ms against the floor's {result['floor_ms']:.2f} ms "
            f"(median of {result['rounds']} fresh interpreters each): {result['ratio']:.2f}x "
            f"(limit {result['limit']}x: {result['verdict']})")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=51)
    args = parser.parse_args()
    print(f"kestrum_speedups from {module_dir('kestrum_speedups')}", file=sys.stderr, flush=True)
    print(summary(measure(args.rounds)))


if __name__ == "__main__":
    main()
