"""Offset: value, protocol, arithmetic and methods."""
import math

import pytest

import hostile as h
from kestrum_speedups import Offset, Size, Spacing

MAX = 2147483647
MIN = -2147483648
NAN = float("nan")
INF = float("inf")


def fields(o):
    assert type(o) is Offset
    return (o.x, o.y)


def test_derived_properties():
    assert fields(Offset(-3, 4).clamped) == (0, 4)
    assert fields(Offset(3, -4).clamped) == (3, 0)
    assert Offset(-3, 4).transpose == (4, -3)
    assert type(Offset(-3, 4).transpose) is tuple
    assert Offset(0, 0).is_origin is True
    assert Offset(0, 1).is_origin is False


@pytest.mark.parametrize("left, right, total, difference", [
    ((1, 2), Offset(3, 4), (4, 6), (-2, -2)),
    ((1, 2), (3, 4), (4, 6), (-2, -2)),
    ((MAX, 0), (1, 0), (MIN, 0), (MAX - 1, 0)),
    ((MIN, MIN), (-1, MIN), (MAX, 0), (MIN + 1, 0)),
])
def test_add_and_subtract_wrap(left, right, total, difference):
    assert fields(Offset(*left) + right) == total
    assert fields(Offset(*left) - right) == difference


@pytest.mark.parametrize("operand", [[3, 4], (3,), (3, 4, 5), (1.0, 2), (2**31, 0), "ab", None,
                                     Size(1, 2), iter([1, 2])])
def test_add_and_subtract_refuse(operand):
    for op in (Offset.__add__, Offset.__sub__):
        with pytest.raises(TypeError) as err:
            op(Offset(1, 2), operand)
        assert str(err.value) == "Expected Offset or tuple of (int, int)"


def test_negation_wraps():
    assert fields(-Offset(-2147483648, 5)) == (MIN, -5)
    assert fields(-Offset(MAX, 0)) == (-MAX, 0)


class PairWithFailingFloat(tuple):
    def __float__(self):
        raise ValueError("not a number")


@pytest.mark.parametrize("factor, product", [
    (2, (6, -8)),
    (True, (3, -4)),
    (MAX, (3 * MAX, -4 * MAX)),
    (0.5, (1, -2)),
    (-0.5, (-2, 2)),
    (NAN, (0, 0)),
    (INF, (MAX, MIN)),
    (-INF, (MIN, MAX)),
    (1e300, (MAX, MIN)),
    (2**40, (MAX, MIN)),
    (h.Index(2**40), (MAX, MIN)),   # too wide for the int attempt: the float one saturates
    # -1 is a value like any other, not a failure marker, on every conversion path
    (-1, (-3, 4)),
    (h.Index(-1), (-3, 4)),
    (-1.0, (-3, 4)),
    (h.Float(-1.0), (-3, 4)),
    ((-1, -1), (-3, 4)),
    ((-1, 0.5), (-3, -2)),
    ((-1.0, h.Float(-1.0)), (-3, 4)),
    ((2, 3), (6, -12)),
    ((0.5, 0.25), (1, -1)),
    ((2, 0.5), (6, -2)),
    (Size(2, 3), (6, -12)),
    # the float attempt's ValueError is dropped, and the pair attempt gives the product
    (PairWithFailingFloat((2, 3)), (6, -12)),
])
def test_multiply_tries_its_forms_in_order(factor, product):
    expected = tuple((v + 2**31) % 2**32 - 2**31 for v in product)
    assert fields(Offset(3, -4) * factor) == expected


def test_multiply_examples():
    assert fields(Offset(3, -3) * 0.5) == (1, -2)
    assert fields(Offset(1, -1) * 2**40) == (MAX, MIN)
    assert fields(Offset(MAX, MIN) * -1) == (-MAX, MIN)


@pytest.mark.parametrize("factor", ["x", None, [2, 3], (1, 2, 3), Offset(1, 1), Spacing(),
                                    ("1", 2), 2**1100])
def test_multiply_refuses(factor):
    with pytest.raises(TypeError) as err:
        Offset(3, 4) * factor
    assert str(err.value) == "Can't multiply by this type"


@pytest.mark.parametrize("start, end, factor, result", [
    ((0, 0), (10, 20), 0.5, (5, 10)),
    ((0, 0), (-1, 3), 0.5, (-1, 1)),
    ((3, 4), (10, 20), 0, (3, 4)),
    ((3, 4), (10, 20), 1, (10, 20)),
    ((0, 0), (10, 20), 2, (20, 40)),
    ((0, 0), (10, 20), NAN, (0, 0)),
    ((MIN, MIN), (MAX, MAX), 1.0, (MAX, MAX)),
    ((0, 0), (MAX, MIN), 3.0, (MAX, MIN)),
    ((2, 2), (4, 4), -1, (0, 0)),
    ((2, 2), (4, 4), -1.0, (0, 0)),
    ((2, 2), (4, 4), h.Float(-1.0), (0, 0)),
    ((2, 2), (4, 4), h.Index(-1), (0, 0)),
])
def test_blend(start, end, factor, result):
    assert fields(Offset(*start).blend(Offset(*end), factor)) == result


def test_blend_argument_errors():
    with pytest.raises(TypeError) as err:
        Offset(0, 0).blend((10, 10), 0.5)
    assert str(err.value) == "argument 'destination': 'tuple' object cannot be cast as 'Offset'"
    with pytest.raises(TypeError, match="^argument 'factor': "):
        Offset(0, 0).blend(Offset(10, 10), "x")


@pytest.mark.parametrize("start, end, distance", [
    ((0, 0), (3, 4), 5.0),
    ((1, 1), (1, 1), 0.0),
    ((0, 0), (1, 1), math.sqrt(2)),
    ((MIN, 0), (MAX, 0), 1.0),
    ((0, 0), (MIN, MIN), math.sqrt(2.0 * 2**62)),
])
def test_get_distance_to(start, end, distance):
    result = Offset(*start).get_distance_to(Offset(*end))
    assert type(result) is float and result == distance


@pytest.mark.parametrize("point, width, height, result", [
    ((5, -3), 3, 3, (2, 0)),
    ((1, 1), 10, 10, (1, 1)),
    ((5, 5), 0, 0, (0, 0)),
    ((-5, -5), 0, 0, (-1, -1)),
    ((-5, 3), -3, 10, (-4, 3)),
    ((7, 7), 1, 1, (0, 0)),
    ((-7, MAX), MIN, MIN, (0, MAX)),
])
def test_clamp(point, width, height, result):
    assert fields(Offset(*point).clamp(width, height)) == result


def test_clamp_argument_errors():
    with pytest.raises(TypeError, match="^argument 'height': 'str' object cannot be interpreted"):
        Offset().clamp(1, "2")
    with pytest.raises(OverflowError, match="^out of range integral type conversion attempted$"):
        Offset().clamp(2**31, 1)
