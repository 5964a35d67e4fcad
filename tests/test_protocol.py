"""The protocol the four classes share, once, as tables over the classes: repr, length, indexing,
iteration, truth, equality, ordering, hashing, reflected operators, immutability and fresh
results. Where a class has a rule of its own (truth, which operands compare equal, the text of
an index error) the table says so per class. The hash's agreement with CPython's SipHash is
checked in tests/test_hash.py."""

import operator

import pytest

import hostile as h

import catalogue
from kestrum_speedups import Offset, Region, Size, Spacing

MAX = 2**31 - 1
MIN = -(2**31)
CLASSES = [Offset, Size, Region, Spacing]


class TupleChild(tuple):
    pass


def failing_iterator():
    yield 1
    raise KeyError("broken")


class BrokenIter:
    def __init__(self, error=RuntimeError):
        self.error = error

    def __iter__(self):
        raise self.error("boom")


def fields(value):
    return type(value).__name__, tuple(value)


# --- repr ----------------------------------------------------------------------------------------

REPRS = [
    (Offset(), "Offset(x=0, y=0)"),
    (Offset(3), "Offset(x=3, y=0)"),
    (Offset(y=-2), "Offset(x=0, y=-2)"),
    (Offset(-3, 10), "Offset(x=-3, y=10)"),
    (Offset(MAX, MIN), "Offset(x=2147483647, y=-2147483648)"),
    (Offset(True, False), "Offset(x=1, y=0)"),
    (Size(), "Size(width=0, height=0)"),
    (Size(3, -4), "Size(width=3, height=-4)"),
    (Size(height=7), "Size(width=0, height=7)"),
    (Size(MAX, MIN), "Size(width=2147483647, height=-2147483648)"),
    (Region(), "Region(x=0, y=0, width=0, height=0)"),
    (Region(-1, 2, 30, 0), "Region(x=-1, y=2, width=30, height=0)"),
    (Region(height=4, x=1), "Region(x=1, y=0, width=0, height=4)"),
    (Region(MAX, MIN, -1, True), "Region(x=2147483647, y=-2147483648, width=-1, height=1)"),
    (Spacing(), "Spacing(top=0, right=0, bottom=0, left=0)"),
    (Spacing(1, 2), "Spacing(top=1, right=2, bottom=0, left=0)"),  # no shorthand expansion
    (Spacing(1, 2, 3, -4), "Spacing(top=1, right=2, bottom=3, left=-4)"),
    (Spacing(left=4, top=1), "Spacing(top=1, right=0, bottom=0, left=4)"),
    (Spacing(MAX, MIN, 0, 10), "Spacing(top=2147483647, right=-2147483648, bottom=0, left=10)"),
]


@pytest.mark.parametrize("value, text", REPRS, ids=[t for _, t in REPRS])
def test_repr_and_str_name_every_field(value, text):
    assert repr(value) == text
    assert str(value) == text


# --- length, indexing, iteration -----------------------------------------------------------------

SAMPLES = [Offset(5, 6), Size(3, 4), Region(1, 2, 3, 4), Spacing(1, 2, 3, 4)]
INDEX_ERROR = {Offset: "Offset index is out of range", Size: "index out of range",
               Region: "index out of range", Spacing: "index out of range"}


@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_length_iteration_and_unpacking(value):
    numbers = [getattr(value, f) for f in catalogue.FIELDS[type(value).__name__]]
    assert len(value) == len(numbers)
    assert list(value) == numbers
    assert (*value,) == tuple(numbers)
    assert [*type(value)(*[-n for n in numbers])] == [-n for n in numbers]


@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_indexing_from_either_end_and_by_any_index(value):
    numbers = list(value)
    n = len(numbers)
    assert [value[i] for i in range(-n, n)] == numbers + numbers
    assert value[True] == numbers[1] and value[False] == numbers[0]
    assert value[h.Index(n - 1)] == numbers[-1]
    assert value[h.Index(-n)] == numbers[0]


@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_index_errors(value):
    n = len(value)
    for index in (n, -n - 1, MAX, 2**40, -(2**40), 2**63 - 1, -(2**63)):
        with pytest.raises(IndexError) as caught:
            value[index]
        assert str(caught.value) == INDEX_ERROR[type(value)]
    for key, name in (("a", "str"), (1.0, "float"), (slice(0, 2), "slice"), (None, "NoneType")):
        with pytest.raises(TypeError) as caught:
            value[key]
        assert str(caught.value) == (
            f"argument 'index': '{name}' object cannot be interpreted as an integer")
    with pytest.raises(OverflowError):
        value[2**70]


