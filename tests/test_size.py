import pytest

from kestrum_speedups import Offset, Region, Size

MAX = 2**31 - 1
MIN = -(2**31)


def raises(exc_type, message, func, *args):
    with pytest.raises(exc_type) as info:
        func(*args)
    assert str(info.value) == message


class Index:
    """An int-like object that is not an int."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class BadIndex:
    def __index__(self):
        raise ValueError("no index")


class TupleChild(tuple):
    pass


# --- area ---------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "fields, area",
    [
        ((0, 0), 0),
        ((0, 5), 0),
        ((5, 0), 0),
        ((1, 1), 1),
        ((3, 4), 12),
        ((-3, 4), -12),
        ((-3, -4), 12),
        ((65536, 65536), 0),  # the product wraps to 0
        ((MAX, 2), -2),
        ((65536, 32768), MIN),
    ],
)
def test_area_wraps(fields, area):
    assert Size(*fields).area == area


# --- membership ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "size, point, inside",
    [
        (Size(1, 1), (0, 0), True),
        (Size(1, 1), (1, 0), False),
        (Size(1, 1), (0, 1), False),
        (Size(1, 1), (-1, 0), False),
        (Size(5, 3), (4, 2), True),
        (Size(5, 3), TupleChild((4, 2)), True),
        (Size(5, 3), (Index(4), True), True),
        (Size(-3, 4), (0, 0), False),
        (Size(0, 0), (0, 0), False),
        (Size(MAX, MAX), (MAX - 1, 0), True),
        (Size(MAX, MAX), (MIN, 0), False),
    ],
)
def test_in_with_a_pair(size, point, inside):
    assert (point in size) is inside


@pytest.mark.parametrize(
    "item",
    [[0, 0], (0, 0, 0), (0,), (), Offset(0, 0), Size(0, 0), "ab", 0, None, (0, "x"), (0, 2**31), (0, 0.0),
     (BadIndex(), 0)],
)
def test_in_accepts_only_a_tuple_of_two_ints(item):
    raises(TypeError, "Dimensions.__contains__ requires an iterable of two integers", lambda: item in Size(5, 5))


# --- addition and subtraction -------------------------------------------------------------


@pytest.mark.parametrize(
    "expr, result",
    [
        (lambda: Size(5, 5) + (1, 2), (6, 7)),
        (lambda: Size(5, 5) + Size(1, 2), (6, 7)),
        (lambda: Size(5, 5) + TupleChild((1, 2)), (6, 7)),
        (lambda: Size(5, 5) + (Index(-1), True), (4, 6)),
        (lambda: Size(5, 5) - (1, 2), (4, 3)),
        (lambda: Size(5, 5) - Size(6, 6), (-1, -1)),
        (lambda: Size(MAX, 1) + (1, 0), (MIN, 1)),
        (lambda: Size(MIN, 0) - (1, MIN), (MAX, MIN)),
        (lambda: Size(0, 0) - (MIN, 0), (MIN, 0)),
    ],
)
def test_add_and_subtract_wrap(expr, result):
    s = expr()
    assert type(s) is Size
    assert (s.width, s.height) == result


class Reflecting:
    def __radd__(self, other):
        return "radd"

    def __rsub__(self, other):
        return "rsub"


@pytest.mark.parametrize(
    "operand",
    [[1, 1], Offset(1, 1), Region(0, 0, 1, 1), (1,), (1, 2, 3), (1, "x"), (1, 2**31), (1.0, 2.0), 1, None, "ab",
     iter([1, 1]), Reflecting()],
)
@pytest.mark.parametrize("op", [lambda a, b: a + b, lambda a, b: a - b])
def test_add_and_subtract_refuse_other_operands_at_once(op, operand):
    raises(TypeError, "Expected tuple of (int, int) or Size", op, Size(5, 5), operand)


# --- derived values -----------------------------------------------------------------------


@pytest.mark.parametrize("fields", [(3, 4), (0, 0), (-3, -2), (MAX, MIN)])
def test_region_at_origin(fields):
    r = Size(*fields).region
    assert type(r) is Region
    assert (r.x, r.y, r.width, r.height) == (0, 0, *fields)


@pytest.mark.parametrize("height", [4, 1, 0, -2, MIN])
def test_line_range(height):
    lines = Size(3, height).line_range
    assert type(lines) is range
    assert (lines.start, lines.stop, lines.step) == (0, height, 1)
    assert lines == range(0, height)


def test_as_tuple():
    t = Size(3, -4)._as_tuple()
    assert type(t) is tuple
    assert t == (3, -4)


@pytest.mark.parametrize(
    "call, result",
    [
        (lambda s: s.with_width(9), (9, 4)),
        (lambda s: s.with_width(width=-1), (-1, 4)),
        (lambda s: s.with_height(MIN), (3, MIN)),
        (lambda s: s.with_height(height=Index(0)), (3, 0)),
    ],
)
def test_with_width_and_height(call, result):
    s = call(Size(3, 4))
    assert type(s) is Size
    assert (s.width, s.height) == result


def test_with_width_and_height_name_their_argument():
    with pytest.raises(TypeError) as info:
        Size(3, 4).with_width("9")
    assert str(info.value).startswith("argument 'width': ")
    with pytest.raises(TypeError) as info:
        Size(3, 4).with_height(1.5)
    assert str(info.value).startswith("argument 'height': ")
    raises(OverflowError, "out of range integral type conversion attempted", Size(3, 4).with_height, 2**31)


@pytest.mark.parametrize(
    "size, x, y, inside",
    [
        (Size(5, 3), 0, 0, True),
        (Size(5, 3), 4, 2, True),
        (Size(5, 3), 5, 2, False),
        (Size(5, 3), 4, 3, False),
        (Size(5, 3), -1, 0, False),
        (Size(5, 3), 0, -1, False),
        (Size(-3, 4), 0, 0, False),
        (Size(MAX, MAX), MAX - 1, MAX - 1, True),
        (Size(MAX, MAX), MAX, 0, False),
    ],
)
def test_contains_and_contains_point_agree(size, x, y, inside):
    assert size.contains(x, y) is inside
    assert size.contains(y=y, x=x) is inside
    assert size.contains_point((x, y)) is inside
    assert size.contains_point(Offset(x, y)) is inside
    assert ((x, y) in size) is inside


def test_contains_names_its_arguments():
    with pytest.raises(TypeError) as info:
        Size(5, 5).contains(0, "1")
    assert str(info.value).startswith("argument 'y': ")
    raises(TypeError, "Size.contains() missing 1 required positional argument: 'y'", Size(5, 5).contains, 0)


@pytest.mark.parametrize(
    "point",
    [[1, 1], (1, 1, 1), (1,), (1, "x"), (1, 2**31), (1.0, 1.0), Size(1, 1), Region(1, 1, 1, 1), None, 1, "ab",
     iter([1, 1]), (BadIndex(), 1)],
)
def test_contains_point_is_false_for_anything_else(point):
    assert Size(5, 5).contains_point(point) is False


@pytest.mark.parametrize(
    "size, offset, result",
    [
        (Size(10, 5), Offset(12, -3), (9, 0)),
        (Size(10, 5), Offset(3, 4), (3, 4)),
        (Size(10, 5), Offset(-1, 5), (0, 4)),
        (Size(0, 0), Offset(5, -5), (0, -1)),  # bound -1: the interval is [-1, 0]
        (Size(-3, 1), Offset(-10, 0), (-4, 0)),
        (Size(-3, 1), Offset(-2, 0), (-2, 0)),
        (Size(-3, 1), Offset(5, 0), (0, 0)),
        (Size(MIN, MIN), Offset(MAX, -5), (MAX, 0)),  # MIN - 1 wraps to MAX
        (Size(1, 1), Offset(MIN, MAX), (0, 0)),
    ],
)
def test_clamp_offset(size, offset, result):
    o = size.clamp_offset(offset)
    assert type(o) is Offset
    assert (o.x, o.y) == result


@pytest.mark.parametrize("offset", [(1, 1), [1, 1], Size(1, 1), None])
def test_clamp_offset_accepts_only_an_offset(offset):
    name = type(offset).__qualname__
    raises(TypeError, f"argument 'offset': '{name}' object cannot be cast as 'Offset'", Size(10, 5).clamp_offset, offset)
