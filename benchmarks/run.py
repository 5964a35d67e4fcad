"""Times every operation on the extension, the floor, the NamedTuple version, the pure-Python twin
and pygame-ce's Rect, interleaved in one run, and judges the results against the targets.

    python benchmarks/run.py [--rounds N] [--passes P] [--sample-ms MS] [--filter TEXT] [--quick]
                             [--seed N] [--floor-against-itself]

Each (operation, implementation) pair gets a timeit loop sized to about --sample-ms; every
loop runs once a round, for --rounds rounds, so drift of the machine affects every column alike,
and the minimum of the rounds is kept. Each round has an order of its own, drawn from a seed
that is new for every run (--seed repeats one), so that no loop always runs after the same one.
That is one pass; the figure is the median of --passes passes (three by default), each pass's
minimum kept in the results too. The cost of the empty timing loop is subtracted, so the figures
are what the statement itself costs. Results go to benchmarks/results/latest.json (and as a
Markdown table to latest.md) and a chart to benchmarks/results/latest.png.

--floor-against-itself puts a byte-for-byte copy of the floor in the module's column: the ratios
show how far two identical binaries land apart on this machine, which a difference between the
module and the floor must exceed to say anything about their code. Its results go to
benchmarks/results/floor-self.json only (`make bench` runs it after the main run).
"""

from __future__ import annotations

import argparse
import datetime
import json
import math
import os
import platform
import random
import statistics
import sys
import timeit
from pathlib import Path
from typing import Any

sys.path.insert(0, str(Path(__file__).resolve().parent))

import import_time  # noqa: E402
import operations as ops_module  # noqa: E402
from operations import FLOOR, NAMEDTUPLE, OPS, OURS, PYGAME, TWIN, Op  # noqa: E402

RESULTS = Path(__file__).resolve().parent / "results"

TARGET_VS_FLOOR_EACH = 1.10
TARGET_VS_FLOOR_GEOMEAN = 1.0
# The floor does the least work CPython allows: an operation of the module that is faster by
# more than this says the floor is missing a fast path, not that the module is fast.
FLOOR_BEATEN_LIMIT = 0.95
TARGET_VS_PYGAME_GEOMEAN = 1.3
TARGET_VS_NAMEDTUPLE_ALL = 5.0
TARGET_VS_NAMEDTUPLE_REGION = 10.0


# --- running one statement ---------------------------------------------------------------------

def evaluate(stmt: str, ns: dict[str, Any]) -> Any:
    try:
        code = compile(stmt, "<op>", "eval")
    except SyntaxError:
        exec(compile(stmt, "<op>", "exec"), dict(ns))
        return None
    return eval(code, dict(ns))


def normalise(value: Any) -> Any:
    """A plain form of a result, comparable across implementations."""
    name = type(value).__name__
    if name in ("Offset", "Size", "Region", "Spacing"):
        return (name, tuple(value))
    if isinstance(value, tuple):
        return tuple(normalise(v) for v in value)
    if isinstance(value, (set, frozenset)):
        return ("set", len(value))
    return value


def make_timer(stmt: str, ns: dict[str, Any], fresh: str = "") -> timeit.Timer:
    # The sample values become locals of the timing function, as in ordinary code; `fresh`
    # runs before every timing round.
    setup = "\n".join([f"{name} = _ns[{name!r}]" for name in ns] + [fresh])
    return timeit.Timer(stmt, setup, globals={"_ns": ns})


def calibrate(timer: timeit.Timer, sample_s: float) -> int:
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= sample_s / 4 or number >= 1 << 24:
            return max(1, int(number * sample_s / max(elapsed, 1e-9)))
        number *= 4


# --- the run -----------------------------------------------------------------------------------

class Cell:
    """One (operation, implementation) pair."""

    def __init__(self, op: Op, impl: str, status: str, timer: timeit.Timer | None = None):
        self.op, self.impl, self.status, self.timer = op, impl, status, timer
        self.number = 0
        self.best = math.inf  # seconds per loop iteration, the best of this pass's rounds
        self.passes: list[float] = []  # the best of each finished pass

    def sample(self) -> None:
        assert self.timer is not None
        self.best = min(self.best, self.timer.timeit(self.number) / self.number)

    def end_pass(self) -> None:
        self.passes.append(self.best)
        self.best = math.inf

    @property
    def median(self) -> float:
        return statistics.median(self.passes) if self.passes else math.inf


