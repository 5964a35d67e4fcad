"""What the benchmarks measure: the operations, the implementations and their sample values.

Every operation is one Python statement run against a namespace of sample values made by each
implementation's own classes, so the same text measures the extension, the floor, the
NamedTuple version and the pure-Python twin. pygame-ce's Rect has its own statement for the
operations it shares with Region.
"""

from __future__ import annotations

import importlib
import importlib.util
import os
import sys
from dataclasses import dataclass
from pathlib import Path
from types import ModuleType
from typing import Any

ROOT = Path(__file__).resolve().parent.parent
BENCH = Path(__file__).resolve().parent

OURS = "kestrum_speedups"
FLOOR = "floor"
NAMEDTUPLE = "namedtuple"
TWIN = "twin"
PYGAME = "pygame"
IMPLEMENTATIONS = (OURS, FLOOR, NAMEDTUPLE, TWIN, PYGAME)


@dataclass(frozen=True)
class Op:
    name: str
    group: str
    stmt: str
    needs: tuple[str, ...]  # "Class.member" that our module must define for the op to exist
    pygame: str | None = None  # the same operation on pygame.Rect, where it has one
    same_result: tuple[str, ...] = (OURS, TWIN, NAMEDTUPLE)  # whose results must match the floor
    # Run before every timing round: rebuilds a collection, so that no implementation keeps one
    # lucky (or unlucky) heap layout for the whole run.
    setup: str = ""

    @property
    def is_region_method(self) -> bool:
        return self.group in ("Region method", "Region class method")


NO_NAMEDTUPLE_CHECK = (OURS, TWIN)  # the NamedTuple version hashes and compares as a tuple


def _op(name, group, stmt, needs=(), pygame=None, same_result=(OURS, TWIN, NAMEDTUPLE),
        setup="") -> Op:
    return Op(name, group, stmt, tuple(needs), pygame, same_result, setup)


FRESH_KEYS = "keys1000 = [Region(i % 40, i // 40, 10, 10) for i in range(1000)]"
FRESH_TABLE = FRESH_KEYS + "; table = {key: i for i, key in enumerate(keys1000)}"
FRESH_REGIONS = "regions100 = [Region(i % 17, i % 13, 5 + i % 7, 3 + i % 5) for i in range(100)]"


