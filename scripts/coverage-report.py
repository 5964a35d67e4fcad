"""Line and branch report of src/ from the counters of the coverage build (`make coverage`).

Usage: coverage-report.py BUILD_DIR HTML_DIR [--results FILE] [extra gcovr options, e.g.
       --fail-under-line 98]

With --results, the figures (lines and branches covered, the floors, the interpreter and the
compiler) also go to FILE, which scripts/figures.py quotes in CONTRIBUTING.md.

Two gcovr passes. gcc 12's gcov marks a branch as exception-only ("throw") only in the copy of an
inline function that ran; the copies of the same function in the other translation units were
dropped by the linker, never run, and their branches carry no mark. Left out one file at a time,
as gcovr's --exclude-throw-branches does, those unmarked copies bring every exception edge back.
So the first pass reads the counters into one JSON tracefile, where the copies are merged and a
branch is "throw" when any copy says so; the exception-only branches are dropped from it here, and
the second pass writes the reports from it, with the template instances of a line merged.
"""
import datetime
import json
import platform
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# An entry point's check of its receiver, which CPython's descriptors have always checked before
# (see `receiver` in src/frame/entry.hpp), and the entry points' test of what it returned: one
# pattern instead of a marker on every line.
RECEIVER_CHECK = r".*(!is_instance<\w+>\(self\)\)|\bme == nullptr\b|receiver<\w+>\(self\) == nullptr).*"


def gcovr(*args):
    subprocess.run([sys.executable, "-m", "gcovr", "--root", str(ROOT), *args], check=True,
                   cwd=ROOT)


def drop_throw_branches(tracefile):
    data = json.loads(tracefile.read_text())
    dropped = 0
    for source in data["files"]:
        for line in source["lines"]:
            kept = [branch for branch in line.get("branches", []) if not branch["throw"]]
            dropped += len(line.get("branches", [])) - len(kept)
            if "branches" in line:
                line["branches"] = kept
    tracefile.write_text(json.dumps(data))
    return dropped


def floor(options, name):
    return float(options[options.index(name) + 1]) if name in options else None


def write_results(path, summary, options):
    compiler = subprocess.run(["g++", "-dumpfullversion"], capture_output=True, text=True,
                              check=True).stdout.strip()
    figures = {
        "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "python": platform.python_version(), "compiler": f"GCC {compiler}",
        "lines": {"covered": summary["line_covered"], "total": summary["line_total"],
                  "percent": summary["line_percent"]},
        "branches": {"covered": summary["branch_covered"], "total": summary["branch_total"],
                     "percent": summary["branch_percent"]},
        "floors": {"lines": floor(options, "--fail-under-line"),
                   "branches": floor(options, "--fail-under-branch")},
    }
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(figures, indent=1) + "\n")
    print(f"wrote {path}")


def main():
    build, html, *extra = sys.argv[1:]
    results = None
    if "--results" in extra:
        at = extra.index("--results")
        results = Path(extra[at + 1])
        del extra[at:at + 2]
    html = Path(html)
    html.mkdir(parents=True, exist_ok=True)
    tracefile = html / "tracefile.json"
    gcovr("--filter", "src/", "--object-directory", build, "--exclude-unreachable-branches",
          "--exclude-noncode-lines", "--exclude-branches-by-pattern", RECEIVER_CHECK,
          "--json", str(tracefile), build)  # the counters of this build only
    dropped = drop_throw_branches(tracefile)
    print(f"left out {dropped} exception-only branches (gcov's 'throw' edges)")
    summary = html / "summary.json"
    try:
        gcovr("--json-add-tracefile", str(tracefile), "--merge-lines", "--sort",
              "uncovered-percent", "--txt", "-", "--txt-metric", "branch", "--html-details",
              str(html / "index.html"), "--json-summary", str(summary), "--txt-summary", *extra)
    finally:  # below a floor too: the figures say how far below
        if results and summary.exists():
            write_results(results, json.loads(summary.read_text()), extra)


if __name__ == "__main__":
    main()
