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
    """

    def __new__(cls, x: _Int = 0, y: _Int = 0) -> Offset:
        """An Offset; each coordinate must fit in 32 bits (else OverflowError)."""
    @property
    def x(self) -> int:
        """The column."""
    @property
    def y(self) -> int:
        """The line."""
    @property
    def is_origin(self) -> bool:
        """Whether both coordinates are 0."""
    @property
    def clamped(self) -> Offset:
        """This offset with negative coordinates raised to 0."""
    @property
    def transpose(self) -> tuple[int, int]:
        """The plain tuple (y, x), not an Offset."""
    def blend(self, destination: Offset, factor: _Float) -> Offset:
        """The point `factor` of the way to `destination` (0 is here, 1 is there, 2 twice as
        far), floored and saturated to 32 bits. `destination` must be an Offset, not a tuple."""
    def get_distance_to(self, other: Offset) -> float:
        """The Euclidean distance to `other` (an Offset); the differences wrap to 32 bits."""
    def clamp(self, width: _Int, height: _Int) -> Offset:
        """This point moved into the area from (0, 0) to (width - 1, height - 1)."""
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` unpacks to the same two ints. An Exception raised while unpacking
        it (by its `__iter__`, `__next__` or `__index__`) means not equal; any other
        BaseException, such as KeyboardInterrupt or SystemExit, propagates."""
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`."""
    def __hash__(self) -> int:
        """The same in every process; an Offset and a Size with the same numbers hash alike,
        but not like the equal tuple."""
    def __bool__(self) -> bool:
        """False only at the origin."""
    def __len__(self) -> int:
        """Always 2."""
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """`x` at 0 (or -2), `y` at 1 (or -1); no slices."""
    def __iter__(self) -> Iterator[int]:
        """`x`, then `y`."""
    def __add__(self, other: Offset | _IntPair, /) -> Offset:
        """The sum with an Offset or a real tuple of two ints (a list is refused); wraps."""
    def __sub__(self, other: Offset | _IntPair, /) -> Offset:
        """The difference with an Offset or a real tuple of two ints; wraps."""
    def __mul__(self, other: _Float | tuple[_Float, _Float] | Size, /) -> Offset:
        """Both coordinates times a number, each times its own item of a pair, or times a
        Size's width and height. Integer factors wrap; float factors are floored and
        saturated to 32 bits."""
    def __neg__(self) -> Offset:
        """Both coordinates negated; wraps (`-(-2**31)` stays `-2**31`)."""

@final
class Size:
    """A width and a height in cells. Nothing is enforced: zero and negative values are kept.

    Equal to anything that unpacks to the same two ints; false when the wrapped area is 0.
    """

    def __new__(cls, width: _Int = 0, height: _Int = 0) -> Size:
        """A Size; each value must fit in 32 bits (else OverflowError)."""
    @property
    def width(self) -> int:
        """The number of columns."""
    @property
    def height(self) -> int:
        """The number of lines."""
    @property
    def area(self) -> int:
        """width * height, wrapped to 32 bits (65536 x 65536 gives 0)."""
    @property
    def region(self) -> Region:
        """The Region of this size at (0, 0)."""
    @property
    def line_range(self) -> range:
        """range(0, height): the line numbers, empty when the height is 0 or negative."""
    def _as_tuple(self) -> tuple[int, int]:
        """The plain tuple (width, height)."""
    def with_width(self, width: _Int) -> Size:
        """This size with another width."""
    def with_height(self, height: _Int) -> Size:
        """This size with another height."""
    def contains(self, x: _Int, y: _Int) -> bool:
        """Whether 0 <= x < width and 0 <= y < height."""
    def contains_point(self, point: _IntPair | Offset) -> bool:
        """`contains` for a tuple of two ints or an Offset; anything else gives False, never
        an error."""
    def clamp_offset(self, offset: Offset) -> Offset:
        """`offset` (an Offset, not a tuple) moved into the area from (0, 0) to
        (width - 1, height - 1)."""
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` unpacks to the same two ints. An Exception raised while unpacking
        it (by its `__iter__`, `__next__` or `__index__`) means not equal; any other
        BaseException, such as KeyboardInterrupt or SystemExit, propagates."""
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`."""
    def __hash__(self) -> int:
        """The same in every process; a Size and an Offset with the same numbers hash alike,
        but not like the equal tuple."""
    def __bool__(self) -> bool:
        """Whether the wrapped width * height is not 0."""
    def __len__(self) -> int:
        """Always 2."""
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """`width` at 0 (or -2), `height` at 1 (or -1); no slices."""
    def __iter__(self) -> Iterator[int]:
        """`width`, then `height`."""
    def __contains__(self, point: _IntPair, /) -> bool:
        """`(x, y) in size`: `contains` for a real tuple of two ints; anything else raises
        TypeError."""
    def __add__(self, other: Size | _IntPair, /) -> Size:
        """The sum with a Size or a real tuple of two ints (an Offset or a list is refused);
        wraps."""
    def __sub__(self, other: Size | _IntPair, /) -> Size:
        """The difference with a Size or a real tuple of two ints; wraps and may be
        negative."""

