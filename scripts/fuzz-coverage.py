#!/usr/bin/env python3
"""Sums libFuzzer's -print_coverage=1 report (on stdin) by source file under a directory: the
edges of src/ that the inputs reach, per file and in all. Edges of inlined CPython and standard
library code are left out."""
import re
import sys
from collections import defaultdict

root = sys.argv[1] if len(sys.argv) > 1 else "src"
line = re.compile(r"^(?:UN)?COVERED_FUNC: hits: \d+ edges: (\d+)/(\d+) .* (\S+):\d+$")
files = defaultdict(lambda: [0, 0])
for text in sys.stdin:
    match = line.match(text.strip())
    if match and f"/{root}/" in match[3]:
        name = root + "/" + match[3].split(f"/{root}/", 1)[1]
        files[name][0] += int(match[1])
        files[name][1] += int(match[2])
if not files:
    sys.exit(f"no coverage of {root}/ in the report")
for name, (hit, total) in sorted(files.items()):
    print(f"{name:32} {hit:5}/{total:<5} {100 * hit / total:5.1f}%")
hit, total = map(sum, zip(*files.values()))
print(f"{root + '/ in all':32} {hit:5}/{total:<5} {100 * hit / total:5.1f}%")
