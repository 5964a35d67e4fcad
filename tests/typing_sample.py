"""Everyday use of kestrum_speedups, checked by mypy --strict against the shipped stubs.

tests/test_typing.py expects exactly one type error here, on the line marked PLANTED, and runs
the file as a script too, so every assert_type below is also a call that works at runtime.
"""

from decimal import Decimal
from fractions import Fraction
from typing import assert_type

from kestrum_speedups import Offset, Region, Size, Spacing

screen = Size(80, 24).region
assert_type(screen, Region)

header, body = screen.split_horizontal(1)
assert_type(header, Region)
left, right, bottom_left, bottom_right = body.split(20, -1)
assert_type(bottom_right, Region)

panel = body.shrink(Spacing(1, 2, 1, 2)).grow((0, 1, 0, 1))._shrink((1, 1, 1, 1))
assert_type(panel.center, tuple[float, float])
assert_type(panel.corners, tuple[int, int, int, int])
assert_type(panel.line_range, range)
assert_type(panel.contains_point(Offset(3, 4)), bool)
assert_type((5, 5) in panel, bool)
assert_type(panel.get_spacing_between(header), Spacing)

# The classes unpack and iterate like tuples.
x, y = Offset(3, 4)
assert_type(x, int)
top, right_side, bottom, left_side = Spacing.unpack((1, 2))
assert_type(list(Region(1, 2, 3, 4)), list[int])
assert_type(3 in Spacing.all(3), bool)
assert_type(Offset(1, 2)[-1], int)

# Pairs are accepted wherever an iterable of two ints is unpacked.
assert_type(Region.from_offset(Offset(1, 2), [3, 4]), Region)
assert_type(panel.translate(Size(1, 1)).at_offset((0, 0)), Region)
assert_type(Region(0, 0, 1, 1) + Offset(1, 1) - (1, 1), Region)

assert_type(Offset(1, 2) + (3, 4), Offset)
assert_type(Offset(1, 2) * 0.5, Offset)
assert_type(Offset(1, 2) * Size(2, 3), Offset)
assert_type(-Offset(1, 2), Offset)

# Factors take anything with __float__ or __index__, coordinates anything with __index__.
class Column:
    def __index__(self) -> int:
        return 3


assert_type(Offset(4, 6) * Fraction(1, 2), Offset)
assert Offset(4, 6) * Decimal("0.5") == (2, 3)
assert Offset(4, 6) * (Fraction(1, 2), Decimal(2)) == (2, 12)
assert Offset(4, 6) * Column() == (12, 18)
assert_type(Offset(0, 0).blend(Offset(9, 9), Fraction(1, 3)), Offset)
assert Region(Column(), 0, Column(), 1).split_vertical(Column())[1] == Region(6, 0, 0, 1)
assert_type(Offset(1, 2).transpose, tuple[int, int])
assert_type(Offset().get_distance_to(Offset(3, 4)), float)
assert_type(Size(3, 4) + Size(1, 1), Size)
assert_type(Spacing(1, 1, 1, 1) + (1, 2, 3, 4), Spacing)
assert_type(Size(3, 4)._as_tuple(), tuple[int, int])

window = Region(0, 0, 80, 25)
scroll = Region.get_scroll_to_visible(window, Region(0, 30, 10, 1), top=True)
assert_type(scroll, Offset)
tooltip = Region(70, 20, 20, 3).constrain("inflect", "inflect", Spacing.all(1), window)
assert_type(tooltip.inflect(margin=None), Region)
assert_type(Region.from_union([header, body]), Region)

# Equality with tuples type-checks for every class; the values decide the answer.
assert Offset(1, 2) == (1, 2) and Region(1, 2, 3, 4) != (1, 2, 3, 4)
assert len({Offset(1, 2), Offset(1, 2)}) == 1

try:
    panel.translate_inside(window, 1)  # PLANTED: x_axis must be a bool
except TypeError:
    pass
else:
    raise AssertionError("an int x_axis was accepted")
