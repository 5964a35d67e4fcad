"""docs/reference.md is what scripts/reference.py writes from the stubs, it leaves out no member
the module has, and its operator tables say what the classes do; CHANGELOG.md describes the
version that pyproject.toml declares."""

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


def test_a_changed_docstring_is_found(reference, tmp_path, monkeypatch):
    stubs = tmp_path / "__init__.pyi"
    stubs.write_text(reference.STUBS.read_text().replace('"""The column."""', '"""A column."""'))
    assert stubs.read_text() != reference.STUBS.read_text()
    copy = tmp_path / "reference.md"
    copy.write_text(reference.REFERENCE.read_text())
    monkeypatch.setattr(reference, "STUBS", stubs)
    monkeypatch.setattr(reference, "REFERENCE", copy)
    monkeypatch.setattr(reference, "ROOT", tmp_path)
    with pytest.raises(SystemExit, match="reference.md is not what the stubs give"):
        reference.main(["--check"])


def test_an_operator_without_a_spelling_stops_the_script(reference):
    source = '"""M."""\nclass A:\n    """A."""\n    def __matmul__(self, other: A, /) -> A:\n' \
             '        """@."""\n'
    with pytest.raises(SystemExit, match="no operator spelling for __matmul__"):
        reference.render(source)


@pytest.fixture(scope="module")
def text():
    return (ROOT / "docs" / "reference.md").read_text()


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_every_member_of_the_module_has_an_entry(cls, text):
    # Everything callable by name, the underscore twins included; the dunders CPython adds to
    # every class (__class__, __doc__, __init_subclass__, ...) are not the module's.
    names = [name for name in dir(cls) if not name.startswith("__")]
    assert len(names) > 5
    missing = [name for name in names if f"### `{cls.__name__}.{name}`" not in text]
    assert not missing
    assert f"\n## {cls.__name__}\n" in text


def operator_rows(text, class_name):
    table = text.split(f"### {class_name}: operators\n", 1)[1].strip().split("\n\n", 1)[0]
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
def test_the_operator_tables_say_what_the_classes_do(cls, text):
    rows = operator_rows(text, cls.__name__)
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
