"""Line and branch report of src/ from the counters of the coverage build (`make coverage`).

Usage: coverage-report.py BUILD_DIR HTML_DIR [extra gcovr options, e.g. --fail-under-line 98]

Two gcovr passes. gcc 12's gcov marks a branch as exception-only ("throw") only in the copy of an
inline function that ran; the copies of the same function in the other translation units were
dropped by the linker, never run, and their branches carry no mark. Left out one file at a time,
as gcovr's --exclude-throw-branches does, those unmarked copies bring every exception edge back.
So the first pass reads the counters into one JSON tracefile, where the copies are merged and a
branch is "throw" when any copy says so; the exception-only branches are dropped from it here, and
the second pass writes the reports from it, with the template instances of a line merged.
"""
import json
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


def main():
    build, html, *extra = sys.argv[1:]
    html = Path(html)
    html.mkdir(parents=True, exist_ok=True)
    tracefile = html / "tracefile.json"
    gcovr("--filter", "src/", "--object-directory", build, "--exclude-unreachable-branches",
          "--exclude-noncode-lines", "--exclude-branches-by-pattern", RECEIVER_CHECK,
          "--json", str(tracefile), build)  # the counters of this build only
    dropped = drop_throw_branches(tracefile)
    print(f"left out {dropped} exception-only branches (gcov's 'throw' edges)")
    gcovr("--json-add-tracefile", str(tracefile), "--merge-lines", "--sort", "uncovered-percent",
          "--txt", "-", "--txt-metric", "branch", "--html-details", str(html / "index.html"),
          "--txt-summary", *extra)


if __name__ == "__main__":
    main()
