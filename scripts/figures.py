"""Writes the figures that the documents quote, from the results files of the commands that
measured them, so that no figure in them is typed by hand.

Each figure sits in a block of its document between two markers:

    <!-- figures: NAME -->
    ...
    <!-- /figures -->

and NAME says which renderer below writes it, from which results file:

    benchmarks/results/latest.json, latest.md   `make bench` (benchmarks/run.py)
    benchmarks/results/floor-self.json          `make bench` (run.py --floor-against-itself)
    benchmarks/results/frame.json, frame.md     `make bench` (benchmarks/frame.py)
    benchmarks/results/callgrind.json           `make bench` (benchmarks/callgrind.py --all)
    benchmarks/results/threads.json, threads.md `make bench` (benchmarks/threads.py)
    tests/results/coverage.json                 `make coverage` (scripts/coverage-report.py)
    .ci/times-{cold,warm}.json                  `bash .ci/run`
    docs/results/first-run.json                 scripts/first-run.py

Each of those commands runs this script when it has written its results. Besides the blocks,
benchmarks/results/callgrind.txt, the text form of callgrind.json, is checked as a whole. Usage:

    figures.py          rewrite every block of every document
    figures.py --check  change nothing; fail, naming the block, where a document differs
                        (tests/test_figures.py runs this)
"""

import importlib.util
import json
import math
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DOCUMENTS = ("README.md", "CONTRIBUTING.md", "benchmarks/README.md")
BENCH = ROOT / "benchmarks" / "results"
COVERAGE = ROOT / "tests" / "results" / "coverage.json"
# .ci/run keeps its last run of each kind: one that had to make every interpreter and chroot, and
# one that found them in ~/.cache/kestrum.
CI_TIMES = {"cold": ROOT / ".ci" / "times-cold.json", "warm": ROOT / ".ci" / "times-warm.json"}
# scripts/first-run.py: `make demo` and `make test` timed from a fresh clone.
FIRST_RUN = ROOT / "docs" / "results" / "first-run.json"

BLOCK = re.compile(r"(<!-- figures: (?P<name>[\w-]+) -->\n)(?P<body>.*?)(<!-- /figures -->)",
                   re.DOTALL)

# The operations the README shows, with every one where the NamedTuple version is faster;
# benchmarks/README.md has them all.
HEADLINE = ("Region(x, y, w, h)", "Offset + Offset", "Region.contains", "Region.overlaps",
            "Region.intersection", "Region.clip", "Region.grow(Spacing)", "Region.split",
            "Region.from_union(100)", "hash(Region)")
# The list sizes the README shows of the whole-frame benchmark.
HEADLINE_ROWS = (10, 100, 1000, 10000)


def load(path):
    return json.loads(path.read_text())


def python_of(meta):
    return meta["python"].split()[0]


def measured(meta):
    return (f"Measured on {meta['date'][:10]} with CPython {python_of(meta)} "
            f"({meta['platform']}).")


def ratio(a, b):
    return f"{a / b:.2f}x"


def bench_headline():
    result = load(BENCH / "latest.json")
    rows = {row["name"]: row["results"] for row in result["operations"]}
    lines = [measured(result["meta"]) + " ns per call; a speed-up is the other's time over ours.",
             "",
             "| operation | ours | the floor | ours/floor | NamedTuple | speed-up | pygame Rect "
             "| speed-up |",
             "|---|---|---|---|---|---|---|---|"]
    nt_faster = [name for name, r in rows.items()
                 if r["namedtuple"].get("ns", 0) < r["kestrum_speedups"]["ns"]]
    for name in HEADLINE + tuple(n for n in nt_faster if n not in HEADLINE):
        r = rows[name]
        ours = r["kestrum_speedups"]["ns"]
        cells = [f"`{name}`", f"{ours:.1f}", f"{r['floor']['ns']:.1f}",
                 ratio(ours, r["floor"]["ns"]), f"{r['namedtuple']['ns']:.1f}",
                 ratio(r["namedtuple"]["ns"], ours)]
        pygame = r.get("pygame", {})
        cells += ([f"{pygame['ns']:.1f}", ratio(pygame["ns"], ours)]
                  if pygame.get("status") == "ok" else ["", ""])
        lines.append("| " + " | ".join(cells) + " |")
    v = result["verdicts"]
    lines += ["",
              f"- against the floor, over all {len(rows)} operations: "
              f"{v['vs_floor']['geomean']:.3f}x (geometric mean)",
              f"- speed-up over the NamedTuple version: {v['vs_namedtuple']['geomean_all']:.1f}x "
              f"over all operations, {v['vs_namedtuple']['geomean_region_methods']:.1f}x over "
              "Region's methods",
              f"- speed-up over pygame-ce's Rect on the operations both have: "
              f"{v['vs_pygame']['geomean']:.2f}x",
              "- where the NamedTuple version is faster: "
              + (", ".join(f"`{n}`" for n in nt_faster) or "nowhere")]
    if "import" in result:
        after_re = result["import"]["cases"]["after re"]
        lines.append(f"- `import kestrum_speedups` in a program that has imported `re`: "
                     f"{after_re['ours_ms']:.2f} ms, {after_re['ratio']:.2f}x the floor's import")
    return "\n".join(lines) + "\n"