def prepare(selected: list[Op], impls: dict[str, Any]) -> tuple[list[Cell], dict[str, str]]:
    namespaces = {
        name: ops_module.pygame_namespace(mod) if name == PYGAME else ops_module.namespace(mod)
        for name, mod in impls.items()
    }
    cells: list[Cell] = []
    notes: dict[str, str] = {}
    for op in selected:
        reference = normalise(evaluate(op.stmt, namespaces[FLOOR]))
        for impl in impls:
            stmt = ops_module.statement(op, impl)
            if stmt is None:
                continue
            if impl == OURS:
                absent = ops_module.missing_members(op, impls[OURS])
                if absent:
                    cells.append(Cell(op, impl, "missing"))
                    notes[op.name] = "missing: " + ", ".join(absent)
                    continue
            try:
                result = normalise(evaluate(stmt, namespaces[impl]))
            except Exception as error:
                cells.append(Cell(op, impl, "missing"))
                if impl == OURS:
                    notes[op.name] = f"fails: {error!r}"
                continue
            status = "ok"
            if impl in op.same_result and result != reference:
                status = "differs"
                if impl == OURS:
                    notes[op.name] = f"result {result!r} but the floor gives {reference!r}"
            fresh = ops_module.setup_of(op, impl)
            cells.append(Cell(op, impl, status, make_timer(stmt, namespaces[impl], fresh)))
    return cells, notes


def run(cells: list[Cell], rounds: int, sample_s: float, baseline: Cell, passes: int,
        seed: int) -> None:
    """`passes` times `rounds` interleaved rounds; each cell keeps the best of every pass, and
    its figure is the median of those (a pass that a busy moment of the machine spoiled for
    some cells does not decide their figures)."""
    timed = [c for c in cells if c.timer is not None] + [baseline]
    for cell in timed:
        cell.number = calibrate(cell.timer, sample_s)
    total = rounds * passes
    # Each round runs the cells in an order of its own. In a fixed order (even rotated) every
    # cell would always follow the same cell, whose heap and caches it inherits: the module's
    # cell after another operation's, the floor's after the module's. The orders come from
    # `seed`, drawn anew for every run, so that runs are independent of one another's orders too.
    order = random.Random(seed)
    for round_index in range(total):
        for cell in order.sample(timed, len(timed)):
            cell.sample()
        if (round_index + 1) % rounds == 0:
            for cell in timed:
                cell.end_pass()
        if sys.stderr.isatty():
            print(f"\rround {round_index + 1}/{total}", end="", file=sys.stderr, flush=True)
    if sys.stderr.isatty():
        print(file=sys.stderr)


# --- reporting ---------------------------------------------------------------------------------

def geomean(values: list[float]) -> float:
    values = [v for v in values if v > 0 and math.isfinite(v)]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else math.nan


def collect(selected: list[Op], cells: list[Cell], loop_s: float, notes: dict[str, str]) -> list[dict]:
    by_op: dict[str, dict[str, Cell]] = {}
    for cell in cells:
        by_op.setdefault(cell.op.name, {})[cell.impl] = cell
    rows = []
    for op in selected:
        entry: dict[str, Any] = {
            "name": op.name, "group": op.group, "stmt": op.stmt, "pygame_stmt": op.pygame,
            "note": notes.get(op.name), "results": {},
        }
        for impl, cell in by_op.get(op.name, {}).items():
            result: dict[str, Any] = {"status": cell.status}
            if cell.timer is not None and math.isfinite(cell.median):
                result["ns"] = max(cell.median - loop_s, 0.0) * 1e9
                result["raw_ns"] = cell.median * 1e9
                result["passes_ns"] = [max(best - loop_s, 0.0) * 1e9 for best in cell.passes]
                result["loops"] = cell.number
            entry["results"][impl] = result
        rows.append(entry)
    return rows


