"""The reference pages (docs/reference/) are what scripts/reference.py writes from the stubs, they
leave out no member the module has, every entry shows an example, and the operator tables say
what the classes do; CHANGELOG.md describes the version that pyproject.toml declares."""

import re
import tomllib
from pathlib import Path

import pytest
from conftest import load_script

import kestrum_speedups

pytestmark = pytest.mark.checkout

ROOT = Path(__file__).resolve().parent.parent
CLASSES = [getattr(kestrum_speedups, name) for name in kestrum_speedups.__all__]


@pytest.fixture(scope="module")
def reference():
    return load_script("reference")


def test_the_reference_is_what_the_stubs_give(reference):
    reference.main(["--check"])


@pytest.fixture
def scratch(reference, tmp_path, monkeypatch):
    """The script pointed at a copy of the stubs and of the pages, in tmp_path."""
    stubs = tmp_path / "__init__.pyi"
    stubs.write_text(reference.STUBS.read_text())
    pages = tmp_path / "reference"
    pages.mkdir()
    for page in reference.REFERENCE.glob("*.md"):
        (pages / page.name).write_text(page.read_text())
    monkeypatch.setattr(reference, "STUBS", stubs)
    monkeypatch.setattr(reference, "REFERENCE", pages)
    monkeypatch.setattr(reference, "ROOT", tmp_path)
    reference.main(["--check"])
    return stubs, pages


def test_a_changed_docstring_is_found(reference, scratch):
    stubs, _ = scratch
    text = stubs.read_text()
    stubs.write_text(text.replace('"""The column.', '"""A column.', 1))
    assert stubs.read_text() != text
    with pytest.raises(SystemExit, match=r"reference/ is not what the stubs give: offset\.md "):
        reference.main(["--check"])
    reference.main([])
    reference.main(["--check"])


def test_a_page_the_stubs_do_not_give_is_found_and_removed(reference, scratch):
    _, pages = scratch
    (pages / "rectangle.md").write_text("# Rectangle\n")
    with pytest.raises(SystemExit, match="rectangle.md"):
        reference.main(["--check"])
    reference.main([])
    assert not (pages / "rectangle.md").exists()


def test_examples_become_code_blocks(reference):
    text = reference.docstring("Prose.\n\n>>> Offset(1, 2)\nOffset(x=1, y=2)\n\nMore prose.")
    assert text == ("Prose.\n\n```pycon\n>>> Offset(1, 2)\nOffset(x=1, y=2)\n```\n\n"
                    "More prose.")


def test_an_operator_without_a_spelling_stops_the_script(reference):
    source = '"""M."""\nclass A:\n    """A."""\n    def __matmul__(self, other: A, /) -> A:\n' \
             '        """@."""\n'
    with pytest.raises(SystemExit, match="no operator spelling for __matmul__"):
        reference.render(source)


def page(class_name):
    return (ROOT / "docs" / "reference" / f"{class_name.lower()}.md").read_text()


def entries(text):
    """{member: its entry} of a class's page."""
    found = re.split(r"^## `\w+\.(\w+)`\n", text, flags=re.MULTILINE)
    return dict(zip(found[1::2], found[2::2]))


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_every_member_of_the_module_has_an_entry_with_an_example(cls):
    # Everything callable by name, the underscore twins included; the dunders CPython adds to
    # every class (__class__, __doc__, __init_subclass__, ...) are not the module's.
    text = page(cls.__name__)
    assert text.startswith(f"# {cls.__name__}\n")
    names = [name for name in dir(cls) if not name.startswith("__")]
    assert len(names) > 5
    found = entries(text)
    assert not [name for name in names if name not in found]
    # Every entry, the operators' too, and the class itself show a call and its result.
    intro = text.split("\n## ", 1)[0]
    without = [name for name, entry in {"the class": intro, **found}.items()
               if "```pycon\n>>> " not in entry]
    assert not without


def operator_rows(text, class_name):
    table = text.split("## Operators\n", 1)[1].strip().split("\n\n", 1)[0]
    rows = {}
    for line in table.splitlines()[2:]:
        # A `\|` inside a cell is part of a type (`Offset \| _IntPair`), not a column.
        label, written, _, _, note = (cell.strip() for cell in
                                      re.split(r"(?<!\\)\|", line.strip()[1:-1]))
        rows[label] = (written.strip("`"), note)
    return rows


SAMPLES = {"Offset": (3, 4), "Size": (3, 4), "Region": (1, 2, 3, 4), "Spacing": (1, 2, 3, 4)}
TEN = {"`+`", "`-`", "`*`", "`in`", "`==`", "`len`", "indexing", "iteration", "truth", "hash"}


# The rows of a declared operator come from its stub, which stubtest holds to the module; these
# check the rows that say what a class does without one.
@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_the_operator_tables_say_what_the_classes_do(cls):
    rows = operator_rows(page(cls.__name__), cls.__name__)
    assert TEN <= set(rows) <= TEN | {"unary `-`", "`!=`"}
    value = cls(*SAMPLES[cls.__name__])
    names = {cls.__name__.lower(): value, "other": 2, "item": value[1]}
    for label, (written, note) in rows.items():
        if note.startswith("not supported"):
            with pytest.raises(TypeError):
                eval(written, names)
        elif note.startswith("through iteration"):
            assert eval(written, names) is True
            assert eval(written, names | {"item": object()}) is False
        else:
            assert re.fullmatch(r"\[`__\w+__`\]\(#\w+\)", note), (label, note)


def test_the_changelog_describes_the_declared_version():
    version = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]["version"]
    releases = re.findall(r"^## \[([^\]]+)\]", (ROOT / "CHANGELOG.md").read_text(), re.MULTILINE)
    # The newest entry comes first: the changes not yet released, or the declared version.
    assert releases[:1] in (["Unreleased"], [version]) and version in releases, releases
