"""Region operations that make new regions: resizing, splitting and combining, and placement;
and, for every class, that a result equal to the receiver or an argument is a new object."""

import itertools

import pytest

import catalogue

from kestrum_speedups import Offset, Region, Size, Spacing

I32_MAX = 2**31 - 1
I32_MIN = -(2**31)


# --- clip --------------------------------------------------------------------------------------

@pytest.mark.parametrize("region, width, height, expected", [
    (Region(5, 5, 10, 10), 8, 8, Region(5, 5, 3, 3)),
    (Region(-2, 3, 5, 5), 10, 10, Region(0, 3, 3, 5)),
    (Region(20, 20, 5, 5), 10, 10, Region(10, 10, 0, 0)),      # collapses onto the border
    (Region(-6, 0, 3, 3), -4, 10, Region(-4, 0, 1, 3)),        # a negative bound clamps to [bound, 0]
    (Region(2, 0, 3, 3), -4, 10, Region(0, 0, 0, 3)),
    (Region(I32_MAX, 0, 1, 1), 10, 10, Region(10, 0, -10, 1)),  # the right edge wraps, then clamps
    (Region(8, 2, -5, 3), 10, 10, Region(8, 2, -5, 3)),        # negative extents are not fixed up
    (Region(1, 1, 3, 3), 0, 0, Region(0, 0, 0, 0)),
])
def test_clip(region, width, height, expected):
    assert region.clip(width, height) == expected


# --- grow, shrink and their strict twins -------------------------------------------------------

@pytest.mark.parametrize("region, margin, grown, shrunk", [
    (Region(10, 10, 5, 5), (1, 2, 3, 4), Region(6, 9, 11, 9), Region(14, 11, 0, 1)),
    (Region(0, 0, -3, -3), (0, 0, 0, 0), Region(0, 0, -3, -3), Region(0, 0, -3, -3)),  # untouched
    (Region(0, 0, -3, -3), (0, 0, 0, 1), Region(-1, 0, 0, 0), Region(1, 0, 0, 0)),     # clamped
    (Region(0, 0, I32_MAX, 1), (0, 1, 0, 0), Region(0, 0, 0, 1), Region(0, 0, I32_MAX - 1, 1)),
    (Region(0, 0, I32_MIN, 5), (0, 1, 0, 0), Region(0, 0, 0, 5), Region(0, 0, I32_MAX, 5)),  # wrap, then clamp
    (Region(5, 5, 10, 10), (-1, -1, -1, -1), Region(6, 6, 8, 8), Region(4, 4, 12, 12)),
    # exactly one side at a time
    (Region(10, 10, 10, 10), (3, 0, 0, 0), Region(10, 7, 10, 13), Region(10, 13, 10, 7)),
    (Region(10, 10, 10, 10), (0, 3, 0, 0), Region(10, 10, 13, 10), Region(10, 10, 7, 10)),
    (Region(10, 10, 10, 10), (0, 0, 3, 0), Region(10, 10, 10, 13), Region(10, 10, 10, 7)),
    (Region(10, 10, 10, 10), (0, 0, 0, 3), Region(7, 10, 13, 10), Region(13, 10, 7, 10)),
])
def test_grow_and_shrink(region, margin, grown, shrunk):
    for form in (margin, list(margin), Spacing(*margin), iter(margin)):
        assert region.grow(form) == grown
    for form in (margin, list(margin), Spacing(*margin), Region(*margin)):
        assert region.shrink(form) == shrunk
    assert region._grow(margin) == grown
    assert region._shrink(margin) == shrunk


def test_negative_margins_work_the_other_way():
    r = Region(3, 4, 10, 12)
    assert r.grow((-1, -1, -1, -1)) == r.shrink((1, 1, 1, 1))
    assert r.shrink((-2, -3, -4, -5)) == r.grow((2, 3, 4, 5))


# --- expand, crop_size -------------------------------------------------------------------------

@pytest.mark.parametrize("region, size, expected", [
    (Region(10, 10, 5, 5), (1, 2), Region(9, 8, 7, 9)),
    (Region(0, 0, 2, 2), (-3, -1), Region(3, 1, -4, 0)),
    (Region(0, 0, 0, 0), (I32_MAX, 0), Region(-I32_MAX, 0, -2, 0)),  # 2 * size wraps
])
def test_expand(region, size, expected):
    assert region.expand(size) == expected