def ns_of(row: dict, impl: str) -> float | None:
    result = row["results"].get(impl)
    return result.get("ns") if result else None


def ratio(row: dict, numerator: str, denominator: str) -> float | None:
    a, b = ns_of(row, numerator), ns_of(row, denominator)
    if a is None or b is None or b <= 0:
        return None
    return a / b


def verdicts(rows: list[dict]) -> dict[str, Any]:
    timed = [r for r in rows if ns_of(r, OURS) is not None]
    missing = [r["name"] for r in rows if ns_of(r, OURS) is None]
    vs_floor = {r["name"]: ratio(r, OURS, FLOOR) for r in timed}
    over = {k: v for k, v in vs_floor.items() if v is not None and v > TARGET_VS_FLOOR_EACH}
    under = {k: v for k, v in vs_floor.items() if v is not None and v < FLOOR_BEATEN_LIMIT}
    floor_gm = geomean([v for v in vs_floor.values() if v is not None])
    shared = [r for r in timed if r["pygame_stmt"] and ns_of(r, PYGAME) is not None]
    vs_pygame = {r["name"]: ratio(r, PYGAME, OURS) for r in shared}
    slower_than_pygame = {k: v for k, v in vs_pygame.items() if v is not None and v <= 1.0}
    pygame_gm = geomean([v for v in vs_pygame.values() if v is not None])
    vs_nt = {r["name"]: ratio(r, NAMEDTUPLE, OURS) for r in timed}
    nt_gm = geomean([v for v in vs_nt.values() if v is not None])
    region_names = {op.name for op in OPS if op.is_region_method}
    nt_region_gm = geomean([v for k, v in vs_nt.items() if v is not None and k in region_names])

    def verdict(ok: bool) -> str:
        return "met" if ok else "MISSED"

    return {
        "missing_operations": missing,
        "vs_floor": {
            "each_limit": TARGET_VS_FLOOR_EACH, "geomean_limit": TARGET_VS_FLOOR_GEOMEAN,
            "geomean": floor_gm, "over_limit": over,
            "beaten_limit": FLOOR_BEATEN_LIMIT, "floor_beaten": under,
            "each": verdict(not over), "geomean_verdict": verdict(floor_gm <= TARGET_VS_FLOOR_GEOMEAN),
        },
        "vs_pygame": {
            "geomean_target": TARGET_VS_PYGAME_GEOMEAN, "speedups": vs_pygame, "geomean": pygame_gm,
            "not_faster": slower_than_pygame, "each": verdict(bool(shared) and not slower_than_pygame),
            "geomean_verdict": verdict(pygame_gm >= TARGET_VS_PYGAME_GEOMEAN),
        },
        "vs_namedtuple": {
            "all_target": TARGET_VS_NAMEDTUPLE_ALL, "region_target": TARGET_VS_NAMEDTUPLE_REGION,
            "geomean_all": nt_gm, "geomean_region_methods": nt_region_gm,
            "all_verdict": verdict(nt_gm >= TARGET_VS_NAMEDTUPLE_ALL),
            "region_verdict": verdict(nt_region_gm >= TARGET_VS_NAMEDTUPLE_REGION),
        },
    }


def memory(impls: dict[str, Any]) -> dict[str, dict[str, int]]:
    values = {"Offset": (3, 4), "Size": (80, 24), "Region": (1, 2, 3, 4), "Spacing": (1, 2, 3, 4)}
    sizes: dict[str, dict[str, int]] = {}
    for cls_name, fields in values.items():
        row = {"tuple": sys.getsizeof(tuple(fields))}
        for impl in (OURS, FLOOR, NAMEDTUPLE, TWIN):
            if impl in impls:
                row[impl] = sys.getsizeof(getattr(impls[impl], cls_name)(*fields))
        if cls_name == "Region" and PYGAME in impls:
            row[PYGAME] = sys.getsizeof(impls[PYGAME].Rect(*fields))
        sizes[cls_name] = row
    return sizes


def fmt_ns(row: dict, impl: str) -> str:
    result = row["results"].get(impl)
    if result is None:
        return ""
    if "ns" not in result:
        return result["status"]
    text = f"{result['ns']:.1f}"
    return text + ("!" if result["status"] == "differs" else "")


