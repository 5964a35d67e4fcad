"""What one screen update costs: a compositor-like layout pass, timed on this module, on the
NamedTuple version and on the pure-Python twin, for lists of 10 to 10,000 rows.

    python benchmarks/frame.py [--rounds N] [--sample-ms MS] [--sizes 10,100,...] [--quick]

One frame lays out a docked screen by splits (header, footer, sidebar, a padded list); scrolls
the list so that its cursor row is visible; places each of the n rows on screen and keeps what
the viewport shows of the ones that overlap it; files the visible pieces in a spatial map of
screen cells; joins the dirty pieces into one damaged region; finds the piece under the mouse
and keeps a tooltip beside it on screen with `constrain`. It is written against the public API
only, so the same function runs on every implementation; before timing, the three must give the
same frame.

Each (implementation, n) pair gets a loop of whole frames sized to about --sample-ms; the loops
run round-robin for --rounds rounds, so drift of the machine affects every column alike, and
the best round is kept. Results go to benchmarks/results/frame.json, frame.md (the table) and
frame.png (the chart).
"""

from __future__ import annotations

import argparse
import datetime
import json
import math
import platform
import sys
import timeit
from dataclasses import dataclass
from pathlib import Path
from types import ModuleType
from typing import Any

sys.path.insert(0, str(Path(__file__).resolve().parent))

import operations  # noqa: E402
from operations import NAMEDTUPLE, OURS, TWIN  # noqa: E402

RESULTS = Path(__file__).resolve().parent / "results"
IMPLEMENTATIONS = (OURS, NAMEDTUPLE, TWIN)
LABELS = {OURS: "kestrum_speedups", NAMEDTUPLE: "NamedTuple", TWIN: "pure-Python twin"}
COLORS = {OURS: "#1f77b4", NAMEDTUPLE: "#ff7f0e", TWIN: "#9467bd"}
SIZES = (10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000)

SCREEN = (0, 0, 160, 50)
SIDEBAR_WIDTH = 32
BUCKET_WIDTH, BUCKET_HEIGHT = 40, 8  # cells per spatial-map bucket
DIRTY_EVERY = 3  # one visible piece in three changed since the last frame
TOOLTIP_WIDTH, TOOLTIP_HEIGHT = 28, 3
CHROME = 3  # header, footer and sidebar: the pieces of every frame before the rows


# --- the frame ---------------------------------------------------------------------------------