@final
class Region:
    """A rectangle of cells: top-left corner (x, y), width and height.

    The right and bottom edges are exclusive: the columns are x to right - 1. Nothing is
    enforced (negative sizes are kept) and every edge wraps modulo `2**32`. Equal only to
    another Region, never to a tuple; true when the wrapped area is greater than 0.

    `_grow`, `_shrink` and `_crop_size` are public despite their names: stricter twins of
    `grow`, `shrink` and `crop_size` that take only a real tuple.
    """

    def __new__(cls, x: _Int = 0, y: _Int = 0, width: _Int = 0, height: _Int = 0) -> Region:
        """A Region; each value must fit in 32 bits (else OverflowError)."""
    @property
    def x(self) -> int:
        """The left column."""
    @property
    def y(self) -> int:
        """The top line."""
    @property
    def width(self) -> int:
        """The number of columns."""
    @property
    def height(self) -> int:
        """The number of lines."""
    @property
    def column_span(self) -> tuple[int, int]:
        """(x, right)."""
    @property
    def line_span(self) -> tuple[int, int]:
        """(y, bottom)."""
    @property
    def right(self) -> int:
        """x + width: the first column past the region (exclusive)."""
    @property
    def bottom(self) -> int:
        """y + height: the first line below the region (exclusive)."""
    @property
    def area(self) -> int:
        """width * height, wrapped to 32 bits."""
    @property
    def offset(self) -> Offset:
        """The top-left corner, Offset(x, y)."""
    @property
    def center(self) -> tuple[float, float]:
        """(x + width / 2, y + height / 2) as floats."""
    @property
    def bottom_left(self) -> Offset:
        """Offset(x, bottom): on the exclusive bottom edge."""
    @property
    def top_right(self) -> Offset:
        """Offset(right, y): on the exclusive right edge."""
    @property
    def bottom_right(self) -> Offset:
        """Offset(right, bottom): the exclusive corner."""
    @property
    def bottom_right_inclusive(self) -> Offset:
        """Offset(right - 1, bottom - 1): the last cell."""
    @property
    def size(self) -> Size:
        """Size(width, height)."""
    @property
    def corners(self) -> tuple[int, int, int, int]:
        """(x, y, right, bottom)."""
    @property
    def column_range(self) -> range:
        """range(x, right): the columns."""
    @property
    def line_range(self) -> range:
        """range(y, bottom): the lines."""
    @property
    def reset_offset(self) -> Region:
        """This region moved to (0, 0)."""
    @classmethod
    def from_union(cls, regions: Iterable[Region]) -> Region:
        """The smallest region holding all `regions` (at least one; empty ones count too).
        Every item must be a Region."""
    @classmethod
    def from_corners(cls, x1: _Int, y1: _Int, x2: _Int, y2: _Int) -> Region:
        """The region from (x1, y1) to the exclusive corner (x2, y2). The corners are not
        reordered: x2 < x1 gives a negative width."""
    @classmethod
    def from_offset(cls, offset: _Ints, size: _Ints) -> Region:
        """The region of `size` (width, height) at `offset` (x, y); each may be any iterable
        of two ints (an Offset, a Size, a list)."""
    @classmethod
    def get_scroll_to_visible(
        cls, window_region: Region, region: Region, *, top: bool = False
    ) -> Offset:
        """How far `window_region` must move so that `region` becomes visible in it: (0, 0)
        when it already is, otherwise per axis the smaller of the moves that line up the
        near edges or the far edges (the region cut to the window's size).

        With `top` (a real bool, keyword only) the region's top line is always brought to
        the window's top line.
        """
    def get_spacing_between(self, region: Region) -> Spacing:
        """The distances from this region's edges in to `region`'s edges, as a Spacing;
        negative where `region` sticks out."""
    def at_offset(self, offset: _Ints) -> Region:
        """This region moved to `offset` (any iterable of two ints)."""
    def crop_size(self, size: _Ints) -> Region:
        """This region with its width and height capped at `size` (any iterable of two
        ints); the position stays."""
    def _crop_size(self, size: _IntPair) -> Region:
        """`crop_size` for a real tuple of two ints (width, height) only: the same result, but
        a Size, an Offset, a list or any other iterable is refused, and every TypeError it
        raises names the argument ("argument 'size': 'Size' object cannot be cast as 'tuple'").
        For a caller that builds the tuple itself and wants anything else reported as a mistake
        at the call rather than unpacked."""
    def expand(self, size: _IntPair) -> Region:
        """This region with `size[0]` columns added left and right and `size[1]` lines above
        and below. Only a real tuple of two ints; nothing is clamped."""
    def overlaps(self, other: Region) -> bool:
        """Whether the two regions share a cell; touching edges do not. `other` must be a
        Region."""
    def contains(self, x: _Int, y: _Int) -> bool:
        """Whether the cell (x, y) is inside; the left and top edges are included, the right
        and bottom edges are not."""
    def contains_point(self, point: _IntPair | Offset) -> bool:
        """`contains` for a real tuple of two ints or an Offset; anything else raises
        TypeError."""
    def contains_region(self, other: Region) -> bool:
        """Whether `other` (a Region) lies inside this region; shared edges count as inside."""
    def translate(self, offset: _Ints) -> Region:
        """This region moved by `offset` (any iterable of two ints)."""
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
        an all-zero margin changes nothing."""
    def _grow(self, margin: _IntQuad) -> Region:
        """`grow` for a real tuple of four ints (top, right, bottom, left) only: the same
        result, but a Spacing, a list or any other iterable is refused, and every TypeError it
        raises names the argument ("argument 'margin': 'list' object cannot be cast as
        'tuple'"). For a caller that builds the tuple itself and wants anything else reported
        as a mistake at the call rather than unpacked."""
    def shrink(self, margin: _Ints) -> Region:
        """This region with `margin` (top, right, bottom, left; a Spacing or any iterable of
        four ints) taken off its sides. A width or height that ends up 0 or negative becomes
        0; an all-zero margin changes nothing."""
    def _shrink(self, margin: _IntQuad) -> Region:
        """`shrink` for a real tuple of four ints (top, right, bottom, left) only: the same
        result, but a Spacing, a list or any other iterable is refused, and every TypeError it
        raises names the argument ("argument 'margin': ..."). For a caller that builds the
        tuple itself and wants anything else reported as a mistake at the call rather than
        unpacked."""
    def intersection(self, region: Region) -> Region:
        """The overlap of the two regions. Without one, an empty region on `region`'s border,
        on the side facing this one."""
    def union(self, region: Region) -> Region:
        """The smallest region holding both; an empty region still widens it."""
    def split(self, cut_x: _Int, cut_y: _Int) -> tuple[Region, Region, Region, Region]:
        """The top-left, top-right, bottom-left and bottom-right pieces. A negative cut
        counts from the far edge; cuts are not clamped."""
    def split_horizontal(self, cut: _Int) -> tuple[Region, Region]:
        """The top and bottom pieces, cut `cut` lines down (counted from the bottom if
        negative); not clamped."""
    def split_vertical(self, cut: _Int) -> tuple[Region, Region]:
        """The left and right pieces, cut `cut` columns in (counted from the right if
        negative); not clamped."""
    def translate_inside(
        self, container: Region, x_axis: bool = True, y_axis: bool = True
    ) -> Region:
        """This region moved the least distance that puts it inside `container`, along the
        enabled axes; one larger than the container lines up with its left or top edge.
        The flags must be real bools: 1 is refused."""
    def inflect(
        self, x_axis: _Int = 1, y_axis: _Int = 1, margin: Spacing | None = None
    ) -> Region:
        """This region moved by `x_axis` and `y_axis` times its size plus the wider side of
        `margin`: 1 puts it just past its far edge, -1 just before its near edge, 0 leaves
        the axis alone."""
    def constrain(
        self, constrain_x: str, constrain_y: str, margin: Spacing, container: Region
    ) -> Region:
        """This region placed per axis by mode, keeping `margin` around it and inside
        `container`: "none" leaves the axis alone, "inflect" flips the region to the other
        side of its position when it does not fit and then keeps it inside, and any other
        text only keeps it inside."""
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` is a Region with the same four values (a tuple never is)."""
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`."""
    def __hash__(self) -> int:
        """The same in every process; a Region and a Spacing with the same numbers hash
        alike."""
    def __bool__(self) -> bool:
        """Whether the wrapped width * height is greater than 0."""
    def __len__(self) -> int:
        """Always 4."""
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """x, y, width, height at 0 to 3 (or -4 to -1); no slices."""
    def __iter__(self) -> Iterator[int]:
        """x, y, width, height."""
    def __contains__(self, item: Region | _IntPair | Offset, /) -> bool:
        """`contains_region` for a Region, `contains` for a real tuple of two ints or an
        Offset; anything else gives False, never an error."""
    def __add__(self, other: _Ints, /) -> Region:
        """This region moved by `other` (any iterable of two ints); wraps."""
    def __sub__(self, other: _Ints, /) -> Region:
        """This region moved back by `other` (any iterable of two ints); wraps."""

@final
class Spacing:
    """The four sides of a margin, in CSS order: top, right, bottom, left.

    Nothing is enforced (negative sides are kept). Equal only to another Spacing, never to
    a tuple; false only when every side is 0.
    """

    def __new__(
        cls, top: _Int = 0, right: _Int = 0, bottom: _Int = 0, left: _Int = 0
    ) -> Spacing:
        """A Spacing from its sides in order, with no shorthand: Spacing(1, 2) leaves bottom
        and left 0 (see `unpack`). Each side must fit in 32 bits."""
    @property
    def top(self) -> int:
        """The space above."""
    @property
    def right(self) -> int:
        """The space to the right."""
    @property
    def bottom(self) -> int:
        """The space below."""
    @property
    def left(self) -> int:
        """The space to the left."""
    @property
    def width(self) -> int:
        """left + right."""
    @property
    def height(self) -> int:
        """top + bottom."""
    @property
    def max_width(self) -> int:
        """The larger of left and right."""
    @property
    def max_height(self) -> int:
        """The larger of top and bottom."""
    @property
    def top_left(self) -> tuple[int, int]:
        """(left, top)."""
    @property
    def bottom_right(self) -> tuple[int, int]:
        """(right, bottom)."""
    @property
    def totals(self) -> tuple[int, int]:
        """(width, height): (left + right, top + bottom)."""
    @property
    def css(self) -> str:
        """The shortest CSS form: "1", "1 2" or "1 2 3 4" (there is no three-value form)."""
    def _as_tuple(self) -> tuple[int, int, int, int]:
        """The plain tuple (top, right, bottom, left)."""
    @classmethod
    def unpack(cls, pad: _Int | _Ints) -> Spacing:
        """A Spacing from one int for every side, or from the CSS shorthand of one, two
        (vertical, horizontal) or four values."""
    @classmethod
    def vertical(cls, amount: _Int) -> Spacing:
        """`amount` above and below."""
    @classmethod
    def horizontal(cls, amount: _Int) -> Spacing:
        """`amount` to the right and left."""
    @classmethod
    def all(cls, amount: _Int) -> Spacing:
        """`amount` on every side."""
    def grow_maximum(self, other: Spacing) -> Spacing:
        """The larger of the two values on each side; `other` must be a Spacing."""
    def __eq__(self, other: object, /) -> bool:
        """Whether `other` is a Spacing with the same four sides (a tuple never is)."""
    def __ne__(self, other: object, /) -> bool:
        """The negation of `==`."""
    def __hash__(self) -> int:
        """The same in every process; a Spacing and a Region with the same numbers hash
        alike."""
    def __bool__(self) -> bool:
        """Whether any side is not 0."""
    def __len__(self) -> int:
        """Always 4."""
    def __getitem__(self, index: SupportsIndex, /) -> int:
        """top, right, bottom, left at 0 to 3 (or -4 to -1); no slices."""
    def __iter__(self) -> Iterator[int]:
        """top, right, bottom, left."""
    def __add__(self, other: Spacing | _IntQuad, /) -> Spacing:
        """The side-wise sum with a Spacing or a real tuple of four ints; wraps."""
    def __sub__(self, other: Spacing | _IntQuad, /) -> Spacing:
        """The side-wise difference with a Spacing or a real tuple of four ints; wraps."""