def fmt_ratio(value: float | None) -> str:
    return "" if value is None else f"{value:.2f}x"


def print_table(rows: list[dict], impls: dict[str, Any]) -> None:
    columns = [("operation", 34), ("ours", 8), ("floor", 8), ("/floor", 7), ("namedtpl", 9),
               ("nt/ours", 8)]
    if TWIN in impls:
        columns += [("twin", 8), ("twin/ours", 9)]
    if PYGAME in impls:
        columns += [("pygame", 8), ("pg/ours", 8)]
    print("ns per operation (empty-loop cost subtracted); ratios > 1 mean ours is faster, "
          "except /floor, where > 1 means ours is slower; ! marks a result that differs")
    print("  ".join(name.rjust(width) if i else name.ljust(width)
                    for i, (name, width) in enumerate(columns)))
    group = None
    for row in rows:
        if row["group"] != group:
            group = row["group"]
            print(f"-- {group}")
        cells = [row["name"], fmt_ns(row, OURS), fmt_ns(row, FLOOR),
                 fmt_ratio(ratio(row, OURS, FLOOR)), fmt_ns(row, NAMEDTUPLE),
                 fmt_ratio(ratio(row, NAMEDTUPLE, OURS))]
        if TWIN in impls:
            cells += [fmt_ns(row, TWIN), fmt_ratio(ratio(row, TWIN, OURS))]
        if PYGAME in impls:
            cells += [fmt_ns(row, PYGAME), fmt_ratio(ratio(row, PYGAME, OURS))]
        print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, (_, w)) in enumerate(zip(cells, columns))))
    notes = [(row["name"], row["note"]) for row in rows if row["note"]]
    if notes:
        print("\nnotes:")
        for name, note in notes:
            print(f"  {name}: {note}")


def print_verdicts(v: dict[str, Any], sizes: dict[str, dict[str, int]]) -> None:
    f, p, n = v["vs_floor"], v["vs_pygame"], v["vs_namedtuple"]
    print("\ntargets:")
    over = ", ".join(f"{k} {x:.2f}x" for k, x in sorted(f["over_limit"].items(), key=lambda kv: -kv[1]))
    print(f"  every op within {f['each_limit']}x of the floor: {f['each']}" + (f" (over: {over})" if over else ""))
    print(f"  geometric mean vs floor {f['geomean']:.3f}x (limit {f['geomean_limit']}x): {f['geomean_verdict']}")
    beaten = ", ".join(f"{k} {x:.2f}x" for k, x in sorted(f["floor_beaten"].items(), key=lambda kv: kv[1]))
    print(f"  floor beaten by more than {1 - f['beaten_limit']:.0%} on: {beaten or 'none'}")
    slower = ", ".join(f"{k} {x:.2f}x" for k, x in p["not_faster"].items())
    print(f"  faster than pygame Rect on every shared op: {p['each']}" + (f" (not faster: {slower})" if slower else ""))
    print(f"  geometric mean speed-up vs pygame {p['geomean']:.2f}x (target {p['geomean_target']}x): {p['geomean_verdict']}")
    print(f"  geometric mean speed-up vs NamedTuple, all ops {n['geomean_all']:.2f}x "
          f"(target {n['all_target']}x): {n['all_verdict']}")
    print(f"  geometric mean speed-up vs NamedTuple, Region methods {n['geomean_region_methods']:.2f}x "
          f"(target {n['region_target']}x): {n['region_verdict']}")
    if v["missing_operations"]:
        print(f"  not measured (missing from the module): {len(v['missing_operations'])} ops")
    print("\nmemory, sys.getsizeof in bytes (the tuple holds the same values):")
    for cls_name, row in sizes.items():
        print(f"  {cls_name:8}" + "  ".join(f"{impl} {size}" for impl, size in row.items()))


