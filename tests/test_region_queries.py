"""Region's class-method constructors, the scroll step, and the point and region queries."""

import pytest

from kestrum_speedups import Offset, Region, Size, Spacing

I32_MAX = 2**31 - 1
I32_MIN = -(2**31)

R = Region(0, 0, 10, 10)


# --- from_union --------------------------------------------------------------------------------

class ListWithOwnIter(list):
    def __iter__(self):
        yield Region(50, 50, 1, 1)


@pytest.mark.parametrize("regions, expected", [
    ([Region(3, 4, 5, 6)], Region(3, 4, 5, 6)),
    ([Region(5, 5, 2, 2), Region(0, 0, 1, 1)], Region(0, 0, 7, 7)),
    ((Region(5, 5, 2, 2), Region(0, 0, 1, 1)), Region(0, 0, 7, 7)),
    ([Region(10, 0, -5, 1)], Region(10, 0, -5, 1)),          # one item comes out unchanged
    ([Region(10, 0, -5, 1), Region(0, 0, 1, 1)], Region(0, 0, 5, 1)),  # max right is 5
    ([Region(0, 0, 0, 0), Region(10, 10, 0, 0)], Region(0, 0, 10, 10)),  # empty regions count
    ([Region(I32_MAX, 0, 1, 1)], Region(I32_MAX, 0, 1, 1)),  # right wraps to the minimum
    ([Region(I32_MAX, 0, 1, 1), Region(0, 0, 1, 1)], Region(0, 0, 1, 1)),
    (ListWithOwnIter([Region(0, 0, 1, 1)]), Region(50, 50, 1, 1)),  # its own __iter__ is used
    ({Region(1, 1, 1, 1): 0}, Region(1, 1, 1, 1)),
])
def test_from_union(regions, expected):
    assert Region.from_union(regions) == expected
    assert Region.from_union(regions=regions) == expected


def test_from_union_of_a_long_generator():
    regions = (Region(i, -i, 1, 2) for i in range(1000))
    assert Region.from_union(regions) == Region(0, -999, 1000, 1001)


def test_from_union_makes_a_new_region_from_an_instance():
    r = Region(1, 2, 3, 4)
    assert Region.from_union([r]) is not r
    assert r.from_union([r]) == r   # through an instance too


def test_from_union_stops_at_the_first_item_that_is_not_a_region():
    def items():
        yield Region(0, 0, 1, 1)
        yield (1, 2, 3, 4)
        raise AssertionError("iterated past the bad item")

    with pytest.raises(TypeError, match=r"^'tuple' object cannot be cast as 'Region'$"):
        Region.from_union(items())


def test_from_union_passes_the_iterators_error_on():
    def items():
        yield Region(0, 0, 1, 1)
        raise LookupError("from the iterator")

    with pytest.raises(LookupError, match="from the iterator"):
        Region.from_union(items())


@pytest.mark.parametrize("regions", [[], (), iter([]), {}])
def test_from_union_of_nothing(regions):
    with pytest.raises(ValueError, match="^At least one region expected$"):
        Region.from_union(regions)


@pytest.mark.parametrize("regions, message", [
    (5, r"^'int' object is not iterable$"),
    ([Region(0, 0, 1, 1), (1, 2, 3, 4)], r"^'tuple' object cannot be cast as 'Region'$"),
    ((Spacing(1, 2, 3, 4),), r"^'Spacing' object cannot be cast as 'Region'$"),
    (iter([None]), r"^'NoneType' object cannot be cast as 'Region'$"),
])
def test_from_union_type_errors_name_no_parameter(regions, message):
    with pytest.raises(TypeError, match=message):
        Region.from_union(regions)


# --- from_corners, from_offset -----------------------------------------------------------------

@pytest.mark.parametrize("corners, expected", [
    ((1, 2, 4, 7), Region(1, 2, 3, 5)),
    ((10, 10, 0, 0), Region(10, 10, -10, -10)),   # not reordered
    ((I32_MIN, 0, I32_MAX, 0), Region(I32_MIN, 0, -1, 0)),  # the width wraps
    ((0, I32_MAX, 0, I32_MIN), Region(0, I32_MAX, 0, 1)),
])
def test_from_corners(corners, expected):
    assert Region.from_corners(*corners) == expected


