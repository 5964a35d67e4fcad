import operator

import pytest

from kestrum_speedups import Offset, Region, Size, Spacing

MAX = 2**31 - 1
MIN = -(2**31)


def raises(exc_type, message, func, *args):
    with pytest.raises(exc_type) as info:
        func(*args)
    assert str(info.value) == message


def sides(spacing):
    assert type(spacing) is Spacing
    return (spacing.top, spacing.right, spacing.bottom, spacing.left)


class Index:
    """An int-like object that is not an int."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class TupleChild(tuple):
    pass


# --- css ---------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "fields, css",
    [
        ((0, 0, 0, 0), "0"),
        ((1, 1, 1, 1), "1"),
        ((-7, -7, -7, -7), "-7"),
        ((1, 2, 1, 2), "1 2"),
        ((5, 0, 5, 0), "5 0"),
        ((1, 2, 3, 2), "1 2 3 2"),  # never the three-value form
        ((1, 1, 1, 2), "1 1 1 2"),
        # exactly one side differs from the other three
        ((2, 1, 1, 1), "2 1 1 1"),
        ((1, 2, 1, 1), "1 2 1 1"),
        ((1, 1, 2, 1), "1 1 2 1"),
        ((1, 2, 3, 4), "1 2 3 4"),
        ((MIN, MAX, MIN, MAX), "-2147483648 2147483647"),
    ],
)
def test_css(fields, css):
    assert Spacing(*fields).css == css


# --- addition and subtraction -------------------------------------------------------------


@pytest.mark.parametrize(
    "expr, result",
    [
        (lambda: Spacing(1, 2, 3, 4) + (1, 1, 1, 1), (2, 3, 4, 5)),
        (lambda: Spacing(1, 2, 3, 4) + Spacing(1, 1, 1, 1), (2, 3, 4, 5)),
        (lambda: Spacing(1, 2, 3, 4) + TupleChild((0, 0, 0, Index(6))), (1, 2, 3, 10)),
        (lambda: Spacing(1, 2, 3, 4) - (4, 3, 2, 1), (-3, -1, 1, 3)),
        (lambda: Spacing() - (1, 1, 1, 1), (-1, -1, -1, -1)),
        (lambda: Spacing(MAX, 0, 0, 0) + (1, 0, 0, 0), (MIN, 0, 0, 0)),
        (lambda: Spacing(0, MIN, 0, 0) - Spacing(0, 1, 0, MIN), (0, MAX, 0, MIN)),
    ],
)
def test_add_and_subtract_side_by_side_with_wrapping(expr, result):
    assert sides(expr()) == result


class Reflecting:
    def __radd__(self, other):
        return "radd"

    def __rsub__(self, other):
        return "rsub"


@pytest.mark.parametrize(
    "operand",
    [[1, 1, 1, 1], (1, 1), (1, 1, 1), (1, 1, 1, 1, 1), (1, 1, 1, "x"), (1, 1, 1, 2**31), Region(1, 1, 1, 1),
     Offset(1, 1), 1, None, Reflecting()],
)
@pytest.mark.parametrize("op", [operator.add, operator.sub])
def test_add_and_subtract_refuse_other_operands_at_once(op, operand):
    raises(TypeError, "Expected tuple of (int, int, int, int)", op, Spacing(1, 2, 3, 4), operand)


# --- derived values -----------------------------------------------------------------------


def test_derived_values():
    s = Spacing(1, 2, 3, 4)
    assert (s.width, s.height) == (6, 4)
    assert (s.max_width, s.max_height) == (4, 3)
    assert s.totals == (6, 4)
    assert s.top_left == (4, 1)
    assert s.bottom_right == (2, 3)
    assert s._as_tuple() == (1, 2, 3, 4)
    for value in (s.totals, s.top_left, s.bottom_right, s._as_tuple()):
        assert type(value) is tuple


@pytest.mark.parametrize(
    "fields, width, height, max_width, max_height",
    [
        ((0, MAX, 0, 1), MIN, 0, MAX, 0),
        ((MIN, 0, -1, 0), 0, MAX, 0, -1),
        ((-5, -2, -3, -8), -10, -8, -2, -3),
    ],
)
def test_sums_wrap_and_maxima_are_signed(fields, width, height, max_width, max_height):
    s = Spacing(*fields)
    assert (s.width, s.height, s.max_width, s.max_height) == (width, height, max_width, max_height)
    assert s.totals == (width, height)


@pytest.mark.parametrize(
    "a, b, result",
    [
        ((1, 5, -2, 0), (3, 1, -7, -1), (3, 5, -2, 0)),
        ((0, 0, 0, 0), (MIN, MIN, MIN, MIN), (0, 0, 0, 0)),
        ((MIN, 1, MAX, -1), (0, 0, 0, 0), (0, 1, MAX, 0)),
    ],
)
def test_grow_maximum(a, b, result):
    assert sides(Spacing(*a).grow_maximum(Spacing(*b))) == result
    assert sides(Spacing(*a).grow_maximum(other=Spacing(*b))) == result


@pytest.mark.parametrize("other", [(1, 1, 1, 1), [1, 1, 1, 1], Region(1, 1, 1, 1), 1])
def test_grow_maximum_accepts_only_a_spacing(other):
    name = type(other).__qualname__
    raises(TypeError, f"argument 'other': '{name}' object cannot be cast as 'Spacing'", Spacing().grow_maximum, other)


# --- class methods ------------------------------------------------------------------------


@pytest.mark.parametrize(
    "make, result",
    [
        (lambda: Spacing.all(2), (2, 2, 2, 2)),
        (lambda: Spacing.vertical(2), (2, 0, 2, 0)),
        (lambda: Spacing.horizontal(2), (0, 2, 0, 2)),
        (lambda: Spacing.all(amount=-3), (-3, -3, -3, -3)),
        (lambda: Spacing.vertical(MIN), (MIN, 0, MIN, 0)),
        (lambda: Spacing.horizontal(Index(MAX)), (0, MAX, 0, MAX)),
        (lambda: Spacing(9, 9, 9, 9).all(1), (1, 1, 1, 1)),  # the receiver is ignored
    ],
)
def test_amount_class_methods(make, result):
    assert sides(make()) == result


@pytest.mark.parametrize("method", [Spacing.all, Spacing.vertical, Spacing.horizontal])
def test_amount_class_methods_name_their_argument(method):
    with pytest.raises(TypeError) as info:
        method("2")
    assert str(info.value).startswith("argument 'amount': ")
    raises(OverflowError, "out of range integral type conversion attempted", method, 2**31)


def endless():
    n = 0
    while True:
        n += 1
        yield n


@pytest.mark.parametrize(
    "pad, result",
    [
        (3, (3, 3, 3, 3)),
        (True, (1, 1, 1, 1)),
        (Index(-2), (-2, -2, -2, -2)),
        ((3,), (3, 3, 3, 3)),
        ([3], (3, 3, 3, 3)),
        ((1, 2), (1, 2, 1, 2)),
        ([1, 2], (1, 2, 1, 2)),
        (TupleChild((1, 2)), (1, 2, 1, 2)),
        ((1, 2, 3, 4), (1, 2, 3, 4)),
        ([1, 2, 3, 4], (1, 2, 3, 4)),
        ((Index(1), 2, 3, True), (1, 2, 3, 1)),
        (range(5, 7), (5, 6, 5, 6)),
        (Offset(1, 2), (1, 2, 1, 2)),
        (Size(1, 2), (1, 2, 1, 2)),
        (Region(1, 2, 3, 4), (1, 2, 3, 4)),
        (Spacing(1, 2, 3, 4), (1, 2, 3, 4)),
        ((MIN, MAX), (MIN, MAX, MIN, MAX)),
    ],
)
def test_unpack(pad, result):
    assert sides(Spacing.unpack(pad)) == result


def test_unpack_accepts_iterators_and_a_keyword():
    assert sides(Spacing.unpack(iter([1, 2]))) == (1, 2, 1, 2)
    assert sides(Spacing.unpack(n for n in (1, 2, 3, 4))) == (1, 2, 3, 4)
    assert sides(Spacing.unpack(pad=7)) == (7, 7, 7, 7)


class IterableWithIndex:
    """Both an int and an iterable: the int reading comes first."""

    def __index__(self):
        return 5

    def __iter__(self):
        return iter([1, 2])


class IterableWithBadIndex:
    """A failed int reading is dropped and the iterable is used instead."""

    def __index__(self):
        raise ValueError("not today")

    def __iter__(self):
        return iter([1, 2])


def test_unpack_tries_an_int_before_iterating():
    assert sides(Spacing.unpack(IterableWithIndex())) == (5, 5, 5, 5)
    assert sides(Spacing.unpack(IterableWithBadIndex())) == (1, 2, 1, 2)


SHORTHAND = "Expected integer or tuple of 1, 2, 4 integers"
TOO_MANY = "Too many values to unpack (expected max 4)"
OUT_OF_RANGE = "out of range integral type conversion attempted"


@pytest.mark.parametrize(
    "pad, error, message",
    [
        ((1, 2, 3), ValueError, SHORTHAND),
        ((), ValueError, SHORTHAND),
        ([], ValueError, SHORTHAND),
        ([1, 2, 3], ValueError, SHORTHAND),
        (iter([1, 2, 3]), ValueError, SHORTHAND),
        ((1, 2, 3, 4, 5), ValueError, TOO_MANY),
        ([1, 2, 3, 4, 5, 6], ValueError, TOO_MANY),
        (2.5, TypeError, "'float' object is not iterable"),
        (None, TypeError, "'NoneType' object is not iterable"),
        # Out of the coordinate range, so not an amount: then it is not iterable either.
        (2**40, TypeError, "'int' object is not iterable"),
        (2**31, TypeError, "'int' object is not iterable"),
        ((2**31,), OverflowError, OUT_OF_RANGE),
        ((1, 2**31), OverflowError, OUT_OF_RANGE),
        ((1, 2, 3, 2**40), OverflowError, OUT_OF_RANGE),
        ((1, 2**70), OverflowError, "Python int too large to convert to C long"),
        ((1, "x"), TypeError, "'str' object cannot be interpreted as an integer"),
        ("12", TypeError, "'str' object cannot be interpreted as an integer"),
        # The fifth item is converted before the count is checked.
        ((1, 2, 3, 4, "x"), TypeError, "'str' object cannot be interpreted as an integer"),
        ((1, 2, 3, "x", 5), TypeError, "'str' object cannot be interpreted as an integer"),
    ],
)
def test_unpack_errors(pad, error, message):
    raises(error, message, Spacing.unpack, pad)


def test_unpack_stops_after_the_fifth_item():
    items = endless()
    raises(ValueError, TOO_MANY, Spacing.unpack, items)
    assert next(items) == 6


def test_unpack_reports_errors_of_the_iteration():
    def broken():
        yield 1
        raise KeyError("broken")

    with pytest.raises(KeyError):
        Spacing.unpack(broken())


def test_unpack_requires_pad():
    raises(TypeError, "Spacing.unpack() missing 1 required positional argument: 'pad'", Spacing.unpack)