@pytest.mark.parametrize("size, expected", [
    ((4, 20), Region(1, 2, 4, 10)),
    (Size(4, 20), Region(1, 2, 4, 10)),
    ([4, 20], Region(1, 2, 4, 10)),
    (Offset(20, 4), Region(1, 2, 10, 4)),
    ((-1, 5), Region(1, 2, -1, 5)),           # no clamping at zero
])
def test_crop_size(size, expected):
    r = Region(1, 2, 10, 10)
    assert r.crop_size(size) == expected
    if type(size) is tuple:
        assert r._crop_size(size) == expected


# --- intersection, union -----------------------------------------------------------------------

@pytest.mark.parametrize("a, b, expected", [
    (Region(0, 0, 10, 10), Region(5, 5, 10, 10), Region(5, 5, 5, 5)),
    (Region(2, 2, 3, 3), Region(0, 0, 10, 10), Region(2, 2, 3, 3)),
    (Region(0, 0, 10, 10), Region(20, 20, 5, 5), Region(20, 20, 0, 0)),   # on b's border, facing a
    (Region(20, 20, 5, 5), Region(0, 0, 10, 10), Region(10, 10, 0, 0)),
    (Region(10, 10, 5, 5), Region(0, 0, 3, 3), Region(3, 3, 0, 0)),
    (Region(0, 0, 10, 10), Region(10, 0, 5, 5), Region(10, 0, 0, 5)),     # touching
    # An argument of negative extent has lo > hi: the upper bound is tested first.
    (Region(0, 0, 10, 10), Region(5, 5, -3, -3), Region(5, 5, -3, -3)),
    (Region(3, 3, 1, 1), Region(5, 5, -3, -3), Region(2, 2, 0, 0)),
])
def test_intersection(a, b, expected):
    assert a.intersection(b) == expected


@pytest.mark.parametrize("a, b, expected", [
    (Region(0, 0, 10, 10), Region(5, 5, 10, 10), Region(0, 0, 15, 15)),
    (Region(0, 0, 5, 5), Region(10, 10, 0, 0), Region(0, 0, 10, 10)),     # an empty region widens it
    (Region(0, 0, 5, 5), Region(10, 0, -5, 1), Region(0, 0, 5, 5)),
    (Region(I32_MAX, 0, 1, 1), Region(0, 0, 1, 1), Region(0, 0, 1, 1)),   # the wrapped edge is smaller
])
def test_union(a, b, expected):
    assert a.union(b) == expected
    assert a.union(region=b) == expected


# --- split -------------------------------------------------------------------------------------

@pytest.mark.parametrize("region, cut_x, cut_y, pieces", [
    (Region(10, 20, 30, 40), 5, -10,
     (Region(10, 20, 5, 30), Region(15, 20, 25, 30), Region(10, 50, 5, 10), Region(15, 50, 25, 10))),
    (Region(0, 0, 10, 10), 15, 0,
     (Region(0, 0, 15, 0), Region(15, 0, -5, 0), Region(0, 0, 15, 10), Region(15, 0, -5, 10))),
    (Region(0, 0, 10, 10), -3, -4,
     (Region(0, 0, 7, 6), Region(7, 0, 3, 6), Region(0, 6, 7, 4), Region(7, 6, 3, 4))),
])
def test_split(region, cut_x, cut_y, pieces):
    result = region.split(cut_x, cut_y)
    assert type(result) is tuple
    assert result == pieces


@pytest.mark.parametrize("cut, left, right", [
    (3, Region(0, 0, 3, 10), Region(3, 0, 7, 10)),
    (-3, Region(0, 0, 7, 10), Region(7, 0, 3, 10)),
    (15, Region(0, 0, 15, 10), Region(15, 0, -5, 10)),
    (-15, Region(0, 0, -5, 10), Region(-5, 0, 15, 10)),
    (0, Region(0, 0, 0, 10), Region(0, 0, 10, 10)),
])
def test_split_vertical(cut, left, right):
    assert Region(0, 0, 10, 10).split_vertical(cut) == (left, right)