@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_reversed_needs_a_sequence(value):
    with pytest.raises(TypeError, match=f"^builtins.{type(value).__name__} is not a sequence$"):
        reversed(value)


# Offset and Spacing have no `in` of their own: it iterates. Size and Region answer whether a
# point (or a region) lies inside, tested with their queries.
@pytest.mark.parametrize("value", [Offset(5, 6), Spacing(1, 2, 3, 4)], ids=fields)
def test_membership_by_iteration(value):
    assert "__contains__" not in vars(type(value))
    assert all(n in value for n in value)
    assert 7 not in value and "a" not in value


# --- truth ---------------------------------------------------------------------------------------

# Offset and Spacing: any non-zero field. Size: a non-zero area. Region: an area above zero.
# Areas are products wrapped to 32 bits.
TRUTH = [
    (Offset(), False), (Offset(0, -1), True), (Offset(1, 0), True), (Offset(MIN, 0), True),
    (Size(0, 0), False), (Size(0, 5), False), (Size(5, 0), False), (Size(1, 1), True),
    (Size(3, 4), True), (Size(-3, 4), True), (Size(-3, -4), True),
    (Size(65536, 65536), False),  # the area wraps to 0
    (Size(MAX, 2), True), (Size(65536, 32768), True),  # areas that wrap negative
    (Region(3, 4, 10, 10), True), (Region(3, 4, 1, 1), True), (Region(3, 4, 0, 5), False),
    (Region(3, 4, 5, 0), False), (Region(3, 4, -3, 2), False),
    (Region(3, 4, -2, -3), True),  # the product is positive
    (Region(3, 4, 65536, 65536), False),  # wraps to 0
    (Region(3, 4, 65536, 32768), False),  # wraps to -2**31
    (Region(3, 4, 46341, 46341), False),  # wraps to a negative value
    (Region(3, 4, 65537, 65537), True),  # wraps to 131073
    (Spacing(), False), (Spacing(1, 0, 0, 0), True), (Spacing(0, 0, 0, 1), True),
    (Spacing(0, -1, 0, 0), True), (Spacing(0, 0, MIN, 0), True), (Spacing(-1, 0, 0, 0), True),
    (Spacing(0, 0, 0, -1), True),
]


@pytest.mark.parametrize("value, truth", TRUTH, ids=[repr(v) for v, _ in TRUTH])
def test_truth(value, truth):
    assert bool(value) is truth


# --- equality --------------------------------------------------------------------------------

# Offset and Size are equal to anything that unpacks to the same two ints, each other included;
# anything else, or an Exception while unpacking, is simply not equal.
EQUAL_PAIRS = [
    (lambda: (1, 2), True),
    (lambda: [1, 2], True),
    (lambda: Offset(1, 2), True),
    (lambda: Size(1, 2), True),
    (lambda: TupleChild((1, 2)), True),
    (lambda: (h.Index(1), h.Index(2)), True),
    (lambda: (True, 2), True),
    (lambda: range(1, 3), True),
    (lambda: iter([1, 2]), True),
    (lambda: (n for n in (1, 2)), True),
    (lambda: (2, 1), False),
    (lambda: (1, 2, 3), False),
    (lambda: iter([1, 2, 3]), False),
    (lambda: [1], False),
    (lambda: iter([1]), False),
    (lambda: Region(1, 2, 0, 0), False),
    (lambda: Region(1, 2, 3, 4), False),
    (lambda: "ab", False),
    (lambda: "12", False),
    (lambda: 5, False),
    (lambda: None, False),
    (lambda: 1.5, False),
    (lambda: (1.0, 2.0), False),
    (lambda: [1, "x"], False),
    (lambda: (1, 2**31), False),
    (lambda: (1, 2**40), False),
    (lambda: (1, 2**70), False),
    (lambda: (h.RaisingIndex(), 2), False),
    (failing_iterator, False),
    (BrokenIter, False),
]


