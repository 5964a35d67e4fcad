"""The benchmark's floor extension computes what the module computes, so timing the two compares
like with like; the frame benchmark computes the same frame on every implementation; and both
runners work end to end (short smoke runs, not measurements)."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

import kestrum_speedups

BENCH = Path(__file__).resolve().parent.parent / "benchmarks"
sys.path.insert(0, str(BENCH))
import frame as frame_bench  # noqa: E402
import operations  # noqa: E402
import run as runner  # noqa: E402

sys.path.remove(str(BENCH))


@pytest.fixture(scope="module")
def floor_dir(tmp_path_factory: pytest.TempPathFactory) -> Path:
    sys.path.insert(0, str(BENCH / "floor"))
    try:
        import build as floor_build
    finally:
        sys.path.remove(str(BENCH / "floor"))
    try:
        return floor_build.build(tmp_path_factory.mktemp("floor"))
    except floor_build.Unsupported as reason:
        pytest.skip(str(reason))
    except (OSError, subprocess.CalledProcessError) as error:
        pytest.skip(f"cannot compile the floor extension: {error}")


@pytest.fixture(scope="module")
def namespaces(floor_dir: Path, monkeypatch_module: pytest.MonkeyPatch) -> dict[str, dict]:
    monkeypatch_module.setenv("KS_FLOOR_DIR", str(floor_dir))
    floor = operations.load_floor()
    nt = operations.load_implementation(operations.NAMEDTUPLE)
    return {
        operations.OURS: operations.namespace(kestrum_speedups),
        operations.FLOOR: operations.namespace(floor),
        operations.NAMEDTUPLE: operations.namespace(nt),
    }


@pytest.fixture(scope="module")
def monkeypatch_module():
    with pytest.MonkeyPatch.context() as patch:
        yield patch


def assert_module_has(needs: tuple[str, ...] | list[str]) -> None:
    op = operations.Op("probe", "probe", "", tuple(needs))
    assert operations.missing_members(op, kestrum_speedups) == [], "members the statement needs"


def result(stmt: str, ns: dict) -> object:
    return runner.normalise(runner.evaluate(stmt, ns))


@pytest.mark.parametrize("op", operations.OPS, ids=lambda op: op.name)
def test_benchmarked_statement_gives_the_same_result_everywhere(op, namespaces):
    assert_module_has(op.needs)
    expected = result(op.stmt, namespaces[operations.FLOOR])
    for impl in (operations.OURS, operations.NAMEDTUPLE):
        if impl in op.same_result:
            assert result(op.stmt, namespaces[impl]) == expected, impl


# Valid inputs away from the benchmark's sample values: negative extents, wrapping, ties.
EDGE_CASES = [
    ("Region(2147483647, 0, 1, 1).clip(10, 10)", ["Region.clip"]),
    ("Region(-6, 0, 3, 3).clip(-4, 10)", ["Region.clip"]),
    ("Region(0, 0, -3, -3).grow((0, 0, 0, 0))", ["Region.grow"]),
    ("Region(0, 0, -3, -3).grow((0, 0, 0, 1))", ["Region.grow"]),
    ("Region(0, 0, 2147483647, 1).grow(Spacing(0, 1, 0, 0))", ["Region.grow"]),
    ("Region(10, 10, 5, 5).shrink((1, 2, 3, 4))", ["Region.shrink"]),
    ("Region(0, 0, 2, 2).expand((-3, -1))", ["Region.expand"]),
    ("Region(1, 2, 10, 10).crop_size(Size(-1, 5))", ["Region.crop_size"]),
    ("Region(0, 0, 10, 10).split(15, 0)", ["Region.split"]),
    ("Region(0, 0, 10, 10).split_vertical(-15)", ["Region.split_vertical"]),
    ("Region(20, 20, 5, 5).intersection(Region(0, 0, 10, 10))", ["Region.intersection"]),
    ("Region(0, 0, 10, 10).intersection(Region(5, 5, -3, 4))", ["Region.intersection"]),
    ("Region(0, 0, 0, 0).union(Region(10, 10, 0, 0))", ["Region.union"]),
    ("Region(0, 0, 0, 0).overlaps(Region(0, 0, 10, 10))", ["Region.overlaps"]),
    ("Region(0, 0, 10, 10).overlaps(Region(0, 0, 0, 0))", ["Region.overlaps"]),
    ("Region(0, 0, 10, 10).contains_region(Region(10, 10, 0, 0))", ["Region.contains_region"]),
    ("Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), False, True)",
     ["Region.translate_inside"]),
    ("Region(10, 10, 5, 3).inflect(-1, 0, Spacing(1, 2, 3, 4))", ["Region.inflect"]),
    ("Region(17, 17, 5, 5).constrain('inflect', 'inflect', Spacing(1, 2, 3, 4), "
     "Region(0, 0, 20, 20))", ["Region.constrain"]),
    ("Region(1, 1, 5, 5).constrain('inflect', 'inflect', Spacing(1, 1, 1, 1), "
     "Region(0, 0, 20, 20))", ["Region.constrain"]),
    ("Region(18, -2, 5, 5).constrain('x', 'none', Spacing(0, 0, 0, 0), Region(0, 0, 20, 20))",
     ["Region.constrain"]),
    ("Region.get_scroll_to_visible(Region(0, 0, 80, 25), Region(0, 20, 10, 40))",
     ["Region.get_scroll_to_visible"]),
    ("Region.get_scroll_to_visible(Region(0, 0, 80, 25), Region(80, 0, -10, 1), top=True)",
     ["Region.get_scroll_to_visible"]),
    ("Region.from_union([Region(10, 0, -5, 1), Region(0, 0, 1, 1)])", ["Region.from_union"]),
    ("Region.from_union(iter([Region(3, 4, 5, 6)]))", ["Region.from_union"]),
    ("Region.from_corners(10, 10, 0, 0)", ["Region.from_corners"]),
    ("hash(Region(-1, 2, -3, 2147483647))", ["Region.__hash__"]),
    ("hash(Offset(2147483647, -2147483648))", ["Offset.__hash__"]),
    ("(bool(Region(0, 0, 65536, 65536)), bool(Region(0, 0, -2, -3)))", ["Region.__bool__"]),
    ("(Region(10, 10, 0, 0) in Region(0, 0, 10, 10), (10, 5) in Region(0, 0, 10, 10))",
     ["Region.__contains__"]),
    ("Offset(2147483647, 0) + (1, 0)", ["Offset.__add__"]),
    ("(Offset(3, -3) * 0.5, Offset(3, -4) * float('inf'), Offset(3, 4) * Size(2, 3))",
     ["Offset.__mul__"]),
    ("Offset(1, 2) == Size(1, 2)", ["Offset.__eq__"]),
    ("(Spacing(1, 2, 1, 2).css, Spacing(-1, 2, 3, 2).css, Spacing(7, 7, 7, 7).css)",
     ["Spacing.css"]),
    ("(Spacing.unpack((3,)), Spacing.unpack((1, 2, 3, 4)))", ["Spacing.unpack"]),
    ("(Size(65536, 65536).area, Size(-3, 4).region)", ["Size.area", "Size.region"]),
]


@pytest.mark.parametrize("stmt, needs", EDGE_CASES, ids=[case[0] for case in EDGE_CASES])
def test_floor_agrees_with_the_module_on_edge_values(stmt, needs, namespaces):
    assert_module_has(needs)
    assert result(stmt, namespaces[operations.OURS]) == result(stmt, namespaces[operations.FLOOR])


# The floor must not be cheaper by skipping a check the module's behaviour needs: once a class's
# __getitem__ or __init__ is replaced from Python, reading an instance's stored values or
# letting the vectorcall stand for the type's call would give a wrong answer. The floor refuses
# what the module handles, so each statement must raise TypeError there, never answer.
REPLACED = [
    ("Offset.__getitem__ = lambda self, i: 0", "Region(1, 2, 3, 4).translate(Offset(1, 2))"),
    ("Offset.__getitem__ = lambda self, i: 0", "Offset(1, 2) == Offset(1, 2)"),
    ("Spacing.__getitem__ = lambda self, i: 0", "Region(1, 2, 3, 4).grow(Spacing(1, 1, 1, 1))"),
    ("Offset.__iter__ = lambda self: iter((0, 0))", "Region(1, 2, 3, 4) + Offset(1, 2)"),
    ("Size.__init__ = lambda self, *args: None", "Size(1, 2)"),
    ("Region.__new__ = lambda cls, *args: object()", "Region(1, 2, 3, 4)"),
]


@pytest.mark.parametrize("replace, stmt", REPLACED, ids=[f"{r} / {s}" for r, s in REPLACED])
def test_floor_makes_the_checks_a_replaced_member_needs(replace, stmt, floor_dir: Path):
    code = (f"import sys; sys.path.insert(0, {str(floor_dir)!r})\n"
            "from ks_floor import Offset, Size, Region, Spacing\n"
            f"{replace}\n"
            f"try:\n    {stmt}\nexcept TypeError:\n    print('refused')\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "refused"


# The type's call binds every keyword before it converts any argument: a doubled or unknown
# keyword is refused before an argument's __index__ runs, and a doubled one never overwrites.
@pytest.mark.parametrize("call", ["Offset(index, x=2)", "Region(index, 0, z=1)",
                                  "Spacing(index, top=1)", "Size(index, height=2, width=3)"])
def test_floor_binds_keywords_before_it_converts(call, namespaces):
    converted = []

    class Index:
        def __index__(self):
            converted.append(self)
            return 1

    with pytest.raises(TypeError):
        eval(call, dict(namespaces[operations.FLOOR], index=Index()))
    assert converted == []


def test_runner_smoke(floor_dir: Path):
    env = dict(os.environ, KS_FLOOR_DIR=str(floor_dir))
    done = subprocess.run(
        [sys.executable, str(BENCH / "run.py"), "--quick", "--no-write", "--filter", "Region(x, y"],
        capture_output=True, text=True, env=env, timeout=120,
    )
    assert done.returncode == 0, done.stderr
    assert "Region(x, y, w, h)" in done.stdout and "targets:" in done.stdout
    assert "import: bare: " in done.stdout and "; after re: " in done.stdout


def test_runner_rounds_sample_every_loop_once_in_orders_that_vary():
    log: list[str] = []

    class Loop:
        def __init__(self, name: str):
            self.name, self.timer = name, self

        def timeit(self, number: int) -> float:
            log.append(self.name)
            return 1.0

    def rounds() -> list[list[str]]:
        log.clear()
        cells = [runner.Cell(operations.OPS[0], name, "ok", Loop(name)) for name in "abcd"]
        baseline = runner.Cell(operations.OPS[0], "loop", "ok", Loop("loop"))
        runner.run(cells, rounds=30, sample_s=1.0, baseline=baseline, passes=1, seed=7)
        timed = log[5:]  # after one calibration call each
        return [timed[i:i + 5] for i in range(0, len(timed), 5)]

    first = rounds()
    assert len(first) == 30 and all(sorted(r) == ["a", "b", "c", "d", "loop"] for r in first)
    # In a fixed or rotated order "b" would always run right after "a".
    before_b = {r[r.index("b") - 1] for r in first if r.index("b") > 0}
    assert len(before_b) > 1
    assert rounds() == first  # the same orders from the same seed


def test_floor_copy_is_timed_as_a_separate_binary(floor_dir: Path, monkeypatch: pytest.MonkeyPatch):
    monkeypatch.setenv("KS_FLOOR_DIR", str(floor_dir))
    floor, copy = operations.load_floor(), operations.load_floor_copy()
    assert copy.Region is not floor.Region and Path(copy.__file__) != Path(floor.__file__)
    assert tuple(copy.Region(1, 2, 3, 4).shrink((1, 1, 1, 1))) == (2, 3, 1, 2)
    done = subprocess.run(
        [sys.executable, str(BENCH / "run.py"), "--quick", "--no-write", "--floor-against-itself",
         "--filter", "Offset(x, y"],
        capture_output=True, text=True, env=dict(os.environ, KS_FLOOR_DIR=str(floor_dir)), timeout=120,
    )
    assert done.returncode == 0, done.stderr
    assert "ks_floor_copy_" in done.stderr and "Offset(x, y)" in done.stdout


@pytest.fixture(scope="module")
def frame_impls():
    return frame_bench.load()


# n=10 shows the whole list; at n=60 the list scrolls to its cursor and rows are clipped.
@pytest.mark.parametrize("n", [10, 60])
def test_frame_is_the_same_on_every_implementation(n, frame_impls):
    scene = frame_bench.Scene.of(n)
    expected = frame_bench.summary(frame_bench.frame(frame_impls[operations.OURS], scene))
    for name in (operations.NAMEDTUPLE, operations.TWIN):
        assert frame_bench.summary(frame_bench.frame(frame_impls[name], scene)) == expected, name


def test_frame_runner_smoke():
    done = subprocess.run(
        [sys.executable, str(BENCH / "frame.py"), "--quick", "--no-write", "--sizes", "10,20"],
        capture_output=True, text=True, timeout=120,
    )
    assert done.returncode == 0, done.stderr
    assert "| 20 | 20 |" in done.stdout and "ns per extra row" in done.stdout