@dataclass(frozen=True)
class Scene:
    """The application's state: plain ints, the same for every implementation."""

    tops: list[int]  # each row's first line in the list's own coordinates
    heights: list[int]
    cursor: int  # the selected row, which must stay visible
    scroll_y: int  # the list's scroll position before this frame
    mouse: tuple[int, int]  # a screen cell

    @classmethod
    def of(cls, n: int) -> Scene:
        heights = [1 + i % 3 for i in range(n)]
        tops, top = [], 0
        for height in heights:
            tops.append(top)
            top += height
        return cls(tops, heights, cursor=n // 2 + 1, scroll_y=0, mouse=(150, 46))


def frame(geo: ModuleType, scene: Scene) -> tuple[Any, ...]:
    """One layout pass with `geo`'s Offset, Region and Spacing; returns what it computed."""
    Offset, Region, Spacing = geo.Offset, geo.Region, geo.Spacing
    # Dock layout: a header and a footer line, a sidebar, and the list with padding.
    screen = Region(*SCREEN)
    header, body = screen.split_horizontal(1)
    body, footer = body.split_horizontal(-1)
    sidebar, content = body.split_vertical(SIDEBAR_WIDTH)
    viewport = content.shrink(Spacing(1, 2, 1, 2))

    # Scroll the list so that the cursor row is visible.
    width = viewport.width
    window = Region(0, scene.scroll_y, width, viewport.height)
    cursor = Region(0, scene.tops[scene.cursor], width, scene.heights[scene.cursor])
    scroll_y = scene.scroll_y + Region.get_scroll_to_visible(window, cursor).y

    # Every row on screen; the viewport keeps the part of those that overlap it.
    shift = Offset(viewport.x, viewport.y - scroll_y)
    pieces = [header, footer, sidebar]  # the chrome first, then the visible rows
    for top, height in zip(scene.tops, scene.heights):
        row = Region(0, top, width, height) + shift
        if row.overlaps(viewport):
            pieces.append(row.intersection(viewport))

    # The spatial map: which pieces cover each bucket of screen cells.
    grid: dict[tuple[int, int], list[int]] = {}
    for index, piece in enumerate(pieces):
        x1, y1, x2, y2 = piece.corners
        for gy in range(y1 // BUCKET_HEIGHT, (y2 - 1) // BUCKET_HEIGHT + 1):
            for gx in range(x1 // BUCKET_WIDTH, (x2 - 1) // BUCKET_WIDTH + 1):
                grid.setdefault((gx, gy), []).append(index)

    # The damage to repaint: the union of the pieces that changed.
    damage = Region.from_union(pieces[::DIRTY_EVERY])

    # The piece under the mouse, and a tooltip beside the mouse, kept on screen.
    mouse_x, mouse_y = scene.mouse
    bucket = grid.get((mouse_x // BUCKET_WIDTH, mouse_y // BUCKET_HEIGHT), [])
    hovered = next((i for i in reversed(bucket) if pieces[i].contains(mouse_x, mouse_y)), -1)
    tooltip = Region(mouse_x + 1, mouse_y + 1, TOOLTIP_WIDTH, TOOLTIP_HEIGHT).constrain(
        "inflect", "inflect", Spacing(0, 1, 0, 1), screen)
    return pieces, grid, scroll_y, damage, hovered, tooltip


def summary(result: tuple[Any, ...]) -> tuple[Any, ...]:
    """A frame's result in plain values, comparable across implementations."""
    pieces, grid, scroll_y, damage, hovered, tooltip = result
    return (tuple(tuple(piece) for piece in pieces),
            tuple(sorted((key, tuple(value)) for key, value in grid.items())),
            scroll_y, tuple(damage), hovered, tuple(tooltip))


def load(names: tuple[str, ...] = IMPLEMENTATIONS) -> dict[str, ModuleType]:
    found = {}
    for name in names:
        module = operations.load_implementation(name)
        if module is None:
            raise SystemExit(f"cannot load {name}")
        found[name] = module
    return found


def check_agreement(impls: dict[str, ModuleType], sizes: tuple[int, ...]) -> dict[int, int]:
    """Every implementation computes the same frame, or the timings compare nothing. Returns
    the number of visible rows for each n."""
    visible = {}
    for n in sizes:
        scene = Scene.of(n)
        expected = summary(frame(impls[OURS], scene))
        for name, geo in impls.items():
            if summary(frame(geo, scene)) != expected:
                raise SystemExit(f"{name} computes another frame than {OURS} for n={n}")
        visible[n] = len(expected[0]) - CHROME
    return visible


# --- timing ------------------------------------------------------------------------------------

class Cell:
    def __init__(self, impl: str, n: int, geo: ModuleType):
        scene = Scene.of(n)
        self.impl, self.n = impl, n
        self.timer = timeit.Timer(lambda: frame(geo, scene))
        self.number = 1
        self.best = math.inf

    def calibrate(self, sample_s: float) -> None:
        elapsed = self.timer.timeit(1)
        self.number = max(1, int(sample_s / max(elapsed, 1e-9)))

    def sample(self) -> None:
        self.best = min(self.best, self.timer.timeit(self.number) / self.number)


def measure(impls: dict[str, ModuleType], sizes: tuple[int, ...], rounds: int,
            sample_s: float) -> dict[str, dict[int, float]]:
    cells = [Cell(impl, n, geo) for n in sizes for impl, geo in impls.items()]
    for cell in cells:
        cell.calibrate(sample_s)
    for _ in range(rounds):
        for cell in cells:
            cell.sample()
    times: dict[str, dict[int, float]] = {impl: {} for impl in impls}
    for cell in cells:
        times[cell.impl][cell.n] = cell.best
    return times


# --- reporting ---------------------------------------------------------------------------------

def growth(per_n: dict[int, float]) -> dict[str, float]:
    """How the time of a frame grows with n, from the two largest sizes."""
    small, large = sorted(per_n)[-2:]
    per_row = (per_n[large] - per_n[small]) / (large - small)
    exponent = math.log(per_n[large] / per_n[small]) / math.log(large / small)
    return {"per_row_ns": per_row * 1e9, "exponent": exponent, "from_n": small, "to_n": large}


def rows_of(times: dict[str, dict[int, float]], visible: dict[int, int]) -> list[dict[str, Any]]:
    rows = []
    for n in sorted(visible):
        row: dict[str, Any] = {"n": n, "visible_rows": visible[n]}
        for impl in times:
            row[f"{impl}_us"] = times[impl][n] * 1e6
            if impl != OURS:
                row[f"speedup_{impl}"] = times[impl][n] / times[OURS][n]
        rows.append(row)
    return rows


def markdown(rows: list[dict[str, Any]], growths: dict[str, dict[str, float]]) -> str:
    lines = ["| rows n | visible rows | ours µs/frame | NamedTuple µs | speed-up | "
             "twin µs | speed-up |", "|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append(
            f"| {r['n']:,} | {r['visible_rows']} | {r[f'{OURS}_us']:,.1f} | "
            f"{r[f'{NAMEDTUPLE}_us']:,.1f} | {r[f'speedup_{NAMEDTUPLE}']:.1f}x | "
            f"{r[f'{TWIN}_us']:,.1f} | {r[f'speedup_{TWIN}']:.1f}x |")
    lines.append("")
    for impl, g in growths.items():
        lines.append(f"- {LABELS[impl]}: {g['per_row_ns']:,.0f} ns per extra row from "
                     f"n={g['from_n']:,} to n={g['to_n']:,}, time ~ n^{g['exponent']:.2f}")
    return "\n".join(lines) + "\n"


def plot(rows: list[dict[str, Any]], path: Path) -> bool:
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no chart", file=sys.stderr)
        return False
    sizes = [r["n"] for r in rows]
    fig, (left, right) = plt.subplots(1, 2, figsize=(13, 5))
    for impl in IMPLEMENTATIONS:
        left.plot(sizes, [r[f"{impl}_us"] for r in rows], marker="o", color=COLORS[impl],
                  label=LABELS[impl])
    left.set_xscale("log")
    left.set_yscale("log")
    left.set_xlabel("rows in the list (n)")
    left.set_ylabel("µs per frame (log scale, lower is better)")
    left.set_title("time per frame")
    left.grid(which="both", alpha=0.3)
    left.legend(fontsize=9)
    for impl in (NAMEDTUPLE, TWIN):
        speedups = [r[f"speedup_{impl}"] for r in rows]
        right.plot(sizes, speedups, marker="o", color=COLORS[impl],
                   label=f"over the {LABELS[impl]}")
        for n, value in zip(sizes, speedups):
            right.annotate(f"{value:.0f}x" if value >= 10 else f"{value:.1f}x", (n, value),
                           textcoords="offset points", xytext=(0, 6), ha="center", fontsize=7)
    right.set_xscale("log")
    right.set_yscale("log")
    ticks = [t for t in (1, 2, 5, 10, 20, 50, 100, 200, 500) if t <= 2 * max(
        r[f"speedup_{TWIN}"] for r in rows)]
    right.set_yticks(ticks, [f"{t}x" for t in ticks])
    right.minorticks_off()
    right.set_ylim(0.8, ticks[-1] * 1.3)
    right.axhline(1.0, color="black", linewidth=0.8)
    right.set_xlabel("rows in the list (n)")
    right.set_ylabel("speed-up: their time / ours (log scale)")
    right.set_title("speed-up of kestrum_speedups")
    right.grid(which="both", alpha=0.3)
    right.legend(fontsize=9)
    fig.suptitle(f"One compositor frame on CPython {platform.python_version()}")
    fig.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return True


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--sample-ms", type=float, default=20.0)
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)),
                        help="comma-separated list sizes")
    parser.add_argument("--quick", action="store_true", help="2 short rounds: a smoke run")
    parser.add_argument("--json", type=Path, default=RESULTS / "frame.json")
    parser.add_argument("--png", type=Path, default=RESULTS / "frame.png")
    parser.add_argument("--no-write", action="store_true", help="print only")
    args = parser.parse_args()
    if args.quick:
        args.rounds, args.sample_ms = 2, 1.0
    sizes = tuple(sorted({int(s) for s in args.sizes.split(",")}))
    if len(sizes) < 2:
        parser.error("--sizes needs at least two sizes")

    impls = load()
    print(f"kestrum_speedups from {impls[OURS].__file__}", file=sys.stderr)
    visible = check_agreement(impls, sizes)
    times = measure(impls, sizes, args.rounds, args.sample_ms / 1000)
    rows = rows_of(times, visible)
    growths = {impl: growth(times[impl]) for impl in impls}
    table = markdown(rows, growths)
    print(table)
    if args.no_write:
        return
    result = {
        "meta": {
            "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
            "python": sys.version, "platform": platform.platform(),
            "module": impls[OURS].__file__, "rounds": args.rounds,
            "sample_ms": args.sample_ms, "screen": SCREEN,
        },
        "frames": rows,
        "growth": growths,
    }
    args.json.parent.mkdir(parents=True, exist_ok=True)
    args.json.write_text(json.dumps(result, indent=1) + "\n")
    args.json.with_suffix(".md").write_text(table)
    wrote = [str(args.json), str(args.json.with_suffix(".md"))]
    if plot(rows, args.png):
        wrote.append(str(args.png))
    print("wrote " + ", ".join(wrote))


if __name__ == "__main__":
    main()