def frame_headline():
    result = load(BENCH / "frame.json")
    lines = [measured(result["meta"]) + " µs per frame.", "",
             "| rows | ours | NamedTuple | speed-up | twin | speed-up |", "|---|---|---|---|---|---|"]
    for r in result["frames"]:
        if r["n"] in HEADLINE_ROWS:
            lines.append(f"| {r['n']:,} | {r['kestrum_speedups_us']:,.1f} | "
                         f"{r['namedtuple_us']:,.1f} | {r['speedup_namedtuple']:.1f}x | "
                         f"{r['twin_us']:,.1f} | {r['speedup_twin']:.1f}x |")
    return "\n".join(lines) + "\n"


def bench_table():
    return measured(load(BENCH / "latest.json")["meta"]) + "\n\n" + (BENCH / "latest.md").read_text()


def frame_table():
    return measured(load(BENCH / "frame.json")["meta"]) + "\n\n" + (BENCH / "frame.md").read_text()


def memory():
    sizes = load(BENCH / "latest.json")["memory"]
    return (f"Memory (`sys.getsizeof`): an `Offset` or a `Size` takes "
            f"{sizes['Offset']['kestrum_speedups']} bytes and a `Region` or a `Spacing` "
            f"{sizes['Region']['kestrum_speedups']}, against {sizes['Offset']['tuple']} and "
            f"{sizes['Region']['tuple']} for a tuple of the same values.\n")


def coverage():
    c = load(COVERAGE)
    return (f"The last run ({c['date'][:10]}, CPython {c['python']}, {c['compiler']}): "
            f"{c['lines']['percent']:.1f}% of lines ({c['lines']['covered']} of "
            f"{c['lines']['total']}) and {c['branches']['percent']:.1f}% of branches "
            f"({c['branches']['covered']} of {c['branches']['total']}); the floors are "
            f"{c['floors']['lines']:g}% and {c['floors']['branches']:g}%.\n")


def minutes(seconds):
    return f"{seconds // 60} min {seconds % 60} s" if seconds >= 60 else f"{seconds} s"


def ci_times():
    runs = {kind: load(path) for kind, path in CI_TIMES.items() if path.exists()}
    if not runs:  # a clone whose first full run has not finished yet
        return "No full run has been recorded yet.\n"
    heading = {"cold": "empty `~/.cache/kestrum`", "warm": "filled `~/.cache/kestrum`"}
    def outcome(t):
        failed = [s for s in t["steps"] if s.get("status", "passed") != "passed"]
        return f"; {len(failed)} of {len(t['steps'])} steps did not pass" if failed else ""

    said = [f"{'with an empty' if kind == 'cold' else 'with a filled'} cache on "
            f"{t['date'][:10]} ({t['cores']} cores{outcome(t)})" for kind, t in runs.items()]
    lines = [f"The last full run{'s' if len(runs) > 1 else ''} from a fresh clone: "
             + ", and ".join(said) + ".", "",
             "| step | " + " | ".join(heading[kind] for kind in runs) + " |",
             "|---|" + "---|" * len(runs)]
    names = list(dict.fromkeys(step["name"] for t in runs.values() for step in t["steps"]))
    def cell(step):  # a run's times file names each step's outcome (older ones only passed)
        status = step.get("status", "passed")
        return "not run" if status == "not run" else minutes(step["seconds"]) + (
            "" if status == "passed" else f" ({status})")

    for name in names:
        cells = [next((cell(step) for step in t["steps"] if step["name"] == name), "")
                 for t in runs.values()]
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    lines.append("| **in all** | " + " | ".join(f"**{minutes(t['total_seconds'])}**"
                                               for t in runs.values()) + " |")
    # Older times files did not record it.
    if any("total_cpu_seconds" in t for t in runs.values()):
        lines.append("| processor time of all steps | " + " | ".join(
            minutes(t["total_cpu_seconds"]) if "total_cpu_seconds" in t else ""
            for t in runs.values()) + " |")
    return "\n".join(lines) + "\n"


def first_run():
    if not FIRST_RUN.exists():  # a clone whose first timing has not been made yet
        return "The first-run times have not been measured yet.\n"
    r = load(FIRST_RUN)
    runs = r["runs"]
    lines = [f"Timed from a fresh clone on {r['date'][:10]} (CPython {r['python']}, {r['cores']} "
             "cores, `scripts/first-run.py`): first with pip's cache empty, then in another fresh "
             "clone with the cache as that first run left it.", "",
             "| command | pip cache empty | again | pip's cache after the first | its environment |",
             "|---|---|---|---|---|"]
    for name, run in runs.items():
        label = f"`make {name}`" + (f" ({run['passed']} tests passed)" if "passed" in run else "")
        lines.append(f"| {label} | {minutes(round(run['cold_seconds']))} | "
                     f"{minutes(round(run['warm_seconds']))} | {run['cache_mb']} MB | "
                     f"{run['venv_mb']} MB |")
    notes = []
    if not any(run["cache_mb"] for run in runs.values()):
        notes.append("On that machine pip kept nothing in its cache, so the second runs fetched "
                     "every package again too.")
    loads = [run[key] for run in runs.values() for key in ("cold_load", "warm_load")]
    notes.append(f"The machine was shared with other work: its load average was {min(loads):g} "
                 f"to {max(loads):g} when the runs ended.")
    return "\n".join(lines) + "\n\n" + " ".join(notes) + "\n"