OPS: tuple[Op, ...] = (
    # constructors
    _op("Offset(x, y)", "construct", "Offset(3, 4)", pygame=None),
    _op("Offset(x=, y=)", "construct", "Offset(x=3, y=4)"),
    _op("Size(w, h)", "construct", "Size(80, 24)"),
    _op("Size(width=, height=)", "construct", "Size(width=80, height=24)"),
    _op("Region(x, y, w, h)", "construct", "Region(1, 2, 3, 4)", pygame="Rect(1, 2, 3, 4)"),
    _op("Region(x=, y=, width=, height=)", "construct", "Region(x=1, y=2, width=3, height=4)"),
    _op("Spacing(t, r, b, l)", "construct", "Spacing(1, 2, 3, 4)"),
    _op("Spacing(top=, right=, bottom=, left=)", "construct",
        "Spacing(top=1, right=2, bottom=3, left=4)"),
    # field and derived property reads
    _op("Offset.x", "read", "o.x"),
    _op("Region.x", "read", "r.x"),
    _op("Region.right", "read", "r.right", ["Region.right"]),
    _op("Region.size", "read", "r.size", ["Region.size"]),
    _op("Region.offset", "read", "r.offset", ["Region.offset"]),
    # Offset operators
    _op("Offset + Offset", "Offset", "o + o2", ["Offset.__add__"]),
    _op("Offset + tuple", "Offset", "o + t2", ["Offset.__add__"]),
    _op("Offset * int", "Offset", "o * 3", ["Offset.__mul__"]),
    _op("Offset * float", "Offset", "o * 0.5", ["Offset.__mul__"]),
    _op("-Offset", "Offset", "-o", ["Offset.__neg__"]),
    _op("Offset == Offset", "Offset", "o == o2", ["Offset.__eq__"]),
    _op("Offset == tuple", "Offset", "o == t2", ["Offset.__eq__"]),
    _op("hash(Offset)", "Offset", "hash(o)", ["Offset.__hash__"], same_result=NO_NAMEDTUPLE_CHECK),
    # Region protocol
    _op("hash(Region)", "Region", "hash(r)", ["Region.__hash__"], same_result=NO_NAMEDTUPLE_CHECK),
    _op("Region + tuple", "Region", "r + t2", ["Region.__add__"]),
    _op("Region == Region", "Region", "r == r2", ["Region.__eq__"]),
    _op("bool(Region)", "Region", "bool(r)", ["Region.__bool__"]),
    _op("Region[i]", "Region", "r[2]", ["Region.__getitem__"]),
    _op("tuple(Region)", "Region", "tuple(r)", ["Region.__getitem__"]),
    _op("x, y, w, h = Region", "Region", "x, y, w, h = r", ["Region.__getitem__"]),
    _op("(x, y) in Region", "Region", "(12, 25) in r", ["Region.__contains__"]),
    # Region queries
    _op("Region.contains", "Region method", "r.contains(12, 25)", ["Region.contains"],
        pygame="r.collidepoint(12, 25)"),
    _op("Region.contains_point", "Region method", "r.contains_point(point)",
        ["Region.contains_point"]),
    _op("Region.contains_region", "Region method", "r.contains_region(inner)",
        ["Region.contains_region"], pygame="r.contains(inner)"),
    _op("Region.overlaps", "Region method", "r.overlaps(r2)", ["Region.overlaps"],
        pygame="r.colliderect(r2)"),
    # Region resizing and combining
    _op("Region.intersection", "Region method", "r.intersection(r2)", ["Region.intersection"],
        pygame="r.clip(r2)"),
    _op("Region.union", "Region method", "r.union(r2)", ["Region.union"], pygame="r.union(r2)"),
    _op("Region.clip", "Region method", "r.clip(25, 50)", ["Region.clip"]),
    _op("Region.grow(tuple)", "Region method", "r.grow(t4)", ["Region.grow"]),
    _op("Region.grow(Spacing)", "Region method", "r.grow(sp)", ["Region.grow"]),
    _op("Region.shrink(tuple)", "Region method", "r.shrink(t4)", ["Region.shrink"]),
    _op("Region.shrink(Spacing)", "Region method", "r.shrink(sp)", ["Region.shrink"]),
    _op("Region.crop_size", "Region method", "r.crop_size(t2)", ["Region.crop_size"]),
    _op("Region.expand", "Region method", "r.expand(t2)", ["Region.expand"],
        pygame="r.inflate(2, 4)"),
    # Region placement
    _op("Region.translate", "Region method", "r.translate(t2)", ["Region.translate"],
        pygame="r.move(t2)"),
    _op("Region.at_offset", "Region method", "r.at_offset(t2)", ["Region.at_offset"]),
    _op("Region.translate_inside", "Region method", "r.translate_inside(container)",
        ["Region.translate_inside"]),
    _op("Region.inflect", "Region method", "r.inflect(1, -1, sp)", ["Region.inflect"]),
    _op("Region.constrain", "Region method", "r.constrain('inflect', 'inflect', sp, container)",
        ["Region.constrain"]),
    # Region splitting
    _op("Region.split", "Region method", "r.split(5, -6)", ["Region.split"]),
    _op("Region.split_vertical", "Region method", "r.split_vertical(5)", ["Region.split_vertical"]),
    _op("Region.split_horizontal", "Region method", "r.split_horizontal(-6)",
        ["Region.split_horizontal"]),
    # Region class methods
    _op("Region.from_union(100)", "Region class method", "Region.from_union(regions100)",
        ["Region.from_union"], setup=FRESH_REGIONS),
    _op("Region.from_corners", "Region class method", "Region.from_corners(1, 2, 11, 12)",
        ["Region.from_corners"]),
    _op("Region.get_scroll_to_visible", "Region class method",
        "Region.get_scroll_to_visible(container, far)", ["Region.get_scroll_to_visible"]),
    # Size
    _op("Size.region", "Size", "sz.region", ["Size.region"]),
    _op("Size.area", "Size", "sz.area", ["Size.area"]),
    _op("(x, y) in Size", "Size", "(3, 4) in sz", ["Size.__contains__"]),
    _op("Size + tuple", "Size", "sz + t2", ["Size.__add__"]),
    # Spacing
    _op("Spacing.unpack(int)", "Spacing", "Spacing.unpack(2)", ["Spacing.unpack"]),
    _op("Spacing.unpack((a, b))", "Spacing", "Spacing.unpack(t2)", ["Spacing.unpack"]),
    _op("Spacing.css", "Spacing", "sp.css", ["Spacing.css"]),
    _op("Spacing + Spacing", "Spacing", "sp + sp2", ["Spacing.__add__"]),
    # collections keyed by Region
    _op("dict[Region] of 1000", "collection", "table[probe]", ["Region.__hash__", "Region.__eq__"],
        same_result=NO_NAMEDTUPLE_CHECK, setup=FRESH_TABLE),
    _op("set(1000 Regions)", "collection", "set(keys1000)", ["Region.__hash__", "Region.__eq__"],
        setup=FRESH_KEYS),
)