@pytest.mark.parametrize("cut, top, bottom", [
    (4, Region(0, 0, 10, 4), Region(0, 4, 10, 6)),
    (-4, Region(0, 0, 10, 6), Region(0, 6, 10, 4)),
    (0, Region(0, 0, 10, 0), Region(0, 0, 10, 10)),
    (I32_MAX, Region(0, 0, 10, I32_MAX), Region(0, I32_MAX, 10, I32_MIN + 11)),
])
def test_split_horizontal(cut, top, bottom):
    assert Region(0, 0, 10, 10).split_horizontal(cut) == (top, bottom)


# --- at_offset, translate, translate_inside ----------------------------------------------------

@pytest.mark.parametrize("offset", [(10, 20), Offset(10, 20), Size(10, 20), [10, 20]])
def test_at_offset_and_translate(offset):
    r = Region(1, 2, 3, 4)
    assert r.at_offset(offset) == Region(10, 20, 3, 4)
    assert r.translate(iter(offset) if type(offset) is list else offset) == Region(11, 22, 3, 4)


def test_translate_wraps():
    assert Region(I32_MAX, 0, 3, 4).translate((1, -1)) == Region(I32_MIN, -1, 3, 4)


@pytest.mark.parametrize("region, container, axes, expected", [
    (Region(15, -5, 10, 10), Region(0, 0, 20, 20), {}, Region(10, 0, 10, 10)),
    (Region(15, -5, 10, 10), Region(0, 0, 20, 20), {"x_axis": False}, Region(15, 0, 10, 10)),
    (Region(15, -5, 10, 10), Region(0, 0, 20, 20), {"y_axis": False}, Region(10, -5, 10, 10)),
    (Region(15, -5, 10, 10), Region(0, 0, 20, 20), {"x_axis": False, "y_axis": False},
     Region(15, -5, 10, 10)),
    (Region(0, 0, 30, 5), Region(10, 10, 20, 20), {}, Region(10, 10, 30, 5)),  # too wide: left edge
    (Region(-3, 50, 4, 4), Region(0, 0, 20, 20), {}, Region(0, 16, 4, 4)),
])
def test_translate_inside(region, container, axes, expected):
    assert region.translate_inside(container, **axes) == expected


def test_translate_inside_positional_flags():
    r = Region(15, -5, 10, 10)
    assert r.translate_inside(Region(0, 0, 20, 20), False, True) == Region(15, 0, 10, 10)


# --- numpy's bool scalars as flags ------------------------------------------------------------

try:
    import numpy
except ImportError:  # no wheel for this platform or interpreter (see pyproject.toml)
    numpy = None

needs_numpy = pytest.mark.skipif(
    numpy is None, reason="numpy is not installed: it has no wheel for this platform or CPython "
    "(armv7l, or a CPython newer than its releases), and is never built from source")

# Every bool parameter of the module, with a call whose result the flag changes.
NUMPY_FLAG_CALLS = {
    ("Region.translate_inside", "x_axis"):
        lambda flag: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), flag),
    ("Region.translate_inside", "y_axis"):
        lambda flag: Region(15, -5, 10, 10).translate_inside(Region(0, 0, 20, 20), y_axis=flag),
    ("Region.get_scroll_to_visible", "top"):
        lambda flag: Region.get_scroll_to_visible(Region(0, 0, 80, 25), Region(5, 5, 10, 3),
                                                  top=flag),
}


def test_every_flag_is_called_with_numpy_bools():
    assert set(NUMPY_FLAG_CALLS) == {(str(m), p.name) for m in catalogue.members()
                                     for p in m.params if p.kind == "bool"}


@needs_numpy
@pytest.mark.parametrize("call", NUMPY_FLAG_CALLS.values(), ids=[
    ".".join(key) for key in NUMPY_FLAG_CALLS])
def test_numpy_bool_scalars_read_as_their_truth(call):
    assert call(numpy.True_) == call(True) != call(False) == call(numpy.False_)
    assert call(numpy.array([False, True])[1]) == call(True)


@needs_numpy
@pytest.mark.parametrize("value, name", [
    (lambda: numpy.int64(1), "int64"), (lambda: numpy.float64(1.0), "float64"),
    (lambda: numpy.array([True]), "ndarray"), (lambda: numpy.str_("True"), "str_"),
])
def test_other_numpy_values_are_no_flags(value, name):
    with pytest.raises(TypeError, match=f"^argument 'top': '{name}' object cannot be cast as "
                                        "'bool'$"):
        Region.get_scroll_to_visible(Region(), Region(), top=value())


