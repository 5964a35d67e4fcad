"""Instructions per call of one operation under valgrind's callgrind, for repeatable before/after
comparisons on a noisy machine.

    python benchmarks/callgrind.py OPERATION [--impl kestrum_speedups --impl floor] [-n 20000]
                                   [--functions K]
    python benchmarks/callgrind.py --all [-n N] [--jobs J] [--write]

OPERATION is an operation name from benchmarks/operations.py, or a unique part of one
("intersection"); --list shows them. For each implementation the statement runs in a loop of
n and of 2n iterations and the difference of the two instruction totals is divided by n, which
removes start-up and import; the same is done for an empty loop, whose cost is subtracted.
--functions K lists the K functions that cost the most per call (the same difference taken per
function), to find where the instructions go. --all --write keeps the table in
benchmarks/results/callgrind.json and as text in callgrind.txt (`make bench` does this).
"""

from __future__ import annotations

import argparse
import itertools
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import operations as ops_module  # noqa: E402
from operations import FLOOR, OPS, OURS, PYGAME  # noqa: E402

BASELINE = "pass"
RESULTS = Path(__file__).resolve().parent / "results"


def child(op_name: str, impl: str, count: int) -> None:
    """Runs inside valgrind: the statement `count` times, in a compiled loop like timeit's."""
    module = ops_module.load_implementation(impl)
    assert module is not None, f"{impl} is not available"
    ns = ops_module.pygame_namespace(module) if impl == PYGAME else ops_module.namespace(module)
    stmt = BASELINE if op_name == BASELINE else ops_module.statement(find(op_name), impl)
    assert stmt is not None, f"{impl} has no statement for {op_name}"
    fresh = "" if op_name == BASELINE else ops_module.setup_of(find(op_name), impl)
    body = "\n".join([f"    {name} = _ns[{name!r}]" for name in ns] + [f"    {fresh}"])
    source = (f"def _loop(_ns, _count):\n{body}\n    for _ in _repeat(None, _count):\n"
              f"        {stmt}\n")
    code: dict = {"_repeat": itertools.repeat}
    exec(source, code)
    code["_loop"](ns, count)


def find(name: str) -> ops_module.Op:
    exact = [op for op in OPS if op.name == name]
    if exact:
        return exact[0]
    partial = [op for op in OPS if name.lower() in op.name.lower()]
    if len(partial) != 1:
        choices = ", ".join(op.name for op in partial) or "none"
        raise SystemExit(f"'{name}' matches {len(partial)} operations: {choices}")
    return partial[0]