def namespace(mod: Any) -> dict[str, Any]:
    """The sample values of every statement, made with one implementation's classes."""
    Offset, Size, Region, Spacing = mod.Offset, mod.Size, mod.Region, mod.Spacing
    keys = [Region(i % 40, i // 40, 10, 10) for i in range(1000)]
    return {
        "Offset": Offset, "Size": Size, "Region": Region, "Spacing": Spacing,
        "o": Offset(3, 4), "o2": Offset(1, 2), "t2": (1, 2), "t4": (1, 2, 3, 4),
        "point": (12, 25),
        "r": Region(10, 20, 30, 40), "r2": Region(15, 25, 30, 40), "inner": Region(12, 22, 5, 5),
        "container": Region(0, 0, 35, 50), "far": Region(90, 40, 10, 2),
        "sz": Size(80, 24), "sp": Spacing(1, 2, 3, 4), "sp2": Spacing(4, 3, 2, 1),
        "regions100": [Region(i % 17, i % 13, 5 + i % 7, 3 + i % 5) for i in range(100)],
        "keys1000": keys, "table": {key: i for i, key in enumerate(keys)},
        "probe": Region(17, 12, 10, 10),  # equal to keys[497], but another object
    }


def pygame_namespace(pygame: ModuleType) -> dict[str, Any]:
    Rect = pygame.Rect
    return {
        "Rect": Rect, "t2": (1, 2),
        "r": Rect(10, 20, 30, 40), "r2": Rect(15, 25, 30, 40), "inner": Rect(12, 22, 5, 5),
    }


def _load_file(name: str, path: Path) -> ModuleType | None:
    if not path.exists():
        return None
    spec = importlib.util.spec_from_file_location(name, path)
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    try:
        spec.loader.exec_module(module)
    except Exception as error:  # a twin still being written must not stop the benchmark
        print(f"note: {path} did not import ({error!r}); its column is skipped", file=sys.stderr)
        del sys.modules[name]
        return None
    return module


def load_floor() -> ModuleType:
    sys.path.insert(0, str(BENCH / "floor"))
    try:
        import build as floor_build  # benchmarks/floor/build.py
    finally:
        sys.path.pop(0)
    directory = Path(os.environ.get("KS_FLOOR_DIR") or floor_build.build())
    sys.path.insert(0, str(directory))
    return importlib.import_module("ks_floor")


def load_floor_copy() -> ModuleType:
    """A second, separate copy of the floor: the same file copied byte for byte and loaded again,
    with types of its own. Timed in the module's place, it shows how closely two identical
    binaries agree on this machine."""
    # Imported here, not at the top: the instruction counts import this file in the processes
    # they count, and every module imported adds objects the collector visits in their loops.
    import shutil
    import tempfile

    original = Path(load_floor().__file__)
    copy_dir = Path(tempfile.mkdtemp(prefix="ks_floor_copy_"))
    copy = copy_dir / original.name
    shutil.copyfile(original, copy)
    spec = importlib.util.spec_from_file_location("ks_floor", copy)
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    try:
        spec.loader.exec_module(module)
    finally:
        shutil.rmtree(copy_dir)  # the loaded copy stays mapped; its file is no longer needed
    return module


def load_pygame() -> ModuleType | None:
    os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
    try:
        return importlib.import_module("pygame")
    except ImportError:
        return None


def load_implementation(name: str) -> ModuleType | None:
    if name == OURS:
        return importlib.import_module("kestrum_speedups")
    if name == FLOOR:
        return load_floor()
    if name == NAMEDTUPLE:
        return _load_file("namedtuple_geometry", BENCH / "namedtuple_geometry.py")
    if name == TWIN:
        twin = _load_file("ks_twin", ROOT / "tests" / "twin.py")
        classes = ("Offset", "Size", "Region", "Spacing")
        return twin if twin is not None and all(hasattr(twin, c) for c in classes) else None
    if name == PYGAME:
        return load_pygame()
    raise ValueError(f"unknown implementation {name!r}")


def load_implementations(names: tuple[str, ...] = IMPLEMENTATIONS) -> dict[str, ModuleType]:
    """The implementations that are present, by name; ours and the floor are required."""
    found = {}
    for name in names:
        module = load_implementation(name)
        if module is None and name in (OURS, FLOOR, NAMEDTUPLE):
            raise SystemExit(f"cannot load {name}")
        if module is not None:
            found[name] = module
    return found


def missing_members(op: Op, mod: ModuleType) -> list[str]:
    """Members the op needs that the class does not define itself (inherited from object)."""
    absent = []
    for need in op.needs:
        cls_name, member = need.split(".")
        cls = getattr(mod, cls_name)
        if member not in vars(cls):
            absent.append(need)
    return absent


def statement(op: Op, impl: str) -> str | None:
    return op.pygame if impl == PYGAME else op.stmt


def setup_of(op: Op, impl: str) -> str:
    return "" if impl == PYGAME else op.setup
