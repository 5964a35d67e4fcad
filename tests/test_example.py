"""examples/screen.py, the demo: it runs, and the screen it draws is laid out as it says."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import kestrum_speedups
from gil import after_import_warning

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "screen.py"
SELECTED = "module_27.py"


def run_example(*args):
    # The example must import the same build as the tests.
    env = dict(os.environ)
    module_dir = str(Path(kestrum_speedups.__file__).resolve().parent)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
    result = subprocess.run([sys.executable, str(EXAMPLE), *args], env=env,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0 and not after_import_warning(result.stderr, env), result.stderr
    grid_text, _, legend_text = result.stdout.partition("\n\n")
    return grid_text.split("\n"), parse_legend(legend_text)


def parse_legend(text):
    """{name: {field: value}} from lines such as `header  Region(x=0, y=0, width=64, height=1)`."""
    legend = {}
    for line in text.strip().splitlines():
        name, kind, fields = re.fullmatch(r"\s*(\w+)  (\w+)\((.*)\)", line).groups()
        legend[name] = {"kind": kind} | {
            key: int(value) for key, value in (pair.split("=") for pair in fields.split(", "))}
    return legend


def cells(region):
    return {(x, y) for x in range(region["x"], region["x"] + region["width"])
            for y in range(region["y"], region["y"] + region["height"])}


@pytest.fixture(params=[(), ("36", "10"), ("120", "30")], ids=["default", "small", "large"])
def drawing(request):
    grid, legend = run_example(*request.param)
    width, height = (int(n) for n in request.param) if request.param else (64, 18)
    return grid, legend, width, height


def test_grid_fills_the_screen(drawing):
    grid, _, width, height = drawing
    assert len(grid) == height
    assert {len(line) for line in grid} == {width}
    assert "kestrum_speedups demo" in grid[0] and "40 files" in grid[-1]


def test_panels_tile_the_screen(drawing):
    _, legend, width, height = drawing
    panels = [cells(legend[name]) for name in ("header", "sidebar", "body", "footer")]
    assert sum(map(len, panels)) == width * height
    assert set().union(*panels) == {(x, y) for x in range(width) for y in range(height)}
    assert cells(legend["file_list"]) < cells(legend["sidebar"])
    assert cells(legend["content"]) < cells(legend["body"])


def test_selected_file_is_scrolled_into_view(drawing):
    grid, legend, _, _ = drawing
    assert sum(line.count(">" + SELECTED) for line in grid) == 1
    first, shown = legend["scroll"]["y"], legend["file_list"]["height"]
    assert first <= 27 < first + shown


def test_tooltip_stays_on_screen_beside_the_cursor(drawing):
    grid, legend, width, height = drawing
    tooltip, cursor = legend["tooltip"], legend["cursor"]
    inset = {"x": 1, "y": 1, "width": width - 2, "height": height - 2}
    assert cells(tooltip) <= cells(inset)
    assert (cursor["x"], cursor["y"]) not in cells(tooltip)
    assert grid[cursor["y"]][cursor["x"]] == "X"
    top_line = grid[tooltip["y"]][tooltip["x"]:tooltip["x"] + tooltip["width"]]
    assert top_line == "+" + "-" * (tooltip["width"] - 2) + "+"
    assert SELECTED in grid[tooltip["y"] + 1]