# --- inflect -----------------------------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs, expected", [
    ((), {}, Region(15, 13, 5, 3)),
    ((), {"margin": None}, Region(15, 13, 5, 3)),
    ((-1, 0, Spacing(1, 2, 3, 4)), {}, Region(1, 10, 5, 3)),   # gap = max(left, right) = 4
    ((1, 1, Spacing(4, 0, 0, 1)), {}, Region(16, 17, 5, 3)),  # gaps 1 and 4
    ((2, -3), {}, Region(20, 1, 5, 3)),
    ((0, 0), {}, Region(10, 10, 5, 3)),
    ((1, 1, Spacing(-1, -1, -1, -1)), {}, Region(14, 12, 5, 3)),  # a margin is not "no margin"
    ((), {"y_axis": -1}, Region(15, 7, 5, 3)),
])
def test_inflect(args, kwargs, expected):
    assert Region(10, 10, 5, 3).inflect(*args, **kwargs) == expected


def test_inflect_wraps():
    assert Region(0, 0, 65536, 1).inflect(65536, 0) == Region(0, 0, 65536, 1)


# --- constrain ---------------------------------------------------------------------------------

CONTAINER = Region(0, 0, 20, 20)


class Text(str):
    pass


@pytest.mark.parametrize("region, mode_x, mode_y, margin, expected", [
    (Region(17, 17, 5, 5), "inflect", "inflect", Spacing(1, 2, 3, 4), Region(8, 9, 5, 5)),
    (Region(0, 10, 5, 5), "inflect", "none", Spacing(1, 1, 1, 1), Region(6, 10, 5, 5)),
    (Region(18, 2, 5, 5), "inflect", "other", Spacing(0, 0, 0, 0), Region(13, 2, 5, 5)),
    (Region(18, -2, 5, 5), "other", "none", Spacing(0, 0, 0, 0), Region(15, -2, 5, 5)),
    (Region(18, 18, 5, 5), "anything", "INFLECT", Spacing(0, 0, 0, 0), Region(15, 15, 5, 5)),
    (Region(5, 5, 5, 5), "inflect", "inflect", Spacing(1, 1, 1, 1), Region(5, 5, 5, 5)),  # fits
    (Region(1, 1, 5, 5), "inflect", "inflect", Spacing(1, 1, 1, 1), Region(1, 1, 5, 5)),  # starts at the edge
    (Region(18, 18, 5, 5), "none", "inflect", Spacing(0, 0, 0, 0), Region(18, 13, 5, 5)),
    # A span starting exactly at the container's start flips back by its (here negative) width.
    (Region(0, 2, -3, 5), "inflect", "none", Spacing(0, 0, 0, 0), Region(3, 2, -3, 5)),
    (Region(-9, 30, 5, 5), "none", "none", Spacing(1, 1, 1, 1), Region(-9, 30, 5, 5)),
    (Region(-9, 30, 5, 5), "", "", Spacing(1, 1, 1, 1), Region(1, 14, 5, 5)),  # confined in the shrunk container
    # grown by its margin it ends exactly on the container's far edge: it still fits
    (Region(15, 0, 5, 1), "inflect", "none", Spacing(), Region(15, 0, 5, 1)),
    (Region(14, 0, 5, 1), "inflect", "none", Spacing(0, 1, 0, 0), Region(14, 0, 5, 1)),
    (Region(0, 14, 1, 5), "none", "inflect", Spacing(0, 0, 1, 0), Region(0, 14, 1, 5)),
])
def test_constrain(region, mode_x, mode_y, margin, expected):
    assert region.constrain(mode_x, mode_y, margin, CONTAINER) == expected
    assert region.constrain(constrain_x=mode_x, constrain_y=mode_y, margin=margin,
                            container=CONTAINER) == expected


