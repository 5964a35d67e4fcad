"""Immutable integer screen geometry: Offset, Size, Region and Spacing.

Every field is a signed 32-bit coordinate; arithmetic wraps modulo `2**32`.
"""

from collections.abc import Iterable, Iterator
from typing import SupportsFloat, SupportsIndex, TypeAlias, final

__all__ = ["Offset", "Size", "Region", "Spacing"]

# Anything CPython turns into an int through `__index__` (int, bool, numpy integers).
_Int: TypeAlias = SupportsIndex
# Anything CPython turns into a float through `__float__` or `__index__` (int, float, Fraction,
# Decimal, numpy scalars).
_Float: TypeAlias = SupportsFloat | SupportsIndex
# Arguments that are iterated: a tuple, a list, an Offset, a Size, ... of the right length.
_Ints: TypeAlias = Iterable[SupportsIndex]
# Arguments that must be real tuples of the given length.
_IntPair: TypeAlias = tuple[SupportsIndex, SupportsIndex]
_IntQuad: TypeAlias = tuple[SupportsIndex, SupportsIndex, SupportsIndex, SupportsIndex]

# The classes have no __iter__ attribute: CPython iterates them through __getitem__ until
# IndexError. Type checkers only accept that for objects that declare __iter__, so it is
# declared here to let `x, y = offset`, `list(region)` and `v in spacing` type-check.

