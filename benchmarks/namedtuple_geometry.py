"""The hot geometry operations written the plain pure-Python way, on typing.NamedTuple.

This is what the extension replaces, so it is the baseline for the speed-up figures. It keeps to
the common idioms (tuple unpacking, min/max, isinstance dispatch) and does not emulate 32-bit
wrapping: the benchmark inputs never overflow. Hashing, equality, indexing and iteration are
the tuple's own.
"""

from __future__ import annotations

from typing import Iterable, NamedTuple


def _nearer(a: int, b: int) -> int:
    """The smaller move of two; a tie goes to the second."""
    return a if abs(a) < abs(b) else b


class Offset(NamedTuple):
    x: int = 0
    y: int = 0

    def __bool__(self) -> bool:
        return self.x != 0 or self.y != 0

    def __add__(self, other: object) -> Offset:
        if isinstance(other, tuple):
            _x, _y = self
            x, y = other
            return Offset(_x + x, _y + y)
        return NotImplemented

    def __sub__(self, other: object) -> Offset:
        if isinstance(other, tuple):
            _x, _y = self
            x, y = other
            return Offset(_x - x, _y - y)
        return NotImplemented

    def __mul__(self, other: object) -> Offset:
        if isinstance(other, (float, int)):
            x, y = self
            return Offset(int(x * other), int(y * other))
        return NotImplemented

    def __neg__(self) -> Offset:
        x, y = self
        return Offset(-x, -y)


class Size(NamedTuple):
    width: int = 0
    height: int = 0

    def __bool__(self) -> bool:
        return self.width * self.height != 0

    @property
    def area(self) -> int:
        return self.width * self.height

    @property
    def region(self) -> Region:
        width, height = self
        return Region(0, 0, width, height)

    def __add__(self, other: object) -> Size:
        if isinstance(other, tuple):
            width, height = self
            width2, height2 = other
            return Size(width + width2, height + height2)
        return NotImplemented

    def __contains__(self, other: object) -> bool:
        try:
            x, y = other  # type: ignore[misc]
        except Exception:
            raise TypeError("Dimensions.__contains__ requires an iterable of two integers")
        width, height = self
        return width > x >= 0 and height > y >= 0


class Spacing(NamedTuple):
    top: int = 0
    right: int = 0
    bottom: int = 0
    left: int = 0

    def __bool__(self) -> bool:
        return self != (0, 0, 0, 0)

    @property
    def css(self) -> str:
        top, right, bottom, left = self
        if top == right == bottom == left:
            return f"{top}"
        if (top, right) == (bottom, left):
            return f"{top} {right}"
        return f"{top} {right} {bottom} {left}"

    @classmethod
    def unpack(cls, pad: int | tuple[int, ...]) -> Spacing:
        if isinstance(pad, int):
            return cls(pad, pad, pad, pad)
        count = len(pad)
        if count == 1:
            value = pad[0]
            return cls(value, value, value, value)
        if count == 2:
            vertical, horizontal = pad
            return cls(vertical, horizontal, vertical, horizontal)
        if count == 4:
            top, right, bottom, left = pad
            return cls(top, right, bottom, left)
        raise ValueError("Expected integer or tuple of 1, 2, 4 integers")

    def __add__(self, other: object) -> Spacing:
        if isinstance(other, tuple):
            top1, right1, bottom1, left1 = self
            top2, right2, bottom2, left2 = other
            return Spacing(top1 + top2, right1 + right2, bottom1 + bottom2, left1 + left2)
        return NotImplemented


