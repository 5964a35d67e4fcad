"""Lay out a small terminal screen with kestrum_speedups and draw it as text.

    python examples/screen.py [WIDTH HEIGHT]

The screen is split into a header, a sidebar holding a long, scrolled file list, a body and a
footer; the panels are shrunk by margins, and a tooltip next to the mouse cursor is kept on the
screen with `constrain`. The drawing is a plain character grid, followed by the regions that
produced it.
"""

import sys

from kestrum_speedups import Offset, Region, Size, Spacing

FILES = [f"module_{n:02}.py" for n in range(40)]
SELECTED = 27
TOOLTIP = ["module_27.py", "4.2 kB, edited"]


class Canvas:
    """A grid of characters; whatever falls outside the grid is not drawn."""

    def __init__(self, size: Size) -> None:
        self.area = size.region
        self.cells = [[" "] * size.width for _ in size.line_range]

    def put(self, x: int, y: int, char: str) -> None:
        if self.area.contains(x, y):
            self.cells[y][x] = char

    def fill(self, region: Region, char: str) -> None:
        visible = region.intersection(self.area)
        for y in visible.line_range:
            for x in visible.column_range:
                self.cells[y][x] = char

    def text(self, at: Offset, text: str, clip: Region) -> None:
        for x, char in enumerate(text, at.x):
            if clip.contains(x, at.y):
                self.put(x, at.y, char)

    def box(self, region: Region, title: str = "") -> Region:
        """Draws a frame around `region` and returns the area inside it."""
        self.fill(region, " ")
        left, top = region.offset
        right, bottom = region.bottom_right_inclusive
        for x in range(left + 1, right):
            self.put(x, top, "-")
            self.put(x, bottom, "-")
        for y in range(top + 1, bottom):
            self.put(left, y, "|")
            self.put(right, y, "|")
        for x, y in ((left, top), (right, top), (left, bottom), (right, bottom)):
            self.put(x, y, "+")
        if title:
            self.text(region.offset + (2, 0), f" {title} ", region.shrink(Spacing.horizontal(1)))
        return region.shrink(Spacing.all(1))

    def lines(self) -> list[str]:
        return ["".join(row) for row in self.cells]


def layout(screen: Region) -> dict[str, Region]:
    header, rest = screen.split_horizontal(1)
    rest, footer = rest.split_horizontal(-1)
    sidebar, body = rest.split_vertical(max(16, screen.width // 3))
    return {"header": header, "sidebar": sidebar, "body": body, "footer": footer}


def scroll_list(window: Region, scroll_y: int, selected: int) -> int:
    """The first visible list line after scrolling just enough to show the selected line."""
    view = Region(0, scroll_y, window.width, window.height)
    line = Region(0, selected, window.width, 1)
    return scroll_y + Region.get_scroll_to_visible(view, line).y


def draw(size: Size) -> tuple[list[str], dict[str, Region | Offset]]:
    canvas = Canvas(size)
    parts = layout(canvas.area)

    canvas.fill(parts["header"], "=")
    canvas.text(Offset(1, 0), " kestrum_speedups demo ", parts["header"])
    canvas.fill(parts["footer"], " ")
    canvas.text(parts["footer"].offset, f" {len(FILES)} files | q quit", parts["footer"])

    file_list = canvas.box(parts["sidebar"], "files")
    first = scroll_list(file_list, scroll_y=0, selected=SELECTED)
    for line in file_list.line_range:
        index = first + line - file_list.y
        if 0 <= index < len(FILES):
            marker = ">" if index == SELECTED else " "
            canvas.text(Offset(file_list.x, line), marker + FILES[index], file_list)

    content = canvas.box(parts["body"], FILES[SELECTED]).shrink(Spacing.unpack((0, 1)))
    for n, line in enumerate(content.line_range):
        canvas.text(Offset(content.x, line), f"{n + 1:>3}  def part_{n}(): ...", content)

    # The tooltip opens below and right of the cursor. Where it would leave the screen it flips
    # to the cursor's other side instead, and it always stays one cell inside the screen edge.
    cursor = parts["body"].bottom_right_inclusive - (3, 2)
    width = max(len(text) for text in TOOLTIP) + 2
    wanted = Region.from_offset(cursor + (1, 1), (width, len(TOOLTIP) + 2))
    tooltip = wanted.constrain("inflect", "inflect", Spacing.all(1), canvas.area)
    inside = canvas.box(tooltip)
    for line, text in zip(inside.line_range, TOOLTIP):
        canvas.text(Offset(inside.x, line), text, inside)
    canvas.text(cursor, "X", canvas.area)

    regions: dict[str, Region | Offset] = dict(parts)
    regions.update(file_list=file_list, content=content, cursor=cursor, tooltip=tooltip,
                   scroll=Offset(0, first))
    return canvas.lines(), regions


def main(argv: list[str]) -> None:
    width, height = (int(argv[1]), int(argv[2])) if len(argv) == 3 else (64, 18)
    lines, regions = draw(Size(width, height))
    print("\n".join(lines))
    print()
    for name, value in regions.items():
        print(f"{name:>9}  {value!r}")


if __name__ == "__main__":
    main(sys.argv)