@final
class Offset:
    """A point or a displacement: column `x` (grows to the right) and line `y` (grows
    downwards).

    Equal to anything that unpacks to the same two ints: a tuple, a list, a Size. `+`, `-`
    and `*` wrap modulo `2**32`; the Offset must be the left operand.

    >>> Offset(3, 4)
    Offset(x=3, y=4)
    >>> Offset(3, 4) == (3, 4), Offset(3, 4) + (1, 1)
    (True, Offset(x=4, y=5))
    """

    def __new__(cls, x: _Int = 0, y: _Int = 0) -> Offset:
        """An Offset; each coordinate must fit in 32 bits (else OverflowError).

        >>> Offset(), Offset(3), Offset(y=4)
        (Offset(x=0, y=0), Offset(x=3, y=0), Offset(x=0, y=4))
        >>> Offset(2**31, 0)
        Traceback (most recent call last):
          ...
        OverflowError: out of range integral type conversion attempted
        """
    @property
    def x(self) -> int:
        """The column.

        >>> Offset(3, 4).x
        3
        """
    @property
    def y(self) -> int:
        """The line.

        >>> Offset(3, -4).y                  # negative: above the origin
        -4
        """
    @property
    def is_origin(self) -> bool:
        """Whether both coordinates are 0.

        >>> Offset(0, 0).is_origin, Offset().is_origin, Offset(0, 1).is_origin
        (True, True, False)
        """
    @property
    def clamped(self) -> Offset:
        """This offset with negative coordinates raised to 0.

        >>> Offset(-3, 4).clamped, Offset(3, 4).clamped
        (Offset(x=0, y=4), Offset(x=3, y=4))
        """
    @property
    def transpose(self) -> tuple[int, int]:
        """The plain tuple (y, x), not an Offset.

        >>> Offset(3, 4).transpose
        (4, 3)
        """
    def blend(self, destination: Offset, factor: _Float) -> Offset:
        """The point `factor` of the way to `destination` (0 is here, 1 is there, 2 twice as
        far), floored and saturated to 32 bits. `destination` must be an Offset, not a tuple.

        >>> Offset(0, 0).blend(Offset(10, 20), 0.5)
        Offset(x=5, y=10)
        >>> Offset(0, 0).blend(Offset(10, 20), 2), Offset(0, 0).blend(Offset(3, 3), 0.5)
        (Offset(x=20, y=40), Offset(x=1, y=1))
        >>> Offset(0, 0).blend((10, 20), 0.5)
        Traceback (most recent call last):
          ...
        TypeError: argument 'destination': 'tuple' object cannot be cast as 'Offset'
        """
    def get_distance_to(self, other: Offset) -> float:
        """The Euclidean distance to `other` (an Offset); the differences wrap to 32 bits.

        >>> Offset(0, 0).get_distance_to(Offset(3, 4))
        5.0
        >>> Offset(-2**31, 0).get_distance_to(Offset(2**31 - 1, 0))   # the difference wraps to -1
        1.0
        """
    def clamp(self, width: _Int, height: _Int) -> Offset:
        """This point moved into the area from (0, 0) to (width - 1, height - 1). With a width
        or height of 0 or less, that axis's range runs from width - 1 (or height - 1) up to 0.

        >>> Offset(5, -3).clamp(3, 3)
        Offset(x=2, y=0)
        >>> Offset(1, 1).clamp(3, 3)                # inside: unchanged
        Offset(x=1, y=1)
        >>> Offset(5, -5).clamp(0, 0)               # an empty area: between -1 and 0
        Offset(x=0, y=-1)
        """
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` unpacks to the same two ints. An Exception raised while unpacking
        it (by its `__iter__`, `__next__` or `__index__`) means not equal; any other
        BaseException, such as KeyboardInterrupt or SystemExit, propagates.

        >>> Offset(1, 2) == (1, 2), Offset(1, 2) == [1, 2], Offset(1, 2) == Size(1, 2)
        (True, True, True)
        >>> Offset(1, 2) == (1, 2, 3), Offset(1, 2) == "12", Offset(1, 2) == Region(1, 2)
        (False, False, False)
        """
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`.

        >>> Offset(1, 2) != (1, 2), Offset(1, 2) != (2, 1)
        (False, True)
        """
    def __hash__(self) -> int:
        """The same in every process; an Offset and a Size with the same numbers hash alike,
        but not like the equal tuple.

        >>> hash(Offset(1, 2)) == hash(Size(1, 2)), hash(Offset(1, 2)) == hash((1, 2))
        (True, False)
        >>> len({Offset(1, 2), Offset(1, 2), Offset(2, 1)})
        2
        """
    def __bool__(self) -> bool:
        """False only at the origin.

        >>> bool(Offset(0, 0)), bool(Offset(0, 1)), bool(Offset(-1, 0))
        (False, True, True)
        """
    def __len__(self) -> int:
        """Always 2.

        >>> len(Offset(3, 4))
        2
        """
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """`x` at 0 (or -2), `y` at 1 (or -1); no slices.

        >>> Offset(3, 4)[0], Offset(3, 4)[-1]
        (3, 4)
        >>> Offset(3, 4)[2]
        Traceback (most recent call last):
          ...
        IndexError: Offset index is out of range
        """
    def __iter__(self) -> Iterator[int]:
        """`x`, then `y`.

        >>> x, y = Offset(3, 4)
        >>> x, y, list(Offset(3, 4))
        (3, 4, [3, 4])
        """
    def __add__(self, other: Offset | _IntPair, /) -> Offset:
        """The sum with an Offset or a real tuple of two ints (a list is refused); wraps.

        >>> Offset(1, 2) + Offset(3, 4), Offset(1, 2) + (3, 4)
        (Offset(x=4, y=6), Offset(x=4, y=6))
        >>> Offset(2**31 - 1, 0) + (1, 0)           # wraps
        Offset(x=-2147483648, y=0)
        >>> Offset(1, 2) + [3, 4]
        Traceback (most recent call last):
          ...
        TypeError: Expected Offset or tuple of (int, int)
        """
    def __sub__(self, other: Offset | _IntPair, /) -> Offset:
        """The difference with an Offset or a real tuple of two ints; wraps.

        >>> Offset(5, 5) - Offset(1, 2), Offset(5, 5) - (6, 6)
        (Offset(x=4, y=3), Offset(x=-1, y=-1))
        >>> Offset(-2**31, 0) - (1, 0)              # wraps
        Offset(x=2147483647, y=0)
        """
    def __mul__(self, other: _Float | tuple[_Float, _Float] | Size, /) -> Offset:
        """Both coordinates times a number, each times its own item of a pair, or times a
        Size's width and height. Integer factors wrap; float factors are floored and
        saturated to 32 bits.

        >>> Offset(3, 4) * 2, Offset(3, 4) * (2, 3), Offset(3, 4) * Size(2, 3)
        (Offset(x=6, y=8), Offset(x=6, y=12), Offset(x=6, y=12))
        >>> Offset(3, -3) * 0.5                     # floored
        Offset(x=1, y=-2)
        >>> Offset(1, 1) * 1e20, Offset(2**30, 0) * 4   # a float saturates, an int wraps
        (Offset(x=2147483647, y=2147483647), Offset(x=0, y=0))
        """
    def __neg__(self) -> Offset:
        """Both coordinates negated; wraps (`-(-2**31)` stays `-2**31`).

        >>> -Offset(1, -2)
        Offset(x=-1, y=2)
        >>> -Offset(-2**31, 0)                      # wraps onto itself
        Offset(x=-2147483648, y=0)
        """

@final
class Size:
    """A width and a height in cells. Nothing is enforced: zero and negative values are kept.

    Equal to anything that unpacks to the same two ints; false when the wrapped area is 0.

    >>> Size(80, 24)
    Size(width=80, height=24)
    >>> Size(80, 24).area, Size(80, 24) == (80, 24), Size(-5, 3)
    (1920, True, Size(width=-5, height=3))
    """

    def __new__(cls, width: _Int = 0, height: _Int = 0) -> Size:
        """A Size; each value must fit in 32 bits (else OverflowError).

        >>> Size(), Size(80), Size(height=24)
        (Size(width=0, height=0), Size(width=80, height=0), Size(width=0, height=24))
        >>> Size(-2**31 - 1, 0)
        Traceback (most recent call last):
          ...
        OverflowError: out of range integral type conversion attempted
        """
    @property
    def width(self) -> int:
        """The number of columns.

        >>> Size(80, 24).width
        80
        """
    @property
    def height(self) -> int:
        """The number of lines.

        >>> Size(80, 24).height
        24
        """
    @property
    def area(self) -> int:
        """width * height, wrapped to 32 bits (65536 x 65536 gives 0).

        >>> Size(80, 24).area, Size(-5, 3).area, Size(65536, 65536).area
        (1920, -15, 0)
        """
    @property
    def region(self) -> Region:
        """The Region of this size at (0, 0).

        >>> Size(80, 24).region
        Region(x=0, y=0, width=80, height=24)
        """
    @property
    def line_range(self) -> range:
        """range(0, height): the line numbers, empty when the height is 0 or negative.

        >>> Size(80, 3).line_range, list(Size(80, 3).line_range)
        (range(0, 3), [0, 1, 2])
        >>> list(Size(80, -3).line_range)
        []
        """
    def _as_tuple(self) -> tuple[int, int]:
        """The plain tuple (width, height).

        >>> Size(80, 24)._as_tuple()
        (80, 24)
        """
    def with_width(self, width: _Int) -> Size:
        """This size with another width.

        >>> Size(80, 24).with_width(40), Size(80, 24).with_width(-1)
        (Size(width=40, height=24), Size(width=-1, height=24))
        """
    def with_height(self, height: _Int) -> Size:
        """This size with another height.

        >>> Size(80, 24).with_height(1)
        Size(width=80, height=1)
        """
    def contains(self, x: _Int, y: _Int) -> bool:
        """Whether 0 <= x < width and 0 <= y < height.

        >>> size = Size(10, 5)
        >>> size.contains(0, 0), size.contains(9, 4), size.contains(10, 4), size.contains(-1, 0)
        (True, True, False, False)
        """
    def contains_point(self, point: _IntPair | Offset) -> bool:
        """`contains` for a tuple of two ints or an Offset; anything else gives False, never
        an error.

        >>> Size(10, 5).contains_point((9, 4)), Size(10, 5).contains_point(Offset(10, 0))
        (True, False)
        >>> Size(10, 5).contains_point([9, 4]), Size(10, 5).contains_point("9, 4")
        (False, False)
        """
    def clamp_offset(self, offset: Offset) -> Offset:
        """`offset` (an Offset, not a tuple) moved into the area from (0, 0) to
        (width - 1, height - 1).

        >>> Size(10, 5).clamp_offset(Offset(12, -3)), Size(10, 5).clamp_offset(Offset(3, 3))
        (Offset(x=9, y=0), Offset(x=3, y=3))
        >>> Size(10, 5).clamp_offset((12, -3))
        Traceback (most recent call last):
          ...
        TypeError: argument 'offset': 'tuple' object cannot be cast as 'Offset'
        """
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` unpacks to the same two ints. An Exception raised while unpacking
        it (by its `__iter__`, `__next__` or `__index__`) means not equal; any other
        BaseException, such as KeyboardInterrupt or SystemExit, propagates.

        >>> Size(1, 2) == (1, 2), Size(1, 2) == Offset(1, 2), Size(1, 2) == Region(0, 0, 1, 2)
        (True, True, False)
        """
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`.

        >>> Size(1, 2) != [1, 2], Size(1, 2) != Size(2, 1)
        (False, True)
        """
    def __hash__(self) -> int:
        """The same in every process; a Size and an Offset with the same numbers hash alike,
        but not like the equal tuple.

        >>> hash(Size(1, 2)) == hash(Offset(1, 2)), hash(Size(1, 2)) == hash((1, 2))
        (True, False)
        """
    def __bool__(self) -> bool:
        """Whether the wrapped width * height is not 0.

        >>> bool(Size(80, 24)), bool(Size(0, 24)), bool(Size(-5, 3)), bool(Size(65536, 65536))
        (True, False, True, False)
        """
    def __len__(self) -> int:
        """Always 2.

        >>> len(Size(80, 24))
        2
        """
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """`width` at 0 (or -2), `height` at 1 (or -1); no slices.

        >>> Size(80, 24)[0], Size(80, 24)[-1]
        (80, 24)
        >>> Size(80, 24)[-3]
        Traceback (most recent call last):
          ...
        IndexError: index out of range
        """
    def __iter__(self) -> Iterator[int]:
        """`width`, then `height`.

        >>> width, height = Size(80, 24)
        >>> width, height, tuple(Size(80, 24))
        (80, 24, (80, 24))
        """
    def __contains__(self, point: _IntPair, /) -> bool:
        """`(x, y) in size`: `contains` for a real tuple of two ints; anything else raises
        TypeError.

        >>> (3, 4) in Size(10, 5), (10, 4) in Size(10, 5)
        (True, False)
        >>> Offset(3, 4) in Size(10, 5)
        Traceback (most recent call last):
          ...
        TypeError: Dimensions.__contains__ requires an iterable of two integers
        """
    def __add__(self, other: Size | _IntPair, /) -> Size:
        """The sum with a Size or a real tuple of two ints (an Offset or a list is refused);
        wraps.

        >>> Size(10, 5) + (1, 1), Size(10, 5) + Size(10, 5)
        (Size(width=11, height=6), Size(width=20, height=10))
        >>> Size(10, 5) + Offset(1, 1)
        Traceback (most recent call last):
          ...
        TypeError: Expected tuple of (int, int) or Size
        """
    def __sub__(self, other: Size | _IntPair, /) -> Size:
        """The difference with a Size or a real tuple of two ints; wraps and may be
        negative.

        >>> Size(10, 5) - (1, 1), Size(10, 5) - Size(10, 10)
        (Size(width=9, height=4), Size(width=0, height=-5))
        """

@final
class Region:
    """A rectangle of cells: top-left corner (x, y), width and height.

    The right and bottom edges are exclusive: the columns are x to right - 1. Nothing is
    enforced (negative sizes are kept) and every edge wraps modulo `2**32`. Equal only to
    another Region, never to a tuple; true when the wrapped area is greater than 0.

    `_grow`, `_shrink` and `_crop_size` are public despite their names: stricter twins of
    `grow`, `shrink` and `crop_size` that take only a real tuple.

    >>> Region(0, 0, 80, 24)
    Region(x=0, y=0, width=80, height=24)
    >>> Region(0, 0, 80, 24).right, Region(0, 0, 80, 24) == (0, 0, 80, 24)
    (80, False)
    """

    def __new__(cls, x: _Int = 0, y: _Int = 0, width: _Int = 0, height: _Int = 0) -> Region:
        """A Region; each value must fit in 32 bits (else OverflowError).

        >>> Region(), Region(width=10, height=5)
        (Region(x=0, y=0, width=0, height=0), Region(x=0, y=0, width=10, height=5))
        >>> Region(0, 0, -5, 3)                     # kept as it is
        Region(x=0, y=0, width=-5, height=3)
        """
    @property
    def x(self) -> int:
        """The left column.

        >>> Region(5, 6, 10, 3).x
        5
        """
    @property
    def y(self) -> int:
        """The top line.

        >>> Region(5, 6, 10, 3).y
        6
        """
    @property
    def width(self) -> int:
        """The number of columns.

        >>> Region(5, 6, 10, 3).width, Region(5, 6, -10, 3).width
        (10, -10)
        """
    @property
    def height(self) -> int:
        """The number of lines.

        >>> Region(5, 6, 10, 3).height
        3
        """
    @property
    def column_span(self) -> tuple[int, int]:
        """(x, right).

        >>> Region(5, 6, 10, 3).column_span
        (5, 15)
        """
    @property
    def line_span(self) -> tuple[int, int]:
        """(y, bottom).

        >>> Region(5, 6, 10, 3).line_span
        (6, 9)
        """
    @property
    def right(self) -> int:
        """x + width: the first column past the region (exclusive).

        >>> Region(5, 6, 10, 3).right, Region(5, 6, -10, 3).right
        (15, -5)
        >>> Region(2**31 - 1, 0, 10, 1).right       # wraps
        -2147483639
        """
    @property
    def bottom(self) -> int:
        """y + height: the first line below the region (exclusive).

        >>> Region(5, 6, 10, 3).bottom, Region(5, 6, 10, 0).bottom
        (9, 6)
        """
    @property
    def area(self) -> int:
        """width * height, wrapped to 32 bits.

        >>> Region(0, 0, 80, 24).area, Region(0, 0, -5, 3).area, Region(0, 0, 65536, 65536).area
        (1920, -15, 0)
        """
    @property
    def offset(self) -> Offset:
        """The top-left corner, Offset(x, y).

        >>> Region(5, 6, 10, 3).offset
        Offset(x=5, y=6)
        """
    @property
    def center(self) -> tuple[float, float]:
        """(x + width / 2, y + height / 2) as floats.

        >>> Region(0, 0, 5, 4).center, Region(10, 10, 0, 0).center
        ((2.5, 2.0), (10.0, 10.0))
        """
    @property
    def bottom_left(self) -> Offset:
        """Offset(x, bottom): on the exclusive bottom edge.

        >>> Region(5, 6, 10, 3).bottom_left
        Offset(x=5, y=9)
        """
    @property
    def top_right(self) -> Offset:
        """Offset(right, y): on the exclusive right edge.

        >>> Region(5, 6, 10, 3).top_right
        Offset(x=15, y=6)
        """
    @property
    def bottom_right(self) -> Offset:
        """Offset(right, bottom): the exclusive corner.

        >>> Region(5, 6, 10, 3).bottom_right
        Offset(x=15, y=9)
        """
    @property
    def bottom_right_inclusive(self) -> Offset:
        """Offset(right - 1, bottom - 1): the last cell.

        >>> Region(5, 6, 10, 3).bottom_right_inclusive
        Offset(x=14, y=8)
        >>> Region(5, 6, 0, 0).bottom_right_inclusive   # an empty region has no last cell
        Offset(x=4, y=5)
        """
    @property
    def size(self) -> Size:
        """Size(width, height).

        >>> Region(5, 6, 10, 3).size
        Size(width=10, height=3)
        """
    @property
    def corners(self) -> tuple[int, int, int, int]:
        """(x, y, right, bottom).

        >>> Region(5, 6, 10, 3).corners
        (5, 6, 15, 9)
        """
    @property
    def column_range(self) -> range:
        """range(x, right): the columns.

        >>> Region(5, 6, 3, 2).column_range, list(Region(5, 6, 3, 2).column_range)
        (range(5, 8), [5, 6, 7])
        >>> list(Region(5, 6, -3, 2).column_range)
        []
        """
    @property
    def line_range(self) -> range:
        """range(y, bottom): the lines.

        >>> Region(5, 6, 3, 2).line_range, list(Region(5, 6, 3, 0).line_range)
        (range(6, 8), [])
        """
    @property
    def reset_offset(self) -> Region:
        """This region moved to (0, 0).

        >>> Region(5, 6, 10, 3).reset_offset
        Region(x=0, y=0, width=10, height=3)
        """
    @classmethod
    def from_union(cls, regions: Iterable[Region]) -> Region:
        """The smallest region holding all `regions` (at least one; empty ones count too).
        Every item must be a Region.

        >>> Region.from_union([Region(5, 5, 2, 2), Region(0, 0, 1, 1)])
        Region(x=0, y=0, width=7, height=7)
        >>> Region.from_union([Region(0, 0, 1, 1), Region(10, 10, 0, 0)])   # the empty one counts
        Region(x=0, y=0, width=10, height=10)
        >>> Region.from_union([])
        Traceback (most recent call last):
          ...
        ValueError: At least one region expected
        """
    @classmethod
    def from_corners(cls, x1: _Int, y1: _Int, x2: _Int, y2: _Int) -> Region:
        """The region from (x1, y1) to the exclusive corner (x2, y2). The corners are not
        reordered: x2 < x1 gives a negative width.

        >>> Region.from_corners(1, 2, 4, 7)
        Region(x=1, y=2, width=3, height=5)
        >>> Region.from_corners(4, 7, 1, 2)         # not reordered
        Region(x=4, y=7, width=-3, height=-5)
        """
    @classmethod
    def from_offset(cls, offset: _Ints, size: _Ints) -> Region:
        """The region of `size` (width, height) at `offset` (x, y); each may be any iterable
        of two ints (an Offset, a Size, a list).

        >>> Region.from_offset(Offset(1, 2), Size(3, 4)), Region.from_offset([1, 2], (3, 4))
        (Region(x=1, y=2, width=3, height=4), Region(x=1, y=2, width=3, height=4))
        >>> Region.from_offset((1, 2, 3), (3, 4))
        Traceback (most recent call last):
          ...
        ValueError: Too many values to unpack (expected 2)
        """
    @classmethod
    def get_scroll_to_visible(
        cls, window_region: Region, region: Region, *, top: bool = False
    ) -> Offset:
        """How far `window_region` must move so that `region` becomes visible in it: (0, 0)
        when it already is, otherwise per axis the smaller of the moves that line up the
        near edges or the far edges (the region cut to the window's size).

        With `top` (a real bool, keyword only) the region's top line is always brought to
        the window's top line.

        >>> window = Region(0, 0, 80, 25)
        >>> Region.get_scroll_to_visible(window, Region(0, 30, 10, 1))    # below: down by 6
        Offset(x=0, y=6)
        >>> Region.get_scroll_to_visible(window, Region(0, -3, 10, 1))    # above: up by 3
        Offset(x=0, y=-3)
        >>> Region.get_scroll_to_visible(window, Region(5, 5, 10, 3))     # visible: no move
        Offset(x=0, y=0)
        >>> Region.get_scroll_to_visible(window, Region(5, 5, 10, 3), top=True)
        Offset(x=0, y=5)
        """
    def get_spacing_between(self, region: Region) -> Spacing:
        """The distances from this region's edges in to `region`'s edges, as a Spacing;
        negative where `region` sticks out.

        >>> Region(0, 0, 80, 24).get_spacing_between(Region(10, 2, 60, 20))
        Spacing(top=2, right=10, bottom=2, left=10)
        >>> Region(0, 0, 10, 10).get_spacing_between(Region(-2, 0, 10, 10))   # sticks out left
        Spacing(top=0, right=2, bottom=0, left=-2)
        """
    def at_offset(self, offset: _Ints) -> Region:
        """This region moved to `offset` (any iterable of two ints).

        >>> Region(5, 6, 10, 3).at_offset((0, 1)), Region(5, 6, 10, 3).at_offset(Offset(-2, 2))
        (Region(x=0, y=1, width=10, height=3), Region(x=-2, y=2, width=10, height=3))
        """
    def crop_size(self, size: _Ints) -> Region:
        """This region with its width and height capped at `size` (any iterable of two
        ints); the position stays.

        >>> Region(5, 6, 10, 3).crop_size((4, 10)), Region(5, 6, 10, 3).crop_size(Size(20, 2))
        (Region(x=5, y=6, width=4, height=3), Region(x=5, y=6, width=10, height=2))
        """
    def _crop_size(self, size: _IntPair) -> Region:
        """`crop_size` for a real tuple of two ints (width, height) only: the same result, but
        a Size, an Offset, a list or any other iterable is refused, and every TypeError it
        raises names the argument ("argument 'size': 'Size' object cannot be cast as 'tuple'").
        For a caller that builds the tuple itself and wants anything else reported as a mistake
        at the call rather than unpacked.

        >>> Region(5, 6, 10, 3)._crop_size((4, 10))
        Region(x=5, y=6, width=4, height=3)
        >>> Region(5, 6, 10, 3)._crop_size(Size(4, 10))
        Traceback (most recent call last):
          ...
        TypeError: argument 'size': 'Size' object cannot be cast as 'tuple'
        """
    def expand(self, size: _IntPair) -> Region:
        """This region with `size[0]` columns added left and right and `size[1]` lines above
        and below. Only a real tuple of two ints; nothing is clamped.

        >>> Region(5, 5, 10, 3).expand((1, 2))
        Region(x=4, y=3, width=12, height=7)
        >>> Region(5, 5, 10, 3).expand((-6, 0))     # not clamped: the width goes negative
        Region(x=11, y=5, width=-2, height=3)
        >>> Region(5, 5, 10, 3).expand([1, 2])
        Traceback (most recent call last):
          ...
        TypeError: argument 'size': 'list' object cannot be cast as 'tuple'
        """
    def overlaps(self, other: Region) -> bool:
        """Whether the two regions share a cell; touching edges do not. `other` must be a
        Region. The test compares edges, so with an empty region it is not symmetric: an
        empty `other` whose corner lies inside this region counts.

        >>> box = Region(0, 0, 10, 10)
        >>> box.overlaps(Region(9, 9, 5, 5)), box.overlaps(Region(10, 0, 5, 5))   # touching: no
        (True, False)
        >>> Region(0, 0, 10, 10).overlaps(Region(0, 0, 0, 0))   # an empty one at a cell inside
        True
        >>> Region(0, 0, 0, 0).overlaps(Region(0, 0, 10, 10))   # but not the other way round
        False
        """
    def contains(self, x: _Int, y: _Int) -> bool:
        """Whether the cell (x, y) is inside; the left and top edges are included, the right
        and bottom edges are not.

        >>> region = Region(5, 6, 10, 3)
        >>> region.contains(5, 6), region.contains(14, 8), region.contains(15, 8)
        (True, True, False)
        """
    def contains_point(self, point: _IntPair | Offset) -> bool:
        """`contains` for a real tuple of two ints or an Offset; anything else raises
        TypeError.

        >>> region = Region(5, 6, 10, 3)
        >>> region.contains_point((5, 6)), region.contains_point(Offset(15, 6))
        (True, False)
        >>> region.contains_point([5, 6])
        Traceback (most recent call last):
          ...
        TypeError: Expected tuple of (int, int)
        """
    def contains_region(self, other: Region) -> bool:
        """Whether `other` (a Region) lies inside this region; shared edges count as inside.

        >>> screen = Region(0, 0, 10, 10)
        >>> screen.contains_region(Region(5, 5, 5, 5)), screen.contains_region(Region(5, 5, 6, 5))
        (True, False)
        >>> screen.contains_region(screen)          # shared edges count as inside
        True
        """
    def translate(self, offset: _Ints) -> Region:
        """This region moved by `offset` (any iterable of two ints).

        >>> Region(5, 6, 10, 3).translate((1, -1)), Region(5, 6, 10, 3).translate(Offset(-5, -6))
        (Region(x=6, y=5, width=10, height=3), Region(x=0, y=0, width=10, height=3))
        """
    def clip(self, width: _Int, height: _Int) -> Region:
        """This region clipped to the area from (0, 0) to (width, height); a region outside
        collapses onto the area's border.

        >>> Region(5, 5, 10, 10).clip(8, 8)          # cut at the area's right and bottom
        Region(x=5, y=5, width=3, height=3)
        >>> Region(-2, -2, 5, 5).clip(80, 24)        # and at its left and top
        Region(x=0, y=0, width=3, height=3)
        >>> Region(90, 30, 5, 5).clip(80, 24)        # outside: empty, on the border
        Region(x=80, y=24, width=0, height=0)
        """
    def grow(self, margin: _Ints) -> Region:
        """This region with `margin` (top, right, bottom, left; a Spacing or any iterable of
        four ints) added around it. A width or height that ends up 0 or negative becomes 0;
        an all-zero margin changes nothing.

        >>> Region(10, 10, 5, 5).grow((1, 2, 3, 4))         # top, right, bottom, left
        Region(x=6, y=9, width=11, height=9)
        >>> Region(10, 10, 5, 5).grow(Spacing.all(-3))      # shrinks to nothing: 0, not negative
        Region(x=13, y=13, width=0, height=0)
        """
    def _grow(self, margin: _IntQuad) -> Region:
        """`grow` for a real tuple of four ints (top, right, bottom, left) only: the same
        result, but a Spacing, a list or any other iterable is refused, and every TypeError it
        raises names the argument ("argument 'margin': 'list' object cannot be cast as
        'tuple'"). For a caller that builds the tuple itself and wants anything else reported
        as a mistake at the call rather than unpacked.

        >>> Region(10, 10, 5, 5)._grow((1, 2, 3, 4))
        Region(x=6, y=9, width=11, height=9)
        >>> Region(10, 10, 5, 5)._grow(Spacing(1, 2, 3, 4))
        Traceback (most recent call last):
          ...
        TypeError: argument 'margin': 'Spacing' object cannot be cast as 'tuple'
        """
    def shrink(self, margin: _Ints) -> Region:
        """This region with `margin` (top, right, bottom, left; a Spacing or any iterable of
        four ints) taken off its sides. A width or height that ends up 0 or negative becomes
        0; an all-zero margin changes nothing.

        >>> Region(0, 0, 80, 24).shrink(Spacing(1, 2, 1, 2))
        Region(x=2, y=1, width=76, height=22)
        >>> Region(0, 0, 80, 24).shrink((0, 50, 0, 50))      # more than there is: width 0
        Region(x=50, y=0, width=0, height=24)
        """
    def _shrink(self, margin: _IntQuad) -> Region:
        """`shrink` for a real tuple of four ints (top, right, bottom, left) only: the same
        result, but a Spacing, a list or any other iterable is refused, and every TypeError it
        raises names the argument ("argument 'margin': ..."). For a caller that builds the
        tuple itself and wants anything else reported as a mistake at the call rather than
        unpacked.

        >>> Region(0, 0, 80, 24)._shrink((1, 2, 1, 2))
        Region(x=2, y=1, width=76, height=22)
        >>> Region(0, 0, 80, 24)._shrink([1, 2, 1, 2])
        Traceback (most recent call last):
          ...
        TypeError: argument 'margin': 'list' object cannot be cast as 'tuple'
        """
    def intersection(self, region: Region) -> Region:
        """The overlap of the two regions. Without one, an empty region on `region`'s border,
        on the side facing this one.

        >>> Region(0, 0, 10, 10).intersection(Region(5, 5, 10, 10))
        Region(x=5, y=5, width=5, height=5)
        >>> Region(0, 0, 10, 10).intersection(Region(20, 0, 5, 5))    # none: empty, on its border
        Region(x=20, y=0, width=0, height=5)
        """
    def union(self, region: Region) -> Region:
        """The smallest region holding both; an empty region still widens it.

        >>> Region(0, 0, 10, 10).union(Region(5, 5, 10, 10))
        Region(x=0, y=0, width=15, height=15)
        >>> Region(0, 0, 1, 1).union(Region(10, 10, 0, 0))       # the empty one widens it
        Region(x=0, y=0, width=10, height=10)
        """
    def split(self, cut_x: _Int, cut_y: _Int) -> tuple[Region, Region, Region, Region]:
        """The top-left, top-right, bottom-left and bottom-right pieces. A negative cut
        counts from the far edge; cuts are not clamped.

        >>> top_left, top_right, bottom_left, bottom_right = Region(0, 0, 10, 10).split(3, 4)
        >>> top_left, bottom_right
        (Region(x=0, y=0, width=3, height=4), Region(x=3, y=4, width=7, height=6))
        >>> Region(0, 0, 10, 10).split(-3, -4)[3]     # from the far edges
        Region(x=7, y=6, width=3, height=4)
        """
    def split_horizontal(self, cut: _Int) -> tuple[Region, Region]:
        """The top and bottom pieces, cut `cut` lines down (counted from the bottom if
        negative); not clamped.

        >>> Region(0, 0, 80, 24).split_horizontal(1)
        (Region(x=0, y=0, width=80, height=1), Region(x=0, y=1, width=80, height=23))
        >>> Region(0, 0, 80, 24).split_horizontal(-1)       # the last line
        (Region(x=0, y=0, width=80, height=23), Region(x=0, y=23, width=80, height=1))
        >>> Region(0, 0, 80, 24).split_horizontal(30)[1]    # past the edge: not clamped
        Region(x=0, y=30, width=80, height=-6)
        """
    def split_vertical(self, cut: _Int) -> tuple[Region, Region]:
        """The left and right pieces, cut `cut` columns in (counted from the right if
        negative); not clamped.

        >>> Region(0, 0, 80, 24).split_vertical(20)
        (Region(x=0, y=0, width=20, height=24), Region(x=20, y=0, width=60, height=24))
        >>> Region(0, 0, 80, 24).split_vertical(-20)[1]     # the last 20 columns
        Region(x=60, y=0, width=20, height=24)
        """
    def translate_inside(
        self, container: Region, x_axis: bool = True, y_axis: bool = True
    ) -> Region:
        """This region moved the least distance that puts it inside `container`, along the
        enabled axes; one larger than the container lines up with its left or top edge.
        The flags must be real bools: 1 is refused.

        >>> container = Region(0, 0, 20, 20)
        >>> Region(15, -5, 10, 10).translate_inside(container)
        Region(x=10, y=0, width=10, height=10)
        >>> Region(15, -5, 10, 10).translate_inside(container, False)   # x left alone
        Region(x=15, y=0, width=10, height=10)
        >>> Region(5, 5, 30, 5).translate_inside(container)     # too wide: at the left edge
        Region(x=0, y=5, width=30, height=5)
        """
    def inflect(
        self, x_axis: _Int = 1, y_axis: _Int = 1, margin: Spacing | None = None
    ) -> Region:
        """This region moved by `x_axis` and `y_axis` times its size plus the wider side of
        `margin`: 1 puts it just past its far edge, -1 just before its near edge, 0 leaves
        the axis alone.

        >>> Region(10, 10, 5, 3).inflect()
        Region(x=15, y=13, width=5, height=3)
        >>> Region(10, 10, 5, 3).inflect(-1, 0)
        Region(x=5, y=10, width=5, height=3)
        >>> Region(10, 10, 5, 3).inflect(1, 1, Spacing(1, 2, 1, 2))   # 2 and 1 further
        Region(x=17, y=14, width=5, height=3)
        """
    def constrain(
        self, constrain_x: str, constrain_y: str, margin: Spacing, container: Region
    ) -> Region:
        """This region placed per axis by mode, keeping `margin` around it and inside
        `container`: "none" leaves the axis alone, "inflect" flips the region to the other
        side of its position when it does not fit and then keeps it inside, and any other
        text only keeps it inside.

        >>> container = Region(0, 0, 20, 20)
        >>> Region(17, 17, 5, 5).constrain("inflect", "inflect", Spacing(1, 2, 3, 4), container)
        Region(x=8, y=9, width=5, height=5)
        >>> Region(17, 17, 5, 5).constrain("inside", "none", Spacing(), container)
        Region(x=15, y=17, width=5, height=5)
        """
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` is a Region with the same four values (a tuple never is).

        >>> Region(1, 2, 3, 4) == Region(1, 2, 3, 4), Region(1, 2, 3, 4) == (1, 2, 3, 4)
        (True, False)
        """
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`.

        >>> Region(1, 2, 3, 4) != Region(1, 2, 3, 5), Region(1, 2, 3, 4) != [1, 2, 3, 4]
        (True, True)
        """
    def __hash__(self) -> int:
        """The same in every process; a Region and a Spacing with the same numbers hash
        alike.

        >>> hash(Region(1, 2, 3, 4)) == hash(Spacing(1, 2, 3, 4))
        True
        >>> hash(Region(1, 2, 3, 4)) == hash((1, 2, 3, 4))
        False
        """
    def __bool__(self) -> bool:
        """Whether the wrapped width * height is greater than 0.

        >>> bool(Region(0, 0, 1, 1)), bool(Region(0, 0, 0, 5)), bool(Region(0, 0, -5, 3))
        (True, False, False)
        >>> bool(Region(0, 0, -1, -1))              # the area (-1) * (-1) is 1
        True
        """
    def __len__(self) -> int:
        """Always 4.

        >>> len(Region(1, 2, 3, 4))
        4
        """
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """x, y, width, height at 0 to 3 (or -4 to -1); no slices.

        >>> Region(1, 2, 3, 4)[0], Region(1, 2, 3, 4)[-1]
        (1, 4)
        >>> Region(1, 2, 3, 4)[4]
        Traceback (most recent call last):
          ...
        IndexError: index out of range
        """
    def __iter__(self) -> Iterator[int]:
        """x, y, width, height.

        >>> x, y, width, height = Region(1, 2, 3, 4)
        >>> x, y, width, height, list(Region(1, 2, 3, 4))
        (1, 2, 3, 4, [1, 2, 3, 4])
        """
    def __contains__(self, item: Region | _IntPair | Offset, /) -> bool:
        """`contains_region` for a Region, `contains` for a real tuple of two ints or an
        Offset; anything else gives False, never an error.

        >>> screen = Region(0, 0, 80, 24)
        >>> (5, 5) in screen, Offset(80, 0) in screen, Region(10, 10, 5, 5) in screen
        (True, False, True)
        >>> [5, 5] in screen, "5, 5" in screen      # anything else: False, never an error
        (False, False)
        """
    def __add__(self, other: _Ints, /) -> Region:
        """This region moved by `other` (any iterable of two ints); wraps.

        >>> Region(5, 6, 10, 3) + (1, 1), Region(5, 6, 10, 3) + Offset(-5, -6)
        (Region(x=6, y=7, width=10, height=3), Region(x=0, y=0, width=10, height=3))
        >>> Region(5, 6, 10, 3) + (1, 2, 3)
        Traceback (most recent call last):
          ...
        ValueError: Too many values to unpack (expected 2)
        """
    def __sub__(self, other: _Ints, /) -> Region:
        """This region moved back by `other` (any iterable of two ints); wraps.

        >>> Region(5, 6, 10, 3) - (5, 6), Region(-2**31, 0, 1, 1) - [1, 0]     # wraps
        (Region(x=0, y=0, width=10, height=3), Region(x=2147483647, y=0, width=1, height=1))
        """

