"""Region as a value: `in`, `+`/`-` and the derived properties. What Region shares with the other
classes (repr, hash, equality, indexing, truth) is in tests/test_protocol.py."""

from collections import namedtuple

import pytest

from kestrum_speedups import Offset, Region, Size

I32_MAX = 2**31 - 1
I32_MIN = -(2**31)


# --- membership --------------------------------------------------------------------------------

Point = namedtuple("Point", "x y")


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class BadIndex:
    def __index__(self):
        raise ValueError("never seen")


@pytest.mark.parametrize("item, inside", [
    ((5, 5), True),
    ((0, 0), True),
    ((0, 9), True),
    ((9, 9), True),
    ((10, 5), False),
    ((5, 10), False),
    ((-1, 5), False),
    (Point(3, 4), True),                 # tuple subclass
    ((Index(3), True), True),            # any __index__ item
    (Offset(9, 9), True),
    (Offset(10, 0), False),
    (Region(0, 0, 10, 10), True),
    (Region(10, 10, 0, 0), True),        # an empty region on the far corner
    (Region(2, 3, 4, 5), True),
    (Region(5, 5, 6, 1), False),
    (Region(-1, 0, 1, 1), False),
    ((1, 2, 3), False),
    ((1,), False),
    ([1, 2], False),
    (Size(1, 2), False),
    ("ab", False),
    (5, False),
    (None, False),
    ((1.5, 2), False),
    ((2**31, 0), False),
    ((BadIndex(), 0), False),
])
def test_membership(item, inside):
    assert (item in Region(0, 0, 10, 10)) is inside


def test_membership_uses_half_open_bounds_for_points_and_closed_for_regions():
    empty = Region(5, 5, 0, 0)
    assert (5, 5) not in empty
    assert Region(5, 5, 0, 0) in empty
    assert (4, 5) not in Region(5, 5, -2, 3)


# --- + and - -----------------------------------------------------------------------------------

@pytest.mark.parametrize("delta", [(1, 2), Offset(1, 2), Size(1, 2), [1, 2], iter([1, 2]), range(1, 3),
                                   Point(1, 2), (Index(1), Index(2))])
def test_add_takes_anything_that_unpacks_to_two_ints(delta):
    assert Region(0, 0, 10, 10) + delta == Region(1, 2, 10, 10)


def test_subtract_and_wrapping():
    assert Region(5, 5, 10, 10) - (1, 2) == Region(4, 3, 10, 10)
    assert Region(5, 5, -10, 10) - [-1, -2] == Region(6, 7, -10, 10)
    assert Region(I32_MAX, I32_MIN, 1, 1) + (1, -1) == Region(I32_MIN, I32_MAX, 1, 1)
    assert Region(I32_MIN, 0, 1, 1) - (1, 0) == Region(I32_MAX, 0, 1, 1)


@pytest.mark.parametrize("delta, error, message", [
    (Region(1, 2, 3, 4), ValueError, r"^Too many values to unpack \(expected 2\)$"),
    ((1, 2, 3), ValueError, r"^Too many values to unpack \(expected 2\)$"),
    ((1,), ValueError, r"^Not enough values to unpack \(expected 2, got 1\)$"),
    ([], ValueError, r"^Not enough values to unpack \(expected 2, got 0\)$"),
    (5, TypeError, r"^'int' object is not iterable$"),
    (("a", 1), TypeError, r"^'str' object cannot be interpreted as an integer$"),
    ((2**31, 0), OverflowError, r"^out of range integral type conversion attempted$"),
])
@pytest.mark.parametrize("operator", ["+", "-"])
def test_operand_errors_propagate_unchanged(operator, delta, error, message):
    r = Region(0, 0, 10, 10)
    with pytest.raises(error, match=message):
        r + delta if operator == "+" else r - delta


# --- derived properties ------------------------------------------------------------------------

def fields(value):
    """A result's class and its numbers, comparable whatever equality its class has."""
    return type(value).__name__, tuple(value)


def test_properties_of_a_plain_region():
    r = Region(1, 2, 3, 5)
    assert (r.x, r.y, r.width, r.height) == (1, 2, 3, 5)
    assert (r.right, r.bottom, r.area) == (4, 7, 15)
    assert fields(r.offset) == ("Offset", (1, 2))
    assert fields(r.size) == ("Size", (3, 5))
    assert r.center == (2.5, 4.5) and all(type(v) is float for v in r.center)
    assert fields(r.top_right) == ("Offset", (4, 2))
    assert fields(r.bottom_left) == ("Offset", (1, 7))
    assert fields(r.bottom_right) == ("Offset", (4, 7))
    assert fields(r.bottom_right_inclusive) == ("Offset", (3, 6))
    assert r.corners == (1, 2, 4, 7) and type(r.corners) is tuple
    assert r.column_span == (1, 4) and r.line_span == (2, 7)
    assert r.column_range == range(1, 4) and r.line_range == range(2, 7)
    assert r.column_range.step == 1
    assert r.reset_offset == Region(0, 0, 3, 5)


def test_properties_of_negative_extents():
    r = Region(0, 0, -3, 2)
    assert (r.width, r.right, r.area) == (-3, -3, -6)
    assert r.column_range == range(0, -3) and list(r.column_range) == []
    assert r.center == (-1.5, 1.0)
    assert r.corners == (0, 0, -3, 2)
    assert r.reset_offset == Region(0, 0, -3, 2)


def test_properties_wrap_at_32_bits():
    r = Region(I32_MAX, 0, 1, 1)
    assert r.right == I32_MIN
    assert fields(r.bottom_right_inclusive) == ("Offset", (I32_MAX, 0))
    assert fields(r.top_right) == ("Offset", (I32_MIN, 0))
    assert r.column_span == (I32_MAX, I32_MIN)
    assert r.column_range == range(I32_MAX, I32_MIN)
    assert Region(0, I32_MIN, 0, 0).bottom_right_inclusive == Offset(-1, I32_MAX)
    assert Region(0, I32_MAX, 5, 2).line_span == (I32_MAX, I32_MIN + 1)
    assert Region(0, 0, 65536, 65536).area == 0
    assert Region(0, 0, 65536, 32768).area == I32_MIN


def test_center_is_exact_at_the_extremes():
    assert Region(I32_MAX, I32_MIN, I32_MAX, I32_MIN).center == (I32_MAX + I32_MAX / 2, I32_MIN + I32_MIN / 2)
    assert Region(I32_MIN, 0, -1, 1).center == (I32_MIN - 0.5, 0.5)