def markdown(rows: list[dict], impls: dict[str, Any], v: dict[str, Any]) -> str:
    """The table and the verdicts as Markdown, for the README."""
    head = ["operation", "ours ns", "floor ns", "ours/floor", "NamedTuple ns", "speed-up"]
    if PYGAME in impls:
        head += ["pygame Rect ns", "speed-up"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for row in rows:
        cells = [f"`{row['name']}`", fmt_ns(row, OURS), fmt_ns(row, FLOOR),
                 fmt_ratio(ratio(row, OURS, FLOOR)), fmt_ns(row, NAMEDTUPLE),
                 fmt_ratio(ratio(row, NAMEDTUPLE, OURS))]
        if PYGAME in impls:
            cells += [fmt_ns(row, PYGAME), fmt_ratio(ratio(row, PYGAME, OURS))]
        lines.append("| " + " | ".join(cells) + " |")
    f, p, n = v["vs_floor"], v["vs_pygame"], v["vs_namedtuple"]
    lines += [
        "",
        f"- geometric mean of ours/floor: {f['geomean']:.3f}x (limit {f['geomean_limit']}x: "
        f"{f['geomean_verdict']}); operations over {f['each_limit']}x: "
        + (", ".join(f"`{k}` {x:.2f}x" for k, x in f["over_limit"].items()) or "none")
        + f"; under {f['beaten_limit']}x (the floor beaten): "
        + (", ".join(f"`{k}` {x:.2f}x" for k, x in f["floor_beaten"].items()) or "none"),
        f"- speed-up over pygame-ce Rect, geometric mean of the shared operations: "
        f"{p['geomean']:.2f}x (target {p['geomean_target']}x: {p['geomean_verdict']}); not faster on: "
        + (", ".join(f"`{k}` {x:.2f}x" for k, x in p["not_faster"].items()) or "none"),
        f"- speed-up over the NamedTuple version: {n['geomean_all']:.1f}x over all operations "
        f"(target {n['all_target']}x: {n['all_verdict']}), {n['geomean_region_methods']:.1f}x over "
        f"the Region methods (target {n['region_target']}x: {n['region_verdict']})",
    ]
    return "\n".join(lines) + "\n"


def plot(rows: list[dict], impls: dict[str, Any], path: Path) -> bool:
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no chart", file=sys.stderr)
        return False
    shown = [r for r in rows if ns_of(r, OURS) is not None or ns_of(r, FLOOR) is not None]
    series = [(OURS, "kestrum_speedups", "#1f77b4"), (FLOOR, "floor (least work)", "#7f7f7f"),
              (PYGAME, "pygame-ce Rect", "#2ca02c"), (TWIN, "pure-Python twin", "#9467bd"),
              (NAMEDTUPLE, "NamedTuple", "#ff7f0e")]
    series = [s for s in series if s[0] in impls]
    height = 0.8 / len(series)
    fig, (left, right) = plt.subplots(1, 2, figsize=(15, 0.32 * len(shown) + 2),
                                      gridspec_kw={"width_ratios": [3, 1.3]}, sharey=True)
    for k, (impl, label, color) in enumerate(series):
        ys, xs = [], []
        for i, row in enumerate(shown):
            value = ns_of(row, impl)
            if value is not None and value > 0:
                ys.append(i + (k - (len(series) - 1) / 2) * height)
                xs.append(value)
        left.barh(ys, xs, height=height, label=label, color=color)
    left.set_xscale("log")
    left.set_xlabel("ns per operation (log scale, lower is better)")
    left.set_yticks(range(len(shown)), [r["name"] for r in shown], fontsize=8)
    left.invert_yaxis()
    left.legend(loc="lower right", fontsize=8)
    left.grid(axis="x", which="both", alpha=0.3)
    ratios = [ratio(r, OURS, FLOOR) or 0.0 for r in shown]
    colors = ["#d62728" if x > TARGET_VS_FLOOR_EACH else "#1f77b4" for x in ratios]
    cap = 2.0  # longer bars are cut here and labelled with their value
    right.barh(range(len(shown)), [min(x, cap) for x in ratios], color=colors)
    for i, x in enumerate(ratios):
        if x > cap:
            right.text(cap * 0.97, i, f"{x:.1f}x", ha="right", va="center", color="white", fontsize=7)
    right.set_xlim(0, cap)
    right.axvline(1.0, color="black", linewidth=0.8)
    right.axvline(TARGET_VS_FLOOR_EACH, color="#d62728", linestyle="--", linewidth=0.8,
                  label=f"limit {TARGET_VS_FLOOR_EACH}x")
    right.set_xlabel("time relative to the floor")
    right.legend(loc="lower right", fontsize=8)
    right.grid(axis="x", alpha=0.3)
    fig.suptitle(f"kestrum_speedups on CPython {platform.python_version()}: cost per operation")
    fig.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return True


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=150, help="interleaved rounds per pass")
    parser.add_argument("--passes", type=int, default=3,
                        help="passes of --rounds rounds; the figure is the median of their bests")
    parser.add_argument("--sample-ms", type=float, default=0.5)
    parser.add_argument("--filter", default="", help="only operations whose name contains this")
    parser.add_argument("--quick", action="store_true", help="3 short rounds: a smoke run")
    parser.add_argument("--json", type=Path, default=None,
                        help="results file (default latest.json, or floor-self.json)")
    parser.add_argument("--png", type=Path, default=RESULTS / "latest.png")
    parser.add_argument("--no-write", action="store_true", help="print only")
    parser.add_argument("--cpu", type=int, default=None, help="pin the process to this CPU")
    parser.add_argument("--seed", type=int, default=None,
                        help="the seed of the rounds' orders (default: drawn; kept in the results)")
    parser.add_argument("--import-rounds", type=int, default=21,
                        help="fresh interpreters per module for the import figure (0: none)")
    parser.add_argument("--floor-against-itself", action="store_true",
                        help="time a second copy of the floor in the module's place, to see how "
                             "far two identical binaries land apart here")
    args = parser.parse_args()
    if args.json is None:
        args.json = RESULTS / ("floor-self.json" if args.floor_against_itself else "latest.json")
    if args.floor_against_itself:
        args.import_rounds = 0
    if args.quick:
        args.rounds, args.passes, args.sample_ms = 3, 1, 0.2
        args.import_rounds = min(args.import_rounds, 3)
    if args.cpu is not None and hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, {args.cpu})

    impls = ops_module.load_implementations()
    if args.floor_against_itself:
        impls[OURS] = ops_module.load_floor_copy()
    selected = [op for op in OPS if args.filter.lower() in op.name.lower()]
    cells, notes = prepare(selected, impls)
    ns = ops_module.namespace(impls[FLOOR])
    baseline = Cell(OPS[0], "loop", "ok", make_timer("pass", ns))
    print(f"kestrum_speedups from {impls[OURS].__file__}", file=sys.stderr)
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    run(cells, args.rounds, args.sample_ms / 1000, baseline, args.passes, seed)

    rows = collect(selected, cells, baseline.median, notes)
    result = {
        "meta": {
            "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
            "python": sys.version, "platform": platform.platform(), "machine": platform.machine(),
            "module": impls[OURS].__file__, "implementations": sorted(impls),
            "rounds": args.rounds, "sample_ms": args.sample_ms,
            "passes": args.passes, "seed": seed, "loop_overhead_ns": baseline.median * 1e9,
            "pygame": getattr(impls.get(PYGAME), "__version__", None),
        },
        "operations": rows,
        "verdicts": verdicts(rows),
        "memory": memory(impls),
    }
    if args.import_rounds > 0:
        result["import"] = import_time.measure(args.import_rounds)
    print_table(rows, impls)
    print_verdicts(result["verdicts"], result["memory"])
    if "import" in result:
        print("\n" + import_time.summary(result["import"]))
    if not args.no_write:
        args.json.parent.mkdir(parents=True, exist_ok=True)
        args.json.write_text(json.dumps(result, indent=1, default=str) + "\n")
        if args.floor_against_itself:  # a control: no table or chart of its own
            print(f"\nwrote {args.json}")
            return
        table = markdown(rows, impls, result["verdicts"])
        if "import" in result:
            table += "- " + import_time.summary(result["import"]) + "\n"
        args.json.with_suffix(".md").write_text(table)
        wrote = [str(args.json), str(args.json.with_suffix(".md"))]
        if plot(rows, impls, args.png):
            wrote.append(str(args.png))
        print("\nwrote " + ", ".join(wrote))


if __name__ == "__main__":
    main()
