"""Every example of the documentation site runs and prints what the site says: the `>>>`
examples of the stubs' docstrings (the reference pages are written from them) and those of every
other page of docs/, with the parts of README.md and CHANGELOG.md the pages include."""

import ast
import contextlib
import doctest
import io
import re
import sys
import types
from pathlib import Path

import pytest

import kestrum_speedups

pytestmark = pytest.mark.checkout

ROOT = Path(__file__).resolve().parent.parent
DOCS = ROOT / "docs"
STUBS = ROOT / "kestrum_speedups-stubs" / "__init__.pyi"
# The reference pages are the stubs' docstrings (scripts/reference.py --check holds them to the
# stubs), whose examples run below, one docstring at a time.
GENERATED = DOCS / "reference"

FENCE = re.compile(r"^```(?P<lang>\w*)\n(?P<body>.*?)^```$", re.MULTILINE | re.DOTALL)
# pymdownx.snippets, as mkdocs.yml sets it up: a line `--8<-- "FILE"` or `--8<-- "FILE:NAME"`
# includes that file, or the part of it between `--8<-- [start:NAME]` and `--8<-- [end:NAME]`.
SNIPPET = re.compile(r'^--8<-- "(?P<file>[^":]+)(?::(?P<section>[\w-]+))?"$', re.MULTILINE)
FLAGS = doctest.ELLIPSIS


def included(text):
    """`text` with every snippet line replaced by what it includes."""
    def include(match):
        source = (ROOT / match["file"]).read_text()
        if match["section"]:
            section = re.escape(match["section"])
            source = re.search(rf"--8<-- \[start:{section}\][^\n]*\n(.*?)^[^\n]*--8<-- \[end:{section}\]",
                               source, re.MULTILINE | re.DOTALL)[1]
        return source
    return SNIPPET.sub(include, text)


def page_namespace(name):
    """A fresh module for a page's examples, known to sys.modules so that a class an example
    defines can be pickled as a user's own module's would be."""
    module = types.ModuleType(name)
    sys.modules[name] = module
    return module.__dict__


def run_examples(text, name, globs):
    """Runs the `>>>` examples of `text` (a docstring, or a code block's body) in `globs`; returns
    what the runner reported, empty when every example printed what `text` says, and the number
    of examples."""
    test = doctest.DocTestParser().get_doctest(text, globs, name, name, 0)
    test.globs = globs  # not the copy the parser made: later blocks see what this one defined
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    out = io.StringIO()
    runner.run(test, out=out.write, clear_globs=False)
    return out.getvalue(), len(test.examples)


def run_page(text, name):
    """Runs every code block of a page in order in one namespace, as a reader would type them:
    the `>>>` examples as doctests, plain Python blocks as they are. A `text` block right after a
    plain one is what that one prints. Returns the failures and the number of examples run."""
    module_name = "ks_docs_" + re.sub(r"\W", "_", name)
    globs = page_namespace(module_name)
    blocks = list(FENCE.finditer(included(text)))
    failures, count = [], 0
    try:
        for block, after in zip(blocks, blocks[1:] + [None]):
            if block["lang"] not in ("python", "pycon", "py"):
                continue
            body = block["body"]
            if re.search(r"^>>> ", body, re.MULTILINE):
                report, examples = run_examples(body, name, globs)
                count += examples
                if report:
                    failures.append(report)
                continue
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                exec(compile(body, name, "exec"), globs)
            if after is not None and after["lang"] == "text":
                count += 1
                if out.getvalue() != after["body"]:
                    failures.append(f"{name}: the block\n{body}printed\n{out.getvalue()}"
                                    f"and not what the page shows:\n{after['body']}")
    finally:
        del sys.modules[module_name]
    return failures, count


def pages():
    return sorted(path for path in DOCS.rglob("*.md") if GENERATED not in path.parents)


@pytest.mark.parametrize("path", pages(), ids=lambda p: str(p.relative_to(DOCS)))
def test_the_examples_of_a_page_print_what_it_shows(path):
    failures, count = run_page(path.read_text(), str(path.relative_to(ROOT)))
    assert not failures, "\n".join(failures)
    # The changelog and the measurements show none; every other page teaches by example.
    assert count or path.relative_to(DOCS).as_posix() in ("changelog.md", "guide/performance.md")


def docstrings():
    """(name, docstring) for the module, each class and each member of the stubs."""
    tree = ast.parse(STUBS.read_text())
    yield "kestrum_speedups", ast.get_docstring(tree)
    for cls in (node for node in tree.body if isinstance(node, ast.ClassDef)):
        yield cls.name, ast.get_docstring(cls)
        for fn in (node for node in cls.body if isinstance(node, ast.FunctionDef)):
            yield f"{cls.name}.{fn.name}", ast.get_docstring(fn)


def stub_namespace():
    return {"__name__": "ks_docs_stubs",
            **{name: getattr(kestrum_speedups, name) for name in kestrum_speedups.__all__}}


@pytest.mark.parametrize(("name", "doc"), [pytest.param(name, doc, id=name)
                                           for name, doc in docstrings()])
def test_the_examples_of_a_docstring_print_what_it_shows(name, doc):
    # Each docstring stands alone, as an editor shows it: the four classes are in scope.
    report, count = run_examples(doc, name, stub_namespace())
    assert not report, report
    assert count or name == "kestrum_speedups"


def test_a_wrong_result_and_a_failing_plain_block_are_reported():
    page = ("# A page\n\n```pycon\n>>> from kestrum_speedups import Offset\n"
            ">>> Offset(1, 2) + (1, 1)\nOffset(x=2, y=4)\n```\n")
    failures, count = run_page(page, "wrong.md")
    assert count == 2 and len(failures) == 1
    assert "Expected:\n    Offset(x=2, y=4)\nGot:\n    Offset(x=2, y=3)" in failures[0]
    with pytest.raises(ZeroDivisionError):
        run_page("```python\n1 / 0\n```\n", "plain.md")
    failures, count = run_page("```python\nprint(1 + 1)\n```\n\nprints\n\n```text\n3\n```\n",
                               "output.md")
    assert count == 1 and "printed\n2\nand not what the page shows:\n3\n" in failures[0]


def test_snippets_include_what_the_site_includes():
    text = included('--8<-- "README.md:tour"\n')
    assert text.startswith("Every class is a small immutable record")
    assert "Region.from_union" in text and "--8<--" not in text
