"""How Region's members bind and convert their arguments, and which errors name them. Their
names, order and signatures are in tests/catalogue.py, checked by tests/test_catalogue.py; that
every parameter binds by keyword is test_frame.py's test, over every class."""

import pytest

from kestrum_speedups import Offset, Region, Size, Spacing

R = Region(0, 0, 10, 10)
NOT_INT = "object cannot be interpreted as an integer"
OUT_OF_RANGE = "out of range integral type conversion attempted"


@pytest.mark.parametrize("call, message", [
    (lambda: Region.get_scroll_to_visible(R, R, True),
     "Region.get_scroll_to_visible() takes 2 positional arguments but 3 were given"),
    (lambda: Region.get_scroll_to_visible(R, R, bottom=True),
     "Region.get_scroll_to_visible() got an unexpected keyword argument 'bottom'"),
    (lambda: Region.from_corners(1, 2),
     "Region.from_corners() missing 2 required positional arguments: 'x2' and 'y2'"),
    (lambda: R.constrain("none"),
     "Region.constrain() missing 3 required positional arguments: 'constrain_y', 'margin', and "
     "'container'"),
    (lambda: R.inflect(1, 1, None, 1),
     "Region.inflect() takes from 0 to 3 positional arguments but 4 were given"),
    (lambda: R.translate_inside(),
     "Region.translate_inside() missing 1 required positional argument: 'container'"),
    (lambda: R.translate_inside(R, True, True, True),
     "Region.translate_inside() takes from 1 to 3 positional arguments but 4 were given"),
    (lambda: R.grow((0, 0, 0, 0), margin=(0, 0, 0, 0)),
     "Region.grow() got multiple values for argument 'margin'"),
    (lambda: R.split(1), "Region.split() missing 1 required positional argument: 'cut_y'"),
    (lambda: Region.from_union(), "Region.from_union() missing 1 required positional argument: 'regions'"),
])
def test_binding_follows_each_signature(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


# Each row: the call, the exception type, and its message exactly. A TypeError of a conversion
# names the parameter; unpacking, the module's own messages and other exception types do not.
ERRORS = [
    # the constructor
    (lambda: Region("a"), TypeError, f"argument 'x': 'str' {NOT_INT}"),
    (lambda: Region(0, 0, 0, 1.5), TypeError, f"argument 'height': 'float' {NOT_INT}"),
    (lambda: Region(0, 0, 2**31), OverflowError, OUT_OF_RANGE),
    # class methods
    (lambda: Region.from_union(5), TypeError, "'int' object is not iterable"),
    (lambda: Region.from_union([1]), TypeError, "'int' object cannot be cast as 'Region'"),
    (lambda: Region.from_corners(0, 0, "a", 0), TypeError, f"argument 'x2': 'str' {NOT_INT}"),
    (lambda: Region.from_corners(0, None, "a", 0), TypeError, f"argument 'y1': 'NoneType' {NOT_INT}"),
    (lambda: Region.from_corners(0, 0, 0, -(2**31) - 1), OverflowError, OUT_OF_RANGE),
    (lambda: Region.from_offset(5, (1, 2)), TypeError, "'int' object is not iterable"),
    (lambda: Region.from_offset((1, 2), ["a", 2]), TypeError, f"'str' {NOT_INT}"),
    (lambda: Region.from_offset((1, 2), (1, 2, 3)), ValueError, "Too many values to unpack (expected 2)"),
    (lambda: Region.get_scroll_to_visible((0, 0, 1, 1), R), TypeError,
     "argument 'window_region': 'tuple' object cannot be cast as 'Region'"),
    (lambda: Region.get_scroll_to_visible(R, Spacing()), TypeError,
     "argument 'region': 'Spacing' object cannot be cast as 'Region'"),
    (lambda: Region.get_scroll_to_visible(R, R, top=1), TypeError,
     "argument 'top': 'int' object cannot be cast as 'bool'"),
    (lambda: Region.get_scroll_to_visible(R, R, top=None), TypeError,
     "argument 'top': 'NoneType' object cannot be cast as 'bool'"),
    # queries
    (lambda: R.get_spacing_between((0, 0, 1, 1)), TypeError,
     "argument 'region': 'tuple' object cannot be cast as 'Region'"),
    (lambda: R.overlaps(None), TypeError, "argument 'other': 'NoneType' object cannot be cast as 'Region'"),
    (lambda: R.contains_region(Offset()), TypeError,
     "argument 'other': 'Offset' object cannot be cast as 'Region'"),
    (lambda: R.contains("a", "b"), TypeError, f"argument 'x': 'str' {NOT_INT}"),
    (lambda: R.contains(0, "b"), TypeError, f"argument 'y': 'str' {NOT_INT}"),
    (lambda: R.contains(0, 2**31), OverflowError, OUT_OF_RANGE),
    (lambda: R.contains(2**70, 0), OverflowError, "Python int too large to convert to C long"),
    (lambda: R.contains_point([1, 2]), TypeError, "Expected tuple of (int, int)"),
    # resizing
    (lambda: R.clip("a", 1), TypeError, f"argument 'width': 'str' {NOT_INT}"),
    (lambda: R.clip(1, 1.5), TypeError, f"argument 'height': 'float' {NOT_INT}"),
    (lambda: R.clip(1, 2**31), OverflowError, OUT_OF_RANGE),
    (lambda: R.grow((1, 2, 3)), ValueError, "Not enough values to unpack (expected 4, got 3)"),
    (lambda: R.grow([1, 2, 3, 4, 5]), ValueError, "Too many values to unpack (expected 4)"),
    (lambda: R.grow(5), TypeError, "'int' object is not iterable"),
    (lambda: R.shrink((1, 2, 3, "a")), TypeError, f"'str' {NOT_INT}"),
    (lambda: R._grow([1, 2, 3, 4]), TypeError, "argument 'margin': 'list' object cannot be cast as 'tuple'"),
    (lambda: R._grow(Spacing(1, 2, 3, 4)), TypeError,
     "argument 'margin': 'Spacing' object cannot be cast as 'tuple'"),
    (lambda: R._grow((1, 2, 3)), ValueError, "expected tuple of length 4, but got tuple of length 3"),
    (lambda: R._shrink((1, 2, 3, "a")), TypeError, f"argument 'margin': 'str' {NOT_INT}"),
    (lambda: R._shrink((1, 2, 3, 2**31)), OverflowError, OUT_OF_RANGE),
    (lambda: R.expand(Size(1, 2)), TypeError, "argument 'size': 'Size' object cannot be cast as 'tuple'"),
    (lambda: R.expand([1, 2]), TypeError, "argument 'size': 'list' object cannot be cast as 'tuple'"),
    (lambda: R.expand((1, 2, 3)), ValueError, "expected tuple of length 2, but got tuple of length 3"),
    (lambda: R.crop_size("ab"), TypeError, f"'str' {NOT_INT}"),
    (lambda: R.crop_size((1, 2, 3)), ValueError, "Too many values to unpack (expected 2)"),
    (lambda: R._crop_size(Size(1, 2)), TypeError, "argument 'size': 'Size' object cannot be cast as 'tuple'"),
    (lambda: R._crop_size((1, "a")), TypeError, f"argument 'size': 'str' {NOT_INT}"),
    # splitting and combining
    (lambda: R.intersection((0, 0, 1, 1)), TypeError,
     "argument 'region': 'tuple' object cannot be cast as 'Region'"),
    (lambda: R.union([0, 0, 1, 1]), TypeError, "argument 'region': 'list' object cannot be cast as 'Region'"),
    (lambda: R.split("a", "b"), TypeError, f"argument 'cut_x': 'str' {NOT_INT}"),
    (lambda: R.split(1, "b"), TypeError, f"argument 'cut_y': 'str' {NOT_INT}"),
    (lambda: R.split_vertical(None), TypeError, f"argument 'cut': 'NoneType' {NOT_INT}"),
    (lambda: R.split_horizontal(1.0), TypeError, f"argument 'cut': 'float' {NOT_INT}"),
    (lambda: R.split_horizontal(2**31), OverflowError, OUT_OF_RANGE),
    # placement
    (lambda: R.at_offset(5), TypeError, "'int' object is not iterable"),
    (lambda: R.translate([1, 2, 3]), ValueError, "Too many values to unpack (expected 2)"),
    (lambda: R.translate_inside((0, 0, 1, 1)), TypeError,
     "argument 'container': 'tuple' object cannot be cast as 'Region'"),
    (lambda: R.translate_inside(R, 1), TypeError, "argument 'x_axis': 'int' object cannot be cast as 'bool'"),
    (lambda: R.translate_inside(R, y_axis=None), TypeError,
     "argument 'y_axis': 'NoneType' object cannot be cast as 'bool'"),
    (lambda: R.inflect(None), TypeError, f"argument 'x_axis': 'NoneType' {NOT_INT}"),
    (lambda: R.inflect(1, "a"), TypeError, f"argument 'y_axis': 'str' {NOT_INT}"),
    (lambda: R.inflect(2**31), OverflowError, OUT_OF_RANGE),
    (lambda: R.inflect(margin=(1, 1, 1, 1)), TypeError,
     "argument 'margin': 'tuple' object cannot be cast as 'Spacing'"),
    (lambda: R.constrain(1, 2, 3, 4), TypeError, "argument 'constrain_x': 'int' object cannot be cast as 'str'"),
    (lambda: R.constrain("none", b"none", Spacing(), R), TypeError,
     "argument 'constrain_y': 'bytes' object cannot be cast as 'str'"),
    (lambda: R.constrain("none", "none", (0, 0, 0, 0), R), TypeError,
     "argument 'margin': 'tuple' object cannot be cast as 'Spacing'"),
    (lambda: R.constrain("none", "none", Spacing(), Size()), TypeError,
     "argument 'container': 'Size' object cannot be cast as 'Region'"),
]


@pytest.mark.parametrize("call, error, message", ERRORS)
def test_argument_errors(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert type(caught.value) is error
    assert str(caught.value) == message


def test_an_encoding_error_passes_unnamed():
    with pytest.raises(UnicodeEncodeError) as caught:
        R.constrain("none", "\ud800", Spacing(), R)
    assert "argument" not in str(caught.value)


class TypeErrorSubclass(TypeError):
    pass


class RaisingIndex:
    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error


def test_only_an_exact_type_error_is_reworded():
    with pytest.raises(TypeErrorSubclass, match="^own$"):
        R.clip(RaisingIndex(TypeErrorSubclass("own")), 1)
    with pytest.raises(TypeError, match="^argument 'height': own$"):
        R.clip(1, RaisingIndex(TypeError("own")))
    with pytest.raises(ValueError, match="^own$"):
        R.contains(RaisingIndex(ValueError("own")), 0)