@pytest.mark.parametrize("cls", [Offset, Size])
@pytest.mark.parametrize("make, equal", EQUAL_PAIRS)
def test_pair_equality_unpacks_the_other_operand(cls, make, equal):
    assert (cls(1, 2) == make()) is equal
    assert (cls(1, 2) != make()) is (not equal)


@pytest.mark.parametrize("cls", [Offset, Size])
def test_pair_equality_from_the_other_side(cls):
    for other in ((1, 2), [1, 2], Offset(1, 2), Size(1, 2)):
        assert (other == cls(1, 2)) is True
        assert (other != cls(1, 2)) is False


@pytest.mark.parametrize("cls", [Offset, Size])
@pytest.mark.parametrize("error", [KeyboardInterrupt, SystemExit])
def test_pair_equality_lets_an_interrupt_through(cls, error):
    with pytest.raises(error):
        cls(1, 2) == BrokenIter(error)


# Region and Spacing are equal only to an instance of their own class with the same fields; to
# anything else their __eq__ answers NotImplemented, which leaves it to the other operand.
@pytest.mark.parametrize("cls", [Region, Spacing])
def test_own_class_equality_compares_every_field(cls):
    value = cls(1, 2, 3, 4)
    assert value == cls(1, 2, 3, 4) and not value != cls(1, 2, 3, 4)
    for i in range(4):
        other = cls(*[9 if j == i else n for j, n in enumerate((1, 2, 3, 4))])
        assert value != other and not value == other
    assert value != cls(4, 3, 2, 1)


@pytest.mark.parametrize("cls", [Region, Spacing])
@pytest.mark.parametrize("other", [(1, 2, 3, 4), [1, 2, 3, 4], TupleChild((1, 2, 3, 4)), None,
                                   "x", "1 2 3 4", Offset(1, 2), Size(1, 2)])
def test_own_class_equality_leaves_other_operands_to_them(cls, other):
    value = cls(1, 2, 3, 4)
    assert value.__eq__(other) is NotImplemented
    assert (value == other) is False and (other == value) is False
    assert (value != other) is True


def test_regions_and_spacings_with_the_same_numbers_differ():
    assert Region(1, 2, 3, 4) != Spacing(1, 2, 3, 4)
    assert Spacing(1, 2, 3, 4) != Region(1, 2, 3, 4)


class AlwaysEqual:
    def __eq__(self, other):
        return True

    def __ne__(self, other):
        return "ne was called"


class Untruthy:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


class EqualsUntruthy:
    def __eq__(self, other):
        return Untruthy()


class EqualsRaises:
    def __eq__(self, other):
        raise KeyError("no equality")


@pytest.mark.parametrize("cls", [Region, Spacing])
def test_own_class_not_equal_negates_the_full_equality(cls):
    # `==` falls through to the other operand's reflected __eq__; `!=` negates that answer
    # instead of asking the other operand's __ne__, and its errors pass through.
    assert (cls() == AlwaysEqual()) is True
    assert (cls() != AlwaysEqual()) is False
    with pytest.raises(KeyError):
        cls() != EqualsRaises()
    with pytest.raises(ZeroDivisionError):
        cls() != EqualsUntruthy()


@pytest.mark.parametrize("value", SAMPLES, ids=fields)
@pytest.mark.parametrize("op", ["lt", "le", "gt", "ge"])
def test_ordering_is_not_supported(value, op):
    assert getattr(value, f"__{op}__")(value) is NotImplemented
    with pytest.raises(TypeError, match="not supported between instances"):
        getattr(operator, op)(value, value)


# --- hashing -------------------------------------------------------------------------------------

PAIRS = [(0, 0), (1, 2), (2, 1), (-1, -1), (MAX, MIN), (65536, 65536)]
QUADS = [(0, 0, 0, 0), (1, 2, 3, 4), (4, 3, 2, 1), (1, 2, 4, 3), (-1, MAX, MIN, 5),
         (7, -7, 0, 65536), (MAX, MIN, -1, 0)]


@pytest.mark.parametrize("classes, records", [((Offset, Size), PAIRS), ((Region, Spacing), QUADS)],
                         ids=["pairs", "quads"])
def test_hash_follows_the_numbers_alone(classes, records):
    # Equal values hash alike, and so do the two classes of one width with the same numbers.
    for numbers in records:
        assert len({hash(cls(*numbers)) for cls in classes * 2}) == 1
    assert len({hash(classes[0](*numbers)) for numbers in records}) == len(records)