def count_command(command: list[str], functions: bool = True) -> tuple[int, dict[str, int]]:
    """The instruction total of one run of `command` under callgrind, and the exclusive count of
    every function in it (empty unless `functions`)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "callgrind.out"
        env = dict(os.environ, PYTHONHASHSEED="0")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *command],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report = subprocess.run(["callgrind_annotate", "--threshold=100", str(out)],
                                check=True, capture_output=True, text=True).stdout
    total = re.search(r"^\s*([\d,]+)\s+\(100\.0%\)\s+PROGRAM TOTALS", report, re.MULTILINE)
    if total is None:
        raise SystemExit("no instruction total in the callgrind output")
    by_function: dict[str, int] = {}
    for line in report.splitlines() if functions else ():
        match = re.match(r"^\s*([\d,]+)\s+\([\s\d.]+%\)\s+(\S.*?)\s*(?:\[.*\])?$", line)
        if match and "PROGRAM TOTALS" not in line:
            name = match.group(2).split(":", 1)[-1]
            by_function[name] = by_function.get(name, 0) + int(match.group(1).replace(",", ""))
    return int(total.group(1).replace(",", "")), by_function


def profile(op_name: str, impl: str, count: int) -> tuple[int, dict[str, int]]:
    """The instruction total of one run and the exclusive count of every function in it."""
    return count_command([sys.executable, __file__, "--child", op_name, impl, str(count)])


def per_call(op_name: str, impl: str, n: int, show: int = 0) -> float:
    short, short_functions = profile(op_name, impl, n)
    long, long_functions = profile(op_name, impl, 2 * n)
    if show:
        growth = {name: (count - short_functions.get(name, 0)) / n
                  for name, count in long_functions.items()}
        print(f"  {impl}: instructions per call by function (exclusive)")
        for name, value in sorted(growth.items(), key=lambda kv: -kv[1])[:show]:
            if value >= 0.5:
                print(f"    {value:8.1f}  {name}")
    return (long - short) / n


def table(names: list[str], impls: list[str], n: int, jobs: int) -> dict:
    """Instructions per call of many operations, measured in parallel."""
    # Imported here, not at the top: the children that valgrind counts run this file too, and
    # every module they import adds objects the collector then visits in their loops.
    import datetime
    import platform
    from concurrent.futures import ThreadPoolExecutor

    ours = ops_module.load_implementation(OURS)
    wanted = [find(name) for name in names] if names else [
        op for op in OPS if not ops_module.missing_members(op, ours)]
    jobs_list = [(BASELINE, FLOOR)] + [(op.name, impl) for op in wanted for impl in impls
                                       if ops_module.statement(op, impl) is not None]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        counts = dict(zip(jobs_list, pool.map(lambda job: per_call(job[0], job[1], n), jobs_list)))
    loop = counts[(BASELINE, FLOOR)]
    rows = []
    for op in wanted:
        values = {impl: round(counts[(op.name, impl)] - loop, 1) for impl in impls
                  if (op.name, impl) in counts}
        rows.append({"name": op.name, "instructions": values})
    return {
        "meta": {"date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
                 "python": sys.version, "platform": platform.platform(), "n": n,
                 "loop_instructions": round(loop, 1), "implementations": impls},
        "operations": rows,
    }


def text_table(result: dict) -> str:
    """The table as text: what `--all` prints and benchmarks/results/callgrind.txt holds."""
    impls = result["meta"]["implementations"]
    lines = [f"instructions per call (empty loop's {result['meta']['loop_instructions']:.0f} "
             "subtracted)",
             f"{'operation':36}" + "".join(f"{impl:>18}" for impl in impls) + "   ours/floor"]
    for row in result["operations"]:
        values = row["instructions"]
        versus = ""
        if OURS in values and values.get(FLOOR):
            versus = f"{values[OURS] / values[FLOOR]:10.2f}x"
        lines.append(f"{row['name']:36}" + "".join(f"{values.get(impl, float('nan')):18.0f}"
                                                   for impl in impls) + "   " + versus)
    return "\n".join(lines) + "\n"


def main() -> None:
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("operation", nargs="?")
    parser.add_argument("--impl", action="append", help=f"default: {OURS} and {FLOOR}")
    parser.add_argument("-n", type=int, default=20000)
    parser.add_argument("--functions", type=int, default=0, metavar="K",
                        help="also show the K functions that cost the most per call")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--all", action="store_true",
                        help="a table of every operation the module has (or of those named)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--write", action="store_true",
                        help="with --all: write benchmarks/results/callgrind.json and callgrind.txt")
    args = parser.parse_args()
    if args.all:
        result = table([args.operation] if args.operation else [], args.impl or [OURS, FLOOR],
                       args.n, args.jobs)
        text = text_table(result)
        print(text, end="")
        if args.write:
            import json

            RESULTS.mkdir(parents=True, exist_ok=True)
            (RESULTS / "callgrind.json").write_text(json.dumps(result, indent=1) + "\n")
            (RESULTS / "callgrind.txt").write_text(text)
            print(f"wrote {RESULTS / 'callgrind.json'}, {RESULTS / 'callgrind.txt'}")
        return
    if args.list or not args.operation:
        print("\n".join(op.name for op in OPS))
        return
    op = find(args.operation)
    impls = args.impl or [OURS, FLOOR]
    loop = per_call(BASELINE, FLOOR, args.n)
    print(f"{op.name}: {op.stmt}  (instructions per call, empty loop's {loop:.0f} subtracted)")
    results = {}
    for impl in impls:
        results[impl] = per_call(op.name, impl, args.n, args.functions) - loop
    reference = results.get(FLOOR)
    for impl, value in results.items():
        versus = f"  {value / reference:.2f}x the floor" if reference and impl != FLOOR else ""
        print(f"  {impl:18} {value:8.1f}{versus}")


if __name__ == "__main__":
    main()
