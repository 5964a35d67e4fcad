"""Throughput of the module and the floor across threads on a free-threaded CPython with the GIL
off: how much more work 2, 4 and 8 threads get done than one.

    PYTHON_GIL=0 python3.13t benchmarks/threads.py [--threads 1,2,4,8] [--calls N] [--rounds R]

`make bench` runs it when a free-threaded interpreter is at hand (see the Makefile). Each case is
one statement run N times in a compiled loop by every thread at once, the threads released
together; the time is from the release until the last thread is done, the best of R rounds. Two
kinds of values:

- private: each thread makes its own sample values before the start and works only on them
  (`Region(...)` makes a new instance each call; `o + o2` reads two private instances);
- shared: every thread reads the same instances, made once before the threads start.

A built-in type (complex) runs the same way for comparison. The scaling of a case with k threads
is its throughput (calls per second over all threads) over the throughput of one thread: k would
be perfect scaling. Results go to benchmarks/results/threads.json and threads.md.
"""

from __future__ import annotations

import argparse
import datetime
import itertools
import json
import os
import platform
import sys
import threading
import time
from pathlib import Path
from typing import Any

sys.path.insert(0, str(Path(__file__).resolve().parent))

import operations as ops_module  # noqa: E402
from operations import FLOOR, OURS  # noqa: E402

RESULTS = Path(__file__).resolve().parent / "results"
BUILTIN = "complex"

# (case, values, statement): the same text for the module and the floor; the built-in type has
# statements of its own with the same shape.
CASES = (
    ("Region(1, 2, 3, 4)", "private", "Region(1, 2, 3, 4)", "complex(1.0, 2.0)"),
    ("o + o2", "private", "o + o2", "c + c2"),
    ("r.x", "shared", "r.x", "c.real"),
    ("r.intersection(r2)", "shared", "r.intersection(r2)", "c + c2"),
)


def values(module: Any | None) -> dict[str, Any]:
    if module is None:
        return {"c": complex(1.0, 2.0), "c2": complex(3.0, 4.0)}
    return {"Region": module.Region, "o": module.Offset(3, 4), "o2": module.Offset(1, 2),
            "r": module.Region(10, 20, 30, 40), "r2": module.Region(15, 25, 30, 40)}


def loop_of(stmt: str, names: dict[str, Any]):
    """A function running `stmt` `count` times with the sample values as locals."""
    body = "\n".join(f"    {name} = _ns[{name!r}]" for name in names)
    source = (f"def _loop(_ns, _count):\n{body}\n    for _ in _repeat(None, _count):\n"
              f"        {stmt}\n")
    code: dict[str, Any] = {"_repeat": itertools.repeat}
    exec(source, code)
    return code["_loop"]


def timed(threads: int, calls: int, work, make_values, private: bool) -> float:
    """Seconds from the first thread's start to the last thread's end, `threads` threads each
    running `work` `calls` times, on values of its own (`private`) or all on the same."""
    shared = make_values()
    start = threading.Barrier(threads)
    spans: list[tuple[float, float]] = []

    def body() -> None:
        # Private values are made by the thread that uses them: on a free-threaded build an
        # object's own thread changes its reference count without atomic operations.
        own = make_values() if private else shared
        work(own, calls // 10)  # warm-up: the loop's first calls specialise its bytecode
        start.wait()
        began = time.perf_counter()
        work(own, calls)
        spans.append((began, time.perf_counter()))

    workers = [threading.Thread(target=body) for _ in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    return max(end for _, end in spans) - min(began for began, _ in spans)


def measure(thread_counts: list[int], calls: int, rounds: int) -> list[dict[str, Any]]:
    modules = {OURS: ops_module.load_implementation(OURS),
               FLOOR: ops_module.load_implementation(FLOOR), BUILTIN: None}
    rows = []
    for case, kind, stmt, builtin_stmt in CASES:
        for impl, module in modules.items():
            text = builtin_stmt if module is None else stmt
            work = loop_of(text, values(module))
            throughput = {}
            for k in thread_counts:
                best = min(timed(k, calls, work, lambda m=module: values(m), kind == "private")
                           for _ in range(rounds))
                throughput[k] = k * calls / best
            one = throughput[thread_counts[0]] / thread_counts[0]
            rows.append({"case": case, "values": kind, "impl": impl, "stmt": text,
                         "calls_per_s": {str(k): v for k, v in throughput.items()},
                         "scaling": {str(k): v / one for k, v in throughput.items()}})
            print(f"{case:22} {kind:8} {impl:17} {one / 1e6:6.2f} M/s " + "  ".join(
                f"{k}: {v / one:4.2f}x" for k, v in throughput.items()), flush=True)
    return rows


def markdown(rows: list[dict[str, Any]], thread_counts: list[int]) -> str:
    head = ["statement", "values", "implementation", "1 thread, M calls/s"] + [
        f"{k} threads" for k in thread_counts[1:]]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for row in rows:
        first = row["calls_per_s"][str(thread_counts[0])] / 1e6
        cells = [f"`{row['stmt']}`", row["values"], row["impl"], f"{first:.1f}"] + [
            f"{row['scaling'][str(k)]:.2f}x" for k in thread_counts[1:]]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--calls", type=int, default=200_000, help="calls per thread and round")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--no-write", action="store_true", help="print only")
    args = parser.parse_args()
    gil = getattr(sys, "_is_gil_enabled", None)
    if gil is None:
        raise SystemExit("threads.py needs a free-threaded CPython (3.13t or later)")
    thread_counts = [int(k) for k in args.threads.split(",")]
    rows = measure(thread_counts, args.calls, args.rounds)
    if gil():
        raise SystemExit("the GIL was enabled (run with PYTHON_GIL=0): nothing written")
    result = {
        "meta": {"date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
                 "python": sys.version, "platform": platform.platform(),
                 "cpus": len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity")
                 else os.cpu_count(),
                 "load_average": os.getloadavg()[0] if hasattr(os, "getloadavg") else None,
                 "threads": thread_counts, "calls": args.calls, "rounds": args.rounds},
        "cases": rows,
    }
    if not args.no_write:
        RESULTS.mkdir(parents=True, exist_ok=True)
        (RESULTS / "threads.json").write_text(json.dumps(result, indent=1) + "\n")
        (RESULTS / "threads.md").write_text(markdown(rows, thread_counts))
        print(f"wrote {RESULTS / 'threads.json'}, {RESULTS / 'threads.md'}")


if __name__ == "__main__":
    main()
