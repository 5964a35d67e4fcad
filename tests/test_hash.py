"""The value hash, checked against CPython's own SipHash-1-3 with a zero key."""
import itertools
import json
import os
import random
import subprocess
import sys

import pytest

from kestrum_speedups import Offset, Region, Size, Spacing

EDGES = [0, 1, -1, 2147483647, -2147483648, 65536, -65537, 123456789]
PAIRS = list(itertools.product(EDGES, repeat=2))
QUADS = [(a, b, c, d) for (a, b), (c, d) in zip(PAIRS, reversed(PAIRS))]


def reference_hashes(records):
    """With PYTHONHASHSEED=0 CPython hashes bytes with SipHash-1-3 under the all-zero key, and
    maps -1 to -2 as the module does."""
    code = (
        "import json, struct, sys\n"
        "assert sys.hash_info.algorithm == 'siphash13', sys.hash_info.algorithm\n"
        "records = json.loads(sys.stdin.read())\n"
        "print(json.dumps([hash(struct.pack('<%di' % len(r), *r)) for r in records]))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], input=json.dumps(records),
                         capture_output=True, text=True,
                         env={**os.environ, "PYTHONHASHSEED": "0"})
    if out.returncode != 0 and "siphash13" in out.stderr:
        pytest.skip("this interpreter does not hash bytes with siphash13")
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


def test_eight_byte_records():
    expected = reference_hashes(PAIRS)
    assert [hash(Offset(*p)) for p in PAIRS] == expected
    assert [hash(Size(*p)) for p in PAIRS] == expected


def test_sixteen_byte_records():
    expected = reference_hashes(QUADS)
    assert [hash(Region(*q)) for q in QUADS] == expected
    assert [hash(Spacing(*q)) for q in QUADS] == expected


def test_random_records():
    # Every bit of every field reaches the hash: random values over the whole range, of both
    # record widths, against the reference.
    rng = random.Random(27)
    pairs = [tuple(rng.randint(-2**31, 2**31 - 1) for _ in range(2)) for _ in range(2000)]
    quads = [tuple(rng.randint(-2**31, 2**31 - 1) for _ in range(4)) for _ in range(2000)]
    expected = reference_hashes(pairs + quads)
    assert [hash(Offset(*p)) for p in pairs] + [hash(Region(*q)) for q in quads] == expected


def test_hash_does_not_depend_on_the_process_seed():
    code = "from kestrum_speedups import Region; print(hash(Region(1, 2, 3, 4)))"
    seen = {
        subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                       env={**os.environ, "PYTHONHASHSEED": seed,
                            "PYTHONPATH": os.pathsep.join(p for p in sys.path if p)}).stdout
        for seed in ("1", "2", "random")
    }
    assert seen == {f"{hash(Region(1, 2, 3, 4))}\n"}


def test_hash_is_not_the_tuple_hash():
    assert hash(Offset(1, 2)) != hash((1, 2))
    assert {(1, 2): "tuple"}.get(Offset(1, 2)) is None
