"""Region as a value: construction, repr, hash, equality, indexing, truth, `in`, `+`/`-` and the
derived properties."""

from collections import namedtuple

import pytest

from kestrum_speedups import Offset, Region, Size, Spacing

I32_MAX = 2**31 - 1
I32_MIN = -(2**31)


def test_construction_defaults_keywords_and_repr():
    assert Region() == Region(0, 0, 0, 0)
    assert repr(Region()) == "Region(x=0, y=0, width=0, height=0)"
    assert Region(width=5) == Region(0, 0, 5, 0)
    assert Region(height=4, x=1) == Region(1, 0, 0, 4)
    assert repr(Region(-1, 2, 30, 0)) == "Region(x=-1, y=2, width=30, height=0)"
    extreme = Region(I32_MAX, I32_MIN, -1, True)
    assert (extreme.x, extreme.y, extreme.width, extreme.height) == (I32_MAX, I32_MIN, -1, 1)
    assert repr(extreme) == "Region(x=2147483647, y=-2147483648, width=-1, height=1)"
    assert str(extreme) == repr(extreme)


# --- hash --------------------------------------------------------------------------------------

HASHED = [(0, 0, 0, 0), (1, 2, 3, 4), (-1, I32_MAX, I32_MIN, 5), (7, -7, 0, 65536)]


@pytest.mark.parametrize("numbers", HASHED)
def test_a_region_hashes_like_the_spacing_with_the_same_numbers(numbers):
    assert hash(Region(*numbers)) == hash(Spacing(*numbers))
    assert hash(Region(*numbers)) == hash(Region(*numbers))


def test_equal_regions_hash_alike_and_work_as_keys():
    assert hash(Region(1, 2, 3, 4)) != hash(Region(1, 2, 4, 3))
    table = {Region(1, 2, 3, 4): "a"}
    assert table[Region(1, 2, 3, 4)] == "a"
    assert (1, 2, 3, 4) not in table


# --- comparison --------------------------------------------------------------------------------

@pytest.mark.parametrize("other", [Region(9, 2, 3, 4), Region(1, 9, 3, 4), Region(1, 2, 9, 4),
                                   Region(1, 2, 3, 9)])
def test_equality_compares_every_field(other):
    r = Region(1, 2, 3, 4)
    assert r == Region(1, 2, 3, 4)
    assert not r != Region(1, 2, 3, 4)
    assert r != other
    assert not r == other


@pytest.mark.parametrize("other", [(1, 2, 3, 4), [1, 2, 3, 4], Spacing(1, 2, 3, 4), None, "x"])
def test_equality_only_with_regions(other):
    r = Region(1, 2, 3, 4)
    assert r.__eq__(other) is NotImplemented
    assert (r == other) is False
    assert (other == r) is False
    assert (r != other) is True


def test_not_equal_asks_the_full_equality_including_the_reflected_side():
    class EqualToAll:
        def __eq__(self, other):
            return True

    class Broken:
        def __eq__(self, other):
            raise KeyError("eq")

    class Untruthy:
        def __bool__(self):
            raise KeyError("bool")

    class EqualsUntruthy:
        def __eq__(self, other):
            return Untruthy()

    r = Region(1, 2, 3, 4)
    assert (r != EqualToAll()) is False
    with pytest.raises(KeyError, match="eq"):
        r != Broken()
    with pytest.raises(KeyError, match="bool"):
        r != EqualsUntruthy()


def test_ordering_is_not_supported():
    r = Region(1, 2, 3, 4)
    for name in ("__lt__", "__le__", "__gt__", "__ge__"):
        assert getattr(r, name)(Region(5, 6, 7, 8)) is NotImplemented
    with pytest.raises(TypeError):
        r < Region(5, 6, 7, 8)
    with pytest.raises(TypeError):
        r >= r


# --- length, indexing, iteration ---------------------------------------------------------------

@pytest.mark.parametrize("index, value", [(0, 1), (1, 2), (2, 3), (3, 4), (-1, 4), (-2, 3), (-3, 2),
                                          (-4, 1), (True, 2)])
def test_indexing(index, value):
    assert Region(1, 2, 3, 4)[index] == value


@pytest.mark.parametrize("index", [4, -5, 2**40, -(2**40), 2**63 - 1, -(2**63)])
def test_index_out_of_range(index):
    with pytest.raises(IndexError, match="^index out of range$"):
        Region(1, 2, 3, 4)[index]


def test_bad_index_keys():
    r = Region(1, 2, 3, 4)
    with pytest.raises(TypeError, match="^argument 'index': 'str' object cannot be interpreted"):
        r["a"]
    with pytest.raises(TypeError, match="^argument 'index': 'slice' object"):
        r[0:2]
    with pytest.raises(OverflowError):
        r[2**70]


def test_length_and_iteration():
    r = Region(1, 2, 3, 4)
    assert len(r) == 4
    assert list(r) == [1, 2, 3, 4]
    x, y, w, h = r
    assert (x, y, w, h) == (1, 2, 3, 4)
    assert [*Region(-1, -2, -3, -4)] == [-1, -2, -3, -4]


# --- truth -------------------------------------------------------------------------------------

@pytest.mark.parametrize("width, height, truth", [
    (10, 10, True),
    (1, 1, True),
    (0, 5, False),
    (5, 0, False),
    (-3, 2, False),
    (-2, -3, True),              # the product is positive
    (65536, 65536, False),       # wraps to 0
    (65536, 32768, False),       # wraps to -2**31
    (46341, 46341, False),       # wraps to a negative value
    (65537, 65537, True),        # wraps to 131073
])
def test_truth_is_the_wrapped_area_above_zero(width, height, truth):
    assert bool(Region(3, 4, width, height)) is truth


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


def test_no_reflected_operators():
    r = Region(0, 0, 1, 1)
    assert Region.__add__(r, (1, 1)) == Region(1, 1, 1, 1)
    assert r.__radd__((1, 2)) is NotImplemented
    assert r.__rsub__((1, 2)) is NotImplemented
    with pytest.raises(TypeError):
        (1, 2) + r
    with pytest.raises(TypeError):
        5 - r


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


def test_fields_and_properties_are_read_only():
    r = Region(1, 2, 3, 4)
    for name in ("x", "width", "right", "center", "reset_offset"):
        with pytest.raises(AttributeError):
            setattr(r, name, 0)


@pytest.mark.parametrize("name", ["offset", "size", "top_right", "bottom_left", "bottom_right",
                                  "bottom_right_inclusive", "reset_offset", "center", "corners"])
def test_each_access_makes_a_new_object(name):
    r = Region(0, 0, 3, 5)
    assert getattr(r, name) is not getattr(r, name)
    assert r.reset_offset is not r