@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_hash_is_not_the_tuple_hash_so_keys_stay_apart(value):
    assert hash(value) != hash(tuple(value))
    table = {value: "value"}
    assert table[type(value)(*value)] == "value"
    assert tuple(value) not in table


# --- operators -----------------------------------------------------------------------------------

# No class is ever the right operand: its reflected slots answer NotImplemented, so a tuple on
# the left concatenates (and refuses) and a number on the left fails.
@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_no_reflected_operations(value):
    other = tuple(value)
    reflected = ["__radd__", "__rsub__"] + (["__rmul__"] if type(value) is Offset else [])
    for name in reflected:
        assert getattr(value, name)(other) is NotImplemented
    with pytest.raises(TypeError, match="can only concatenate tuple"):
        other + value
    for expression in (lambda: other - value, lambda: 1 + value, lambda: 5 - value,
                       lambda: 2 * value, lambda: 1.5 * value, lambda: [1, 2] + value):
        with pytest.raises(TypeError):
            expression()


# --- immutability and fresh results ----------------------------------------------------------

@pytest.mark.parametrize("value", SAMPLES, ids=fields)
def test_no_attribute_can_be_set_or_deleted(value):
    for name in catalogue.properties(type(value).__name__) + ("extra",):
        with pytest.raises(AttributeError):
            setattr(value, name, 0)
        with pytest.raises(AttributeError):
            delattr(value, name)


# Every operation makes a new object, even when it equals the receiver or an argument.
FRESH = [
    (Offset(1, 2), Offset(), lambda o, a: o + a),
    (Offset(1, 2), (0, 0), lambda o, a: o - a),
    (Offset(1, 2), 1, lambda o, a: o * a),
    (Offset(1, 2), (1, 1), lambda o, a: o * a),
    (Offset(1, 2), 1.0, lambda o, a: o * a),
    (Offset(1, 2), None, lambda o, a: -(-o)),
    (Offset(1, 2), None, lambda o, a: o.clamped),
    (Offset(1, 2), None, lambda o, a: o.blend(o, 0.0)),
    (Offset(1, 2), 10, lambda o, a: o.clamp(a, a)),
    (Size(3, 4), (0, 0), lambda s, a: s + a),
    (Size(3, 4), None, lambda s, a: s + s),
    (Size(3, 4), Size(), lambda s, a: s + a),
    (Size(3, 4), Size(), lambda s, a: s - a),
    (Size(3, 4), 3, lambda s, a: s.with_width(a)),
    (Size(3, 4), 4, lambda s, a: s.with_height(a)),
    (Size(3, 4), Offset(1, 1), lambda s, a: s.clamp_offset(a)),
    (Size(3, 4), None, lambda s, a: s.region),
    (Size(3, 4), None, lambda s, a: s._as_tuple()),
    *[(Region(0, 0, 3, 5), None, lambda r, a, name=name: getattr(r, name))
      for name in ("offset", "size", "top_right", "bottom_left", "bottom_right",
                   "bottom_right_inclusive", "reset_offset", "center", "corners")],
    (Spacing(1, 2, 3, 4), (0, 0, 0, 0), lambda s, a: s + a),
    (Spacing(1, 2, 3, 4), Spacing(), lambda s, a: s + a),
    (Spacing(1, 2, 3, 4), None, lambda s, a: s + s),
    (Spacing(1, 2, 3, 4), Spacing(), lambda s, a: s - a),
    (Spacing(1, 2, 3, 4), Spacing(), lambda s, a: s.grow_maximum(a)),
    (Spacing(1, 2, 3, 4), Spacing(9, 9, 9, 9), lambda s, a: s.grow_maximum(a)),
    (Spacing(1, 2, 3, 4), None, lambda s, a: s.grow_maximum(s)),
    (Spacing(1, 2, 3, 4), None, lambda s, a: Spacing.unpack(s)),
    (Spacing(1, 2, 3, 4), None, lambda s, a: s._as_tuple()),
]


@pytest.mark.parametrize("receiver, argument, op", FRESH)
def test_results_are_new_objects(receiver, argument, op):
    first, second = op(receiver, argument), op(receiver, argument)
    assert first is not receiver and first is not argument
    assert first is not second