@pytest.mark.parametrize("offset, size", [
    ((1, 2), (3, 4)),
    (Offset(1, 2), Size(3, 4)),
    ([1, 2], range(3, 5)),
    (iter([1, 2]), Offset(3, 4)),
])
def test_from_offset(offset, size):
    assert Region.from_offset(offset, size) == Region(1, 2, 3, 4)


@pytest.mark.parametrize("offset, size, error, message", [
    (Region(1, 2, 3, 4), (3, 4), ValueError, r"^Too many values to unpack \(expected 2\)$"),
    ((1, 2), (3,), ValueError, r"^Not enough values to unpack \(expected 2, got 1\)$"),
    ((1, 2), 5, TypeError, r"^'int' object is not iterable$"),
    (["a", 2], (3, 4), TypeError, r"^'str' object cannot be interpreted as an integer$"),
])
def test_from_offset_errors_pass_unchanged(offset, size, error, message):
    with pytest.raises(error, match=message):
        Region.from_offset(offset, size)


# --- get_scroll_to_visible ---------------------------------------------------------------------

WINDOW = Region(0, 0, 80, 25)


@pytest.mark.parametrize("window, region, top, expected", [
    (WINDOW, Region(5, 5, 10, 3), False, (0, 0)),        # inside
    (WINDOW, Region(5, 5, 10, 3), True, (0, 5)),         # top always aligns the top lines
    (WINDOW, Region(0, 30, 10, 1), False, (0, 6)),       # a = 30, b = 6
    (WINDOW, Region(0, 20, 10, 10), False, (0, 5)),      # a = 20, b = 5
    (WINDOW, Region(0, -3, 10, 2), False, (0, -3)),      # a = -3, b = -26
    (WINDOW, Region(70, 0, 20, 1), False, (10, 0)),      # a = 70, b = 10
    (WINDOW, Region(0, 20, 10, 40), False, (0, 20)),     # a = b = 20: the tie picks b
    (Region(0, 0, 4, 4), Region(5, 0, -6, 1), False, (-5, 0)),  # a = 5, b = -5: the tie picks b
    (WINDOW, Region(90, 40, 10, 2), True, (20, 40)),
    (Region(10, 10, 20, 10), Region(0, 0, 5, 5), False, (-10, -10)),
    (WINDOW, WINDOW, False, (0, 0)),
    (WINDOW, WINDOW, True, (0, 0)),
    (WINDOW, Region(0, 0, 100, 50), False, (0, 0)),      # the clipped ends meet the window's ends
    (WINDOW, Region(-30, 0, 100, 1), False, (-30, 0)),   # clipped end 50: a = b = -30
    (WINDOW, Region(80, 0, -10, 1), False, (0, 0)),      # closed containment
    (WINDOW, Region(80, 0, -10, 1), True, (-10, 0)),     # a = 80, b = -10
    (WINDOW, Region(-5, 0, 5, 1), True, (-5, 0)),        # a = -5, b = -80
    (WINDOW, Region(75, 0, 5, 1), True, (0, 0)),         # b = 0 beats a = 75
    (Region(5, 5, 0, 0), Region(5, 5, 0, 0), True, (0, 0)),  # empty window: a = b = 0
    # |a| by wrapping negation: |-2**31| stays the smallest magnitude, so a wins over b.
    (Region(0, 0, 10, 10), Region(I32_MIN, 0, 1, 1), False, (I32_MIN, 0)),
    # Sums wrap: the window's end is -2**31 + 9, so b = 1 - (-2**31 + 9) beats a = -(2**31 - 1).
    (Region(I32_MAX, 0, 10, 1), Region(0, 0, 1, 1), False, (I32_MAX - 7, 0)),
])
def test_get_scroll_to_visible(window, region, top, expected):
    result = Region.get_scroll_to_visible(window, region, top=top)
    assert type(result) is Offset
    assert result == expected


def test_get_scroll_to_visible_defaults_and_keywords():
    region = Region(5, 5, 10, 3)
    assert Region.get_scroll_to_visible(WINDOW, region) == (0, 0)
    assert Region.get_scroll_to_visible(region=region, window_region=WINDOW, top=True) == (0, 5)
    assert WINDOW.get_scroll_to_visible(WINDOW, region, top=True) == (0, 5)


# --- contains, contains_point ------------------------------------------------------------------

