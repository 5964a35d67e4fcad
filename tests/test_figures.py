"""The figures that README.md, CONTRIBUTING.md and benchmarks/README.md quote are what their
results files say (scripts/figures.py writes them; see CONTRIBUTING.md, "Figures in the
documents")."""

from pathlib import Path

import pytest
from conftest import load_script

pytestmark = pytest.mark.checkout

ROOT = Path(__file__).resolve().parent.parent


@pytest.fixture(scope="module")
def figures():
    return load_script("figures")


def test_every_figure_is_what_its_results_file_says(figures):
    figures.main(["--check"])


def test_every_document_quotes_figures_and_every_renderer_is_used(figures):
    used = {match["name"] for document in figures.DOCUMENTS
            for match in figures.BLOCK.finditer((ROOT / document).read_text())}
    assert used == set(figures.RENDERERS)


def test_a_changed_figure_is_found(figures, tmp_path, monkeypatch):
    document = tmp_path / "README.md"
    text = (ROOT / "README.md").read_text()
    document.write_text(text.replace("| `Region.contains` | ", "| `Region.contains` | 1", 1))
    monkeypatch.setattr(figures, "ROOT", tmp_path)
    monkeypatch.setattr(figures, "DOCUMENTS", ("README.md",))
    monkeypatch.setattr(figures, "RESULT_TEXTS", {})
    with pytest.raises(SystemExit, match="README.md: bench-headline"):
        figures.main(["--check"])


def test_a_changed_instruction_count_is_found(figures, tmp_path, monkeypatch):
    results = tmp_path / "benchmarks" / "results"
    results.mkdir(parents=True)
    text = (ROOT / "benchmarks" / "results" / "callgrind.txt").read_text()
    first_row = text.splitlines()[2]
    (results / "callgrind.txt").write_text(text.replace(first_row, first_row.replace("0", "1", 1), 1))
    monkeypatch.setattr(figures, "ROOT", tmp_path)
    monkeypatch.setattr(figures, "DOCUMENTS", ())
    with pytest.raises(SystemExit, match="callgrind.txt: the whole file"):
        figures.main(["--check"])
