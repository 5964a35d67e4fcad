#!/usr/bin/env python3
"""Reads the ThreadSanitizer logs of a `make tsan` run (one file per process) and fails when any
report has a frame in the module's own code, in any of its stacks: the access, the earlier
access it races with, or where the memory or the thread came from.

    scripts/tsan-reports.py LOG_DIR SRC_DIR

Reports that lie wholly inside the interpreter (CPython's own, those its suppressions file does
not cover) are counted and left to CPython. The module's reports are counted by the first frame
of the module in them, and the first report of each such place is shown: for each stack, the
frame that called into the module and the module's innermost frames. The logs have the rest.
"""

import re
import sys
from collections import Counter
from pathlib import Path

FRAME = re.compile(r"^\s+#\d+ ")
DEPTH = 4  # frames of each stack shown
KIND = re.compile(r"^WARNING: ThreadSanitizer: (.*?)(?: \(pid=\d+\))?$")


def reports(text):
    """The report blocks of one log, each a list of lines (TSan frames them in ===== lines)."""
    block = None
    for line in text.splitlines():
        if line.startswith("=================="):
            if block:
                yield block
            block = [] if block is None else None
        elif block is not None:
            block.append(line)
    if block:
        yield block


def ours(line, src):
    return bool(FRAME.match(line)) and (src in line or "kestrum_speedups" in line)


def where(line, src):
    """A frame as `function file:line`, without its number, binary and build id."""
    text = re.sub(r" \((?:BuildId|kestrum_speedups|python)[^)]*\)", "", FRAME.sub("", line))
    return text.replace(src + "/", "src/").strip()


def summary(block, src):
    """The kind, the module's first frame (the group the report is counted in) and, for each
    stack, its own frames with the interpreter frame each was called from."""
    kind = next((m.group(1) for m in map(KIND.match, block) if m), "report")
    shown, previous, first, stack_start = [], None, None, 0
    for line in block:
        if not FRAME.match(line):
            if line.strip() and not line.startswith(("WARNING", "SUMMARY")):
                shown.append(line.rstrip())
            previous, stack_start = None, len(shown)
            continue
        if ours(line, src):
            first = first or where(line, src)
            if previous is not None and not ours(previous, src):
                shown.append("    " + where(previous, src))
            if len(shown) - stack_start < DEPTH:
                shown.append("    " + where(line, src))
        elif previous is None:
            stack_start = len(shown)
        previous = line
    return kind, first, shown


def main(log_dir, src):
    logs = sorted(Path(log_dir).glob("tsan.*"))
    groups, examples, elsewhere = Counter(), {}, Counter()
    for log in logs:
        for block in reports(log.read_text(errors="replace")):
            kind, first, shown = summary(block, src)
            if first is None:
                elsewhere[kind] += 1
                continue
            groups[kind, first] += 1
            examples.setdefault((kind, first), (log.name, shown))
    for (kind, first), count in groups.most_common():
        name, shown = examples[kind, first]
        print(f"--- {count} x {kind} at {first}; the first of them ({name}):")
        print("\n".join(shown))
    print(f"tsan: {len(logs)} process logs with reports: {sum(groups.values())} reports in the "
          f"module's code at {len(groups)} places; {sum(elsewhere.values())} inside the "
          f"interpreter only ({', '.join(f'{n} {k}' for k, n in elsewhere.items()) or 'none'})")
    return 1 if groups else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], str(Path(sys.argv[2]).resolve())))