@pytest.mark.parametrize("mode, x", [
    ("inflect", 13),
    (Text("inflect"), 13),
    ("none", 18),
    (Text("none"), 18),
    ("Inflect", 15),     # every other text confines
    ("inflect ", 15),
    ("none\x00", 15),
    ("NONE", 15),
    ("", 15),
    ("\u00e9", 15),
])
def test_constrain_modes_match_byte_for_byte(mode, x):
    region = Region(18, 2, 5, 5)
    assert region.constrain(mode, "none", Spacing(0, 0, 0, 0), CONTAINER) == Region(x, 2, 5, 5)
    flipped = Region(2, 18, 5, 5).constrain("none", mode, Spacing(0, 0, 0, 0), CONTAINER)
    assert flipped == Region(2, x, 5, 5)


# --- every call makes a new object --------------------------------------------------------------
# A result equal to the receiver or to an argument is still a new object: a shortcut that hands
# one back would show up only there. The calls are found, not listed: each member of the
# catalogue is called with every combination of the candidate arguments below (made from the
# receiver's own numbers, so that some result comes out equal to it), and every member whose
# calls give instances of the receiver's class must have one call that gives one equal to it.

RECEIVERS = {"Offset": [Offset(1, 2), Offset(0, 0)], "Size": [Size(3, 4), Size(0, 0)],
             "Region": [Region(1, 2, 3, 4), Region(0, 0, 0, 0)],
             "Spacing": [Spacing(1, 2, 3, 4), Spacing(0, 0, 0, 0)]}
CLASSES = (Offset, Size, Region, Spacing)


def candidates(kind, receiver):
    numbers = list(receiver) + ([receiver.right, receiver.bottom] if type(receiver) is Region else [])
    pairs = [(0, 0), (100, 100)] + [tuple(numbers[i:i + 2]) for i in range(0, len(numbers), 2)]
    same = [receiver, type(receiver)(*receiver)]  # the receiver and an equal copy
    return {
        "coord": list(dict.fromkeys([0, 1, 100] + numbers)),
        "float": [0.0, 1.0],
        "bool": [True, False],
        "text": ["none"],
        "pair": pairs,
        "quad": [(0, 0, 0, 0), tuple(receiver)] if len(receiver) == 4 else [(0, 0, 0, 0)],
        "offset": [Offset(), *same] if type(receiver) is Offset else [Offset()],
        "region": [Region(0, 0, 100, 100), *same] if type(receiver) is Region else [Region()],
        "spacing": [Spacing(), *same] if type(receiver) is Spacing else [Spacing()],
        "spacing?": [None, Spacing()],
        "regions": [[receiver]] if type(receiver) is Region else [[Region()]],
        "pad": [0, tuple(receiver)] if len(receiver) == 4 else [0],
    }[kind]


def instances_in(result):
    items = result if isinstance(result, (tuple, list)) else [result]
    return [item for item in items if type(item) in CLASSES]


def calls_of(member):
    """(receiver, arguments, result) of every candidate call that succeeds."""
    cls = {c.__name__: c for c in CLASSES}[member.cls]
    for receiver in RECEIVERS[member.cls]:
        if member.kind == "property":
            yield receiver, [], getattr(receiver, member.name)
            continue
        target = cls if member.kind == "class_method" else receiver
        for args in itertools.product(*(candidates(p.kind, receiver) for p in member.params)):
            try:
                yield receiver, list(args), getattr(target, member.name)(*args)
            except (TypeError, ValueError, OverflowError):
                pass


@pytest.mark.parametrize("member", list(catalogue.members(None, "property", "method",
                                                          "class_method")), ids=str)
def test_results_are_new_objects(member):
    equal_found = same_class_found = False
    for receiver, args, result in calls_of(member):
        given = [receiver, *args, *(item for a in args if isinstance(a, list) for item in a)]
        for item in instances_in(result):
            assert all(item is not g for g in given), (receiver, args, result)
            same_class_found |= type(item) is type(receiver)
            equal_found |= type(item) is type(receiver) and item == receiver
    assert equal_found or not same_class_found, \
        "no candidate call gives a result equal to the receiver: add a candidate for it"


@pytest.mark.parametrize("receiver", [r for rs in RECEIVERS.values() for r in rs], ids=repr)
def test_operator_results_equal_to_the_receiver_are_new_objects(receiver):
    zero = (0,) * (4 if type(receiver) is Spacing else 2)
    results = [receiver + zero, receiver - zero]
    if type(receiver) is Offset:
        results += [receiver * 1, -receiver if receiver == Offset() else receiver * 1.0]
    for result in results:
        assert result == receiver and result is not receiver