@pytest.mark.parametrize("region, x, y, inside", [
    (R, 0, 0, True),
    (R, 9, 9, True),
    (R, 10, 0, False),
    (R, 0, 10, False),
    (R, -1, 5, False),
    # one step outside each edge of a region away from the origin
    (Region(0, 5, 10, 10), 3, 4, False),
    (Region(0, 5, 10, 10), 3, 15, False),
    (Region(5, 0, 10, 10), 4, 3, False),
    (Region(5, 0, 10, 10), 15, 3, False),
    (Region(5, 5, 10, 10), 5, 5, True),
    (Region(5, 5, 10, 10), 14, 14, True),
    (Region(5, 5, 0, 3), 5, 5, False),
    (Region(5, 5, -2, 3), 4, 5, False),
    (Region(I32_MAX - 1, 0, 1, 1), I32_MAX - 1, 0, True),
    (Region(I32_MAX, 0, 1, 1), I32_MAX, 0, False),   # its right edge wraps below x
])
def test_contains(region, x, y, inside):
    assert region.contains(x, y) is inside
    assert region.contains(y=y, x=x) is inside
    assert region.contains_point((x, y)) is inside
    assert region.contains_point(Offset(x, y)) is inside


class Pair(tuple):
    pass


def test_contains_point_takes_tuple_subclasses():
    assert R.contains_point(Pair((3, 3)))
    assert not R.contains_point(Pair((10, 3)))


@pytest.mark.parametrize("point", [[1, 2], (1, 2, 3), (1,), (1.5, 2), ("a", 1), (2**31, 0), Size(1, 2),
                                   Region(1, 1, 1, 1), None, 5])
def test_contains_point_refuses_everything_else_with_one_message(point):
    with pytest.raises(TypeError, match=r"^Expected tuple of \(int, int\)$"):
        R.contains_point(point)


# --- contains_region, overlaps -----------------------------------------------------------------

@pytest.mark.parametrize("other, inside", [
    (R, True),
    (Region(10, 10, 0, 0), True),
    (Region(0, 0, 0, 0), True),
    (Region(2, 3, 8, 7), True),
    (Region(5, 5, 6, 1), False),
    (Region(-1, 0, 1, 1), False),
    (Region(0, 0, 10, 11), False),
    (Region(5, 5, -6, 1), False),    # its right edge lies left of ours
])
def test_contains_region(other, inside):
    assert R.contains_region(other) is inside
    assert (other in R) is inside


@pytest.mark.parametrize("receiver, other, overlapping", [
    (R, Region(10, 0, 5, 5), False),      # touching edges
    (R, Region(0, 10, 5, 5), False),
    (R, Region(9, 9, 1, 1), True),
    (R, Region(-5, -5, 20, 20), True),    # spans the receiver
    (R, Region(-5, 0, 5, 10), False),
    (R, Region(-5, 0, 6, 10), True),
    (R, Region(5, 5, 0, 0), True),
    (Region(5, 5, 0, 0), R, True),
    (R, Region(0, 0, 0, 0), True),        # the empty one's left edge lies in our columns
    (Region(0, 0, 0, 0), R, False),       # ...but the other way round nothing does
    (R, Region(10, 10, 0, 0), False),
    (Region(10, 10, 0, 0), R, True),
    (R, Region(0, 20, 10, 10), False),    # overlapping columns only
])
def test_overlaps_as_written_including_its_asymmetry(receiver, other, overlapping):
    assert receiver.overlaps(other) is overlapping
    assert receiver.overlaps(other=other) is overlapping


# --- get_spacing_between -----------------------------------------------------------------------

@pytest.mark.parametrize("receiver, region, expected", [
    (Region(0, 0, 100, 50), Region(10, 5, 20, 10), (5, 70, 35, 10)),
    (Region(10, 10, 5, 5), Region(0, 0, 30, 30), (-10, -15, -15, -10)),
    (R, R, (0, 0, 0, 0)),
    (Region(I32_MIN, 0, 0, 0), Region(I32_MAX, 0, 0, 0), (0, 1, 0, -1)),  # wrapping differences
])
def test_get_spacing_between(receiver, region, expected):
    spacing = receiver.get_spacing_between(region)
    assert type(spacing) is Spacing
    assert (spacing.top, spacing.right, spacing.bottom, spacing.left) == expected