class Region(NamedTuple):
    x: int = 0
    y: int = 0
    width: int = 0
    height: int = 0

    @classmethod
    def from_union(cls, regions: Iterable[Region]) -> Region:
        if not regions:
            raise ValueError("At least one region expected")
        min_x = min(region.x for region in regions)
        max_right = max(x + width for x, _, width, _ in regions)
        min_y = min(region.y for region in regions)
        max_bottom = max(y + height for _, y, _, height in regions)
        return cls(min_x, min_y, max_right - min_x, max_bottom - min_y)

    @classmethod
    def from_corners(cls, x1: int, y1: int, x2: int, y2: int) -> Region:
        return cls(x1, y1, x2 - x1, y2 - y1)

    @classmethod
    def get_scroll_to_visible(cls, window_region: Region, region: Region, *, top: bool = False) -> Offset:
        if not top and window_region.contains_region(region):
            return Offset(0, 0)
        window_left, window_top, window_right, window_bottom = window_region.corners
        region = region.crop_size(window_region.size)
        left, top_, right, bottom = region.corners
        delta_x = delta_y = 0
        if not (window_right > left >= window_left and window_right > right >= window_left):
            delta_x = _nearer(left - window_left, right - window_right)
        if top:
            delta_y = top_ - window_top
        elif not (window_bottom > top_ >= window_top and window_bottom > bottom >= window_top):
            delta_y = _nearer(top_ - window_top, bottom - window_bottom)
        return Offset(delta_x, delta_y)

    def __bool__(self) -> bool:
        return self.width * self.height > 0

    @property
    def right(self) -> int:
        return self.x + self.width

    @property
    def bottom(self) -> int:
        return self.y + self.height

    @property
    def offset(self) -> Offset:
        return Offset(self.x, self.y)

    @property
    def size(self) -> Size:
        return Size(self.width, self.height)

    @property
    def corners(self) -> tuple[int, int, int, int]:
        x, y, width, height = self
        return x, y, x + width, y + height

    def __add__(self, other: object) -> Region:
        if isinstance(other, tuple):
            ox, oy = other
            x, y, width, height = self
            return Region(x + ox, y + oy, width, height)
        return NotImplemented

    def __contains__(self, other: object) -> bool:
        if isinstance(other, Region):
            return self.contains_region(other)
        try:
            return self.contains_point(other)  # type: ignore[arg-type]
        except Exception:
            return False

    def contains(self, x: int, y: int) -> bool:
        self_x, self_y, width, height = self
        return (self_x + width > x >= self_x) and (self_y + height > y >= self_y)

    def contains_point(self, point: tuple[int, int]) -> bool:
        x1, y1, width, height = self
        try:
            ox, oy = point
        except Exception:
            raise TypeError("Expected tuple of (int, int)")
        return (x1 + width > ox >= x1) and (y1 + height > oy >= y1)

    def contains_region(self, other: Region) -> bool:
        x1, y1, x2, y2 = self.corners
        ox, oy, ox2, oy2 = other.corners
        return x2 >= ox >= x1 and x2 >= ox2 >= x1 and y2 >= oy >= y1 and y2 >= oy2 >= y1

    def overlaps(self, other: Region) -> bool:
        x, y, x2, y2 = self.corners
        ox, oy, ox2, oy2 = other.corners
        return ((x2 > ox >= x) or (x2 > ox2 > x) or (ox < x and ox2 >= x2)) and (
            (y2 > oy >= y) or (y2 > oy2 > y) or (oy < y and oy2 >= y2)
        )

    def intersection(self, region: Region) -> Region:
        x1, y1, w1, h1 = self
        cx1, cy1, w2, h2 = region
        x2 = x1 + w1
        y2 = y1 + h1
        cx2 = cx1 + w2
        cy2 = cy1 + h2
        rx1 = cx2 if x1 > cx2 else (cx1 if x1 < cx1 else x1)
        ry1 = cy2 if y1 > cy2 else (cy1 if y1 < cy1 else y1)
        rx2 = cx2 if x2 > cx2 else (cx1 if x2 < cx1 else x2)
        ry2 = cy2 if y2 > cy2 else (cy1 if y2 < cy1 else y2)
        return Region(rx1, ry1, rx2 - rx1, ry2 - ry1)

    def union(self, region: Region) -> Region:
        x1, y1, x2, y2 = self.corners
        ox1, oy1, ox2, oy2 = region.corners
        union_x1 = min(x1, ox1)
        union_y1 = min(y1, oy1)
        return Region(union_x1, union_y1, max(x2, ox2) - union_x1, max(y2, oy2) - union_y1)

    def clip(self, width: int, height: int) -> Region:
        def clamp(value: int, bound: int) -> int:
            return min(max(value, 0), bound) if bound >= 0 else max(min(value, 0), bound)

        x1, y1, x2, y2 = self.corners
        new_x1 = clamp(x1, width)
        new_y1 = clamp(y1, height)
        return Region(new_x1, new_y1, clamp(x2, width) - new_x1, clamp(y2, height) - new_y1)

    def grow(self, margin: tuple[int, int, int, int]) -> Region:
        if not any(margin):
            return Region(*self)
        top, right, bottom, left = margin
        x, y, width, height = self
        return Region(
            x - left, y - top, max(0, width + left + right), max(0, height + top + bottom)
        )

    def shrink(self, margin: tuple[int, int, int, int]) -> Region:
        if not any(margin):
            return Region(*self)
        top, right, bottom, left = margin
        x, y, width, height = self
        return Region(
            x + left, y + top, max(0, width - (left + right)), max(0, height - (top + bottom))
        )

    def crop_size(self, size: tuple[int, int]) -> Region:
        x, y, width1, height1 = self
        width2, height2 = size
        return Region(x, y, min(width1, width2), min(height1, height2))

    def expand(self, size: tuple[int, int]) -> Region:
        expand_width, expand_height = size
        x, y, width, height = self
        return Region(
            x - expand_width, y - expand_height, width + expand_width * 2, height + expand_height * 2
        )

    def translate(self, offset: tuple[int, int]) -> Region:
        offset_x, offset_y = offset
        x, y, width, height = self
        return Region(x + offset_x, y + offset_y, width, height)

    def at_offset(self, offset: tuple[int, int]) -> Region:
        x, y = offset
        _, _, width, height = self
        return Region(x, y, width, height)

    def translate_inside(self, container: Region, x_axis: bool = True, y_axis: bool = True) -> Region:
        x1, y1, width1, height1 = container
        x2, y2, width2, height2 = self
        return Region(
            max(min(x2, x1 + width1 - width2), x1) if x_axis else x2,
            max(min(y2, y1 + height1 - height2), y1) if y_axis else y2,
            width2,
            height2,
        )

    def inflect(self, x_axis: int = 1, y_axis: int = 1, margin: Spacing | None = None) -> Region:
        inflect_margin = margin or Spacing()
        x, y, width, height = self
        if x_axis:
            x += (width + max(inflect_margin.left, inflect_margin.right)) * x_axis
        if y_axis:
            y += (height + max(inflect_margin.top, inflect_margin.bottom)) * y_axis
        return Region(x, y, width, height)

    def constrain(
        self, constrain_x: str, constrain_y: str, margin: Spacing, container: Region
    ) -> Region:
        margin_region = self.grow(margin)
        region = self

        def compare_span(span_start: int, span_end: int, start: int, end: int) -> int:
            if start < span_start and span_end <= end:
                return 0
            if span_start < start:
                return 1
            return -1

        if constrain_x == "inflect" or constrain_y == "inflect":
            region = region.inflect(
                compare_span(margin_region.x, margin_region.right, container.x, container.right)
                if constrain_x == "inflect"
                else 0,
                compare_span(margin_region.y, margin_region.bottom, container.y, container.bottom)
                if constrain_y == "inflect"
                else 0,
                margin,
            )
        return region.translate_inside(
            container.shrink(margin), constrain_x != "none", constrain_y != "none"
        )

    def split(self, cut_x: int, cut_y: int) -> tuple[Region, Region, Region, Region]:
        x, y, width, height = self
        if cut_x < 0:
            cut_x = width + cut_x
        if cut_y < 0:
            cut_y = height + cut_y
        return (
            Region(x, y, cut_x, cut_y),
            Region(x + cut_x, y, width - cut_x, cut_y),
            Region(x, y + cut_y, cut_x, height - cut_y),
            Region(x + cut_x, y + cut_y, width - cut_x, height - cut_y),
        )

    def split_vertical(self, cut: int) -> tuple[Region, Region]:
        x, y, width, height = self
        if cut < 0:
            cut = width + cut
        return Region(x, y, cut, height), Region(x + cut, y, width - cut, height)

    def split_horizontal(self, cut: int) -> tuple[Region, Region]:
        x, y, width, height = self
        if cut < 0:
            cut = height + cut
        return Region(x, y, width, cut), Region(x, y + cut, width, height - cut)
