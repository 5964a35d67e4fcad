import operator
import os
import subprocess
import sys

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


# --- value, repr, css, hash ---------------------------------------------------------------


@pytest.mark.parametrize(
    "spacing, fields",
    [
        (Spacing(), (0, 0, 0, 0)),
        (Spacing(1), (1, 0, 0, 0)),
        (Spacing(1, 2), (1, 2, 0, 0)),  # no shorthand expansion
        (Spacing(1, 2, 3), (1, 2, 3, 0)),
        (Spacing(left=4, top=1), (1, 0, 0, 4)),
        (Spacing(MAX, MIN, -1, 0), (MAX, MIN, -1, 0)),
    ],
)
def test_constructor_fills_sides_in_order(spacing, fields):
    assert sides(spacing) == fields


@pytest.mark.parametrize(
    "fields, text",
    [
        ((0, 0, 0, 0), "Spacing(top=0, right=0, bottom=0, left=0)"),
        ((1, 2, 3, -4), "Spacing(top=1, right=2, bottom=3, left=-4)"),
        ((MAX, MIN, 0, 10), "Spacing(top=2147483647, right=-2147483648, bottom=0, left=10)"),
    ],
)
def test_repr(fields, text):
    assert repr(Spacing(*fields)) == text
    assert str(Spacing(*fields)) == text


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


@pytest.mark.parametrize("fields", [(0, 0, 0, 0), (1, 2, 3, 4), (4, 3, 2, 1), (MAX, MIN, -1, 0)])
def test_equal_spacings_hash_alike(fields):
    assert hash(Spacing(*fields)) == hash(Spacing(*fields))


def test_hash_is_siphash13_of_the_sides_in_every_process():
    # With PYTHONHASHSEED=0 CPython hashes bytes with SipHash-1-3 under a zero key, which gives
    # an independent reference computed in another process.
    if sys.hash_info.algorithm != "siphash13":
        pytest.skip("the interpreter does not hash bytes with SipHash-1-3")
    cases = [(0, 0, 0, 0), (1, 2, 3, 4), (4, 3, 2, 1), (1, 2, 3, -4), (MAX, MIN, -1, 0)]
    code = f"import struct\nfor c in {cases!r}: print(hash(struct.pack('<4i', *c)))"
    env = dict(os.environ, PYTHONHASHSEED="0")
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    assert [hash(Spacing(*c)) for c in cases] == [int(line) for line in out.stdout.split()]


# --- comparison ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "other, equal",
    [
        (Spacing(1, 2, 3, 4), True),
        (Spacing(1, 2, 3, 5), False),
        (Spacing(4, 3, 2, 1), False),
        ((1, 2, 3, 4), False),
        ([1, 2, 3, 4], False),
        (Region(1, 2, 3, 4), False),
        (None, False),
        ("1 2 3 4", False),
    ],
)
def test_equality_only_with_spacings(other, equal):
    assert (Spacing(1, 2, 3, 4) == other) is equal
    assert (other == Spacing(1, 2, 3, 4)) is equal
    assert (Spacing(1, 2, 3, 4) != other) is (not equal)


def test_equality_with_a_foreign_object_is_left_to_it():
    assert Spacing.__eq__(Spacing(), (0, 0, 0, 0)) is NotImplemented


class AlwaysEqual:
    def __eq__(self, other):
        return True

    def __ne__(self, other):
        return "ne was called"


class Unanswerable:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


class EqualsUnanswerable:
    def __eq__(self, other):
        return Unanswerable()


class EqualsRaises:
    def __eq__(self, other):
        raise KeyError("no equality")


def test_not_equal_negates_the_full_equality():
    # `==` falls through to the other operand's reflected __eq__; `!=` negates that answer
    # instead of asking the other operand's __ne__.
    assert (Spacing() == AlwaysEqual()) is True
    assert (Spacing() != AlwaysEqual()) is False


@pytest.mark.parametrize("other, error", [(EqualsUnanswerable(), ZeroDivisionError), (EqualsRaises(), KeyError)])
def test_not_equal_propagates_errors_of_equality_and_truth(other, error):
    with pytest.raises(error):
        Spacing() != other


@pytest.mark.parametrize("op", ["lt", "le", "gt", "ge"])
def test_ordering_is_not_supported(op):
    assert getattr(Spacing(), f"__{op}__")(Spacing(1)) is NotImplemented
    with pytest.raises(TypeError):
        getattr(operator, op)(Spacing(), Spacing(1))


# --- truth and sequence protocol ----------------------------------------------------------


@pytest.mark.parametrize(
    "fields, truth",
    [((0, 0, 0, 0), False), ((1, 0, 0, 0), True), ((0, 0, 0, 1), True), ((0, -1, 0, 0), True), ((0, 0, MIN, 0), True)],
)
def test_truth(fields, truth):
    assert bool(Spacing(*fields)) is truth


@pytest.mark.parametrize("index, value", [(0, 1), (1, 2), (2, 3), (3, 4), (-1, 4), (-4, 1), (Index(2), 3)])
def test_indexing(index, value):
    assert Spacing(1, 2, 3, 4)[index] == value


@pytest.mark.parametrize("index", [4, -5, 2**40])
def test_index_out_of_range(index):
    raises(IndexError, "index out of range", lambda: Spacing(1, 2, 3, 4)[index])


def test_index_that_is_not_an_integer_names_the_parameter():
    with pytest.raises(TypeError) as info:
        Spacing()[1.0]
    assert str(info.value).startswith("argument 'index': ")


def test_length_iteration_and_membership_by_iteration():
    s = Spacing(1, 2, 3, 4)
    assert len(s) == 4
    assert list(s) == [1, 2, 3, 4]
    t, r, b, l = s
    assert (t, r, b, l) == (1, 2, 3, 4)
    assert 3 in s
    assert 5 not in s
    assert "a" not in s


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


@pytest.mark.parametrize("expr", [lambda: (1, 1, 1, 1) + Spacing(), lambda: (1, 1, 1, 1) - Spacing(), lambda: 1 + Spacing()])
def test_spacing_is_never_the_right_operand(expr):
    with pytest.raises(TypeError):
        expr()


def test_reflected_slots_answer_not_implemented():
    assert Spacing.__radd__(Spacing(), (1, 1, 1, 1)) is NotImplemented
    assert Spacing.__rsub__(Spacing(), (1, 1, 1, 1)) is NotImplemented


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


# --- every result is a new object ---------------------------------------------------------

IDENTITY_CASES = [
    ("+ zero", lambda s, arg: s + arg, (0, 0, 0, 0)),
    ("+ Spacing zero", lambda s, arg: s + arg, Spacing()),
    ("+ itself", lambda s, arg: s + s, None),
    ("- zero", lambda s, arg: s - arg, Spacing()),
    ("grow_maximum smaller", lambda s, arg: s.grow_maximum(arg), Spacing()),
    ("grow_maximum larger", lambda s, arg: s.grow_maximum(arg), Spacing(9, 9, 9, 9)),
    ("grow_maximum itself", lambda s, arg: s.grow_maximum(s), None),
    ("unpack a spacing", lambda s, arg: Spacing.unpack(s), None),
    ("as_tuple", lambda s, arg: s._as_tuple(), None),
]


@pytest.mark.parametrize("label, op, arg", IDENTITY_CASES, ids=[c[0] for c in IDENTITY_CASES])
def test_no_operation_returns_its_receiver_or_argument(label, op, arg):
    s = Spacing(1, 2, 3, 4)
    result = op(s, arg)
    assert result is not s
    assert result is not arg