@final
class Spacing:
    """The four sides of a margin, in CSS order: top, right, bottom, left.

    Nothing is enforced (negative sides are kept). Equal only to another Spacing, never to
    a tuple; false only when every side is 0.

    >>> Spacing(1, 2, 3, 4)
    Spacing(top=1, right=2, bottom=3, left=4)
    >>> Spacing(1, 2, 3, 4).css, Spacing(1, 2, 3, 4).totals
    ('1 2 3 4', (6, 4))
    """

    def __new__(
        cls, top: _Int = 0, right: _Int = 0, bottom: _Int = 0, left: _Int = 0
    ) -> Spacing:
        """A Spacing from its sides in order, with no shorthand: Spacing(1, 2) leaves bottom
        and left 0 (see `unpack`). Each side must fit in 32 bits.

        >>> Spacing(1), Spacing(1, 2)               # no shorthand
        (Spacing(top=1, right=0, bottom=0, left=0), Spacing(top=1, right=2, bottom=0, left=0))
        >>> Spacing(left=2), Spacing(-1, 0, 0, 0)
        (Spacing(top=0, right=0, bottom=0, left=2), Spacing(top=-1, right=0, bottom=0, left=0))
        """
    @property
    def top(self) -> int:
        """The space above.

        >>> Spacing(1, 2, 3, 4).top
        1
        """
    @property
    def right(self) -> int:
        """The space to the right.

        >>> Spacing(1, 2, 3, 4).right
        2
        """
    @property
    def bottom(self) -> int:
        """The space below.

        >>> Spacing(1, 2, 3, 4).bottom
        3
        """
    @property
    def left(self) -> int:
        """The space to the left.

        >>> Spacing(1, 2, 3, 4).left
        4
        """
    @property
    def width(self) -> int:
        """left + right.

        >>> Spacing(1, 2, 3, 4).width, Spacing(0, 2, 0, -2).width
        (6, 0)
        """
    @property
    def height(self) -> int:
        """top + bottom.

        >>> Spacing(1, 2, 3, 4).height
        4
        """
    @property
    def max_width(self) -> int:
        """The larger of left and right.

        >>> Spacing(1, 2, 3, 4).max_width, Spacing(0, -2, 0, -5).max_width
        (4, -2)
        """
    @property
    def max_height(self) -> int:
        """The larger of top and bottom.

        >>> Spacing(1, 2, 3, 4).max_height
        3
        """
    @property
    def top_left(self) -> tuple[int, int]:
        """(left, top).

        >>> Spacing(1, 2, 3, 4).top_left            # (left, top): x first
        (4, 1)
        """
    @property
    def bottom_right(self) -> tuple[int, int]:
        """(right, bottom).

        >>> Spacing(1, 2, 3, 4).bottom_right        # (right, bottom)
        (2, 3)
        """
    @property
    def totals(self) -> tuple[int, int]:
        """(width, height): (left + right, top + bottom).

        >>> Spacing(1, 2, 3, 4).totals
        (6, 4)
        """
    @property
    def css(self) -> str:
        """The shortest CSS form: "1", "1 2" or "1 2 3 4" (there is no three-value form).

        >>> Spacing(1, 1, 1, 1).css, Spacing(1, 2, 1, 2).css, Spacing(1, 2, 3, 4).css
        ('1', '1 2', '1 2 3 4')
        >>> Spacing(1, 2, 3, 2).css                 # no three-value form
        '1 2 3 2'
        """
    def _as_tuple(self) -> tuple[int, int, int, int]:
        """The plain tuple (top, right, bottom, left).

        >>> Spacing(1, 2, 3, 4)._as_tuple()
        (1, 2, 3, 4)
        """
    @classmethod
    def unpack(cls, pad: _Int | _Ints) -> Spacing:
        """A Spacing from one int for every side, or from the CSS shorthand of one, two
        (vertical, horizontal) or four values.

        >>> Spacing.unpack(1), Spacing.unpack((1, 2))
        (Spacing(top=1, right=1, bottom=1, left=1), Spacing(top=1, right=2, bottom=1, left=2))
        >>> Spacing.unpack([1, 2, 3, 4])
        Spacing(top=1, right=2, bottom=3, left=4)
        >>> Spacing.unpack((1, 2, 3))
        Traceback (most recent call last):
          ...
        ValueError: Expected integer or tuple of 1, 2, 4 integers
        """
    @classmethod
    def vertical(cls, amount: _Int) -> Spacing:
        """`amount` above and below.

        >>> Spacing.vertical(2)
        Spacing(top=2, right=0, bottom=2, left=0)
        """
    @classmethod
    def horizontal(cls, amount: _Int) -> Spacing:
        """`amount` to the right and left.

        >>> Spacing.horizontal(2)
        Spacing(top=0, right=2, bottom=0, left=2)
        """
    @classmethod
    def all(cls, amount: _Int) -> Spacing:
        """`amount` on every side.

        >>> Spacing.all(2), Spacing.all(-1)
        (Spacing(top=2, right=2, bottom=2, left=2), Spacing(top=-1, right=-1, bottom=-1, left=-1))
        """
    def grow_maximum(self, other: Spacing) -> Spacing:
        """The larger of the two values on each side; `other` must be a Spacing.

        >>> Spacing(1, 2, 3, 4).grow_maximum(Spacing.all(3))
        Spacing(top=3, right=3, bottom=3, left=4)
        >>> Spacing(1, 2, 3, 4).grow_maximum((3, 3, 3, 3))
        Traceback (most recent call last):
          ...
        TypeError: argument 'other': 'tuple' object cannot be cast as 'Spacing'
        """
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` is a Spacing with the same four sides (a tuple never is).

        >>> Spacing(1, 2, 3, 4) == Spacing(1, 2, 3, 4), Spacing(1, 2, 3, 4) == (1, 2, 3, 4)
        (True, False)
        >>> Spacing(1) == Spacing.unpack(1)         # 1 is the top only; unpack(1) is every side
        False
        """
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`.

        >>> Spacing(1, 2, 3, 4) != Spacing(1, 2, 3, 4), Spacing(1, 2, 3, 4) != Region(1, 2, 3, 4)
        (False, True)
        """
    def __hash__(self) -> int:
        """The same in every process; a Spacing and a Region with the same numbers hash
        alike.

        >>> hash(Spacing(1, 2, 3, 4)) == hash(Region(1, 2, 3, 4)), len({Spacing(1), Spacing(1)})
        (True, 1)
        """
    def __bool__(self) -> bool:
        """Whether any side is not 0.

        >>> bool(Spacing()), bool(Spacing(0, 0, 0, 1)), bool(Spacing(-1))
        (False, True, True)
        """
    def __len__(self) -> int:
        """Always 4.

        >>> len(Spacing(1, 2, 3, 4))
        4
        """
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """top, right, bottom, left at 0 to 3 (or -4 to -1); no slices.

        >>> Spacing(1, 2, 3, 4)[0], Spacing(1, 2, 3, 4)[-1]
        (1, 4)
        >>> Spacing(1, 2, 3, 4)[1:3]
        Traceback (most recent call last):
          ...
        TypeError: argument 'index': 'slice' object cannot be interpreted as an integer
        """
    def __iter__(self) -> Iterator[int]:
        """top, right, bottom, left.

        >>> top, right, bottom, left = Spacing(1, 2, 3, 4)
        >>> top, right, bottom, left, max(Spacing(1, 2, 3, 4))
        (1, 2, 3, 4, 4)
        """
    def __add__(self, other: Spacing | _IntQuad, /) -> Spacing:
        """The side-wise sum with a Spacing or a real tuple of four ints; wraps.

        >>> Spacing(1, 2, 3, 4) + (1, 1, 1, 1), Spacing(1, 2, 3, 4) + Spacing.all(1)
        (Spacing(top=2, right=3, bottom=4, left=5), Spacing(top=2, right=3, bottom=4, left=5))
        >>> Spacing(1, 2, 3, 4) + [1, 1, 1, 1]
        Traceback (most recent call last):
          ...
        TypeError: Expected tuple of (int, int, int, int)
        """
    def __sub__(self, other: Spacing | _IntQuad, /) -> Spacing:
        """The side-wise difference with a Spacing or a real tuple of four ints; wraps.

        >>> Spacing(1, 2, 3, 4) - Spacing.all(1), Spacing(1, 2, 3, 4) - (2, 2, 2, 2)
        (Spacing(top=0, right=1, bottom=2, left=3), Spacing(top=-1, right=0, bottom=1, left=2))
        """