def load_callgrind_module():
    """benchmarks/callgrind.py, which writes callgrind.txt from callgrind.json."""
    bench = str(BENCH.parent)
    sys.path.insert(0, bench)
    try:
        spec = importlib.util.spec_from_file_location("ks_callgrind", BENCH.parent / "callgrind.py")
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
    finally:
        sys.path.remove(bench)
    return module


def listed(ratios):
    """Named ratios as the documents list them: `name` 1.23x, ..., or none."""
    return ", ".join(f"`{name}` {x:.2f}x" for name, x in ratios) or "none"


def callgrind_text():
    return load_callgrind_module().text_table(load(BENCH / "callgrind.json"))


def callgrind_summary():
    result = load(BENCH / "callgrind.json")
    meta = result["meta"]
    ratios = {row["name"]: row["instructions"]["kestrum_speedups"] / row["instructions"]["floor"]
              for row in result["operations"]
              if row["instructions"].get("floor") and "kestrum_speedups" in row["instructions"]}
    geomean = math.exp(sum(math.log(x) for x in ratios.values()) / len(ratios))
    above = sorted(((n, x) for n, x in ratios.items() if x > 1.05), key=lambda kv: -kv[1])
    below = sorted(((n, x) for n, x in ratios.items() if x < 0.95), key=lambda kv: kv[1])
    return (f"Counted on {meta['date'][:10]} with CPython {python_of(meta)} "
            f"({meta['platform']}), {meta['n']:,} calls against {2 * meta['n']:,}: over "
            f"{len(ratios)} operations the module executes {geomean:.3f}x the floor's instructions "
            f"(geometric mean); more than 1.05x: {listed(above)}; less than 0.95x: "
            f"{listed(below)}.\n")


def floor_self():
    result = load(BENCH / "floor-self.json")
    floor = result["verdicts"]["vs_floor"]
    over = sorted(floor["over_limit"].items(), key=lambda kv: -kv[1])
    under = sorted(floor["floor_beaten"].items(), key=lambda kv: kv[1])
    return (f"{measured(result['meta'])} A byte-for-byte copy of the floor in the module's "
            f"column: geometric mean {floor['geomean']:.3f}x; over {floor['each_limit']}x: "
            f"{listed(over)}; under {floor['beaten_limit']}x: {listed(under)}.\n")


def threads_table():
    result = load(BENCH / "threads.json")
    meta = result["meta"]
    return (f"Measured on {meta['date'][:10]} with CPython {python_of(meta)} "
            f"({meta['platform']}), GIL off, {meta['cpus']} CPUs (load average "
            f"{meta['load_average']:.1f}); {meta['calls']:,} calls per thread, best of "
            f"{meta['rounds']} rounds. Each column: the throughput of k threads over one "
            "thread's (k would be perfect scaling).\n\n" + (BENCH / "threads.md").read_text())


# Results files that are text renderings of a results file, checked whole.
RESULT_TEXTS = {"benchmarks/results/callgrind.txt": callgrind_text}

RENDERERS = {"bench-headline": bench_headline, "frame-headline": frame_headline,
             "bench-table": bench_table, "frame-table": frame_table, "memory": memory,
             "coverage": coverage, "ci-times": ci_times, "first-run": first_run,
             "callgrind": callgrind_summary, "threads-table": threads_table,
             "floor-self": floor_self}


def rendered(text, document):
    def replace(match):
        name = match["name"]
        if name not in RENDERERS:
            raise SystemExit(f"{document}: no renderer for the figures block {name!r}")
        return match[1] + RENDERERS[name]() + match[4]
    return BLOCK.sub(replace, text)


def main(argv):
    check = argv == ["--check"]
    if argv and not check:
        raise SystemExit(__doc__)
    stale = []
    for document in DOCUMENTS:
        path = ROOT / document
        text = path.read_text()
        new = rendered(text, document)
        if new != text:
            if check:
                stale += [f"{document}: {m['name']}" for m, n in
                          zip(BLOCK.finditer(text), BLOCK.finditer(new)) if m[0] != n[0]]
            else:
                path.write_text(new)
                print(f"figures: rewrote {document}")
    for name, render in RESULT_TEXTS.items():
        path = ROOT / name
        text = render()
        if path.read_text() != text:
            if check:
                stale.append(f"{name}: the whole file")
            else:
                path.write_text(text)
                print(f"figures: rewrote {name}")
    if stale:
        raise SystemExit("figures that differ from their results files (run scripts/figures.py):"
                         "\n  " + "\n  ".join(stale))


if __name__ == "__main__":
    main(sys.argv[1:])
