#!/usr/bin/env python3
"""Writes the reference pages of the documentation site, docs/reference/, from the type stubs
(kestrum_speedups-stubs/__init__.pyi): the stubs' docstrings are what an editor shows on hover,
and this turns the same text into pages, so the two never say different things.

docs/reference/index.md has the module's docstring, the classes and the type aliases used in
the signatures, explained by the comments above them in the stubs. Each class gets a page of its
own, docs/reference/<class>.md: its docstring, a table of its operators, a table of its members,
then every member in stub order with its kind (constructor, property, method, class method,
operator), its signature and its docstring. The `>>>` examples of a docstring become code blocks;
the test suite runs them (tests/test_doc_examples.py).

    reference.py          rewrite the pages of docs/reference/
    reference.py --check  change nothing; fail if a page is not what the stubs give
                          (tests/test_reference.py and the site's build run this)
"""

import ast
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STUBS = ROOT / "kestrum_speedups-stubs" / "__init__.pyi"
REFERENCE = ROOT / "docs" / "reference"

# Every operator a class may define, in the order of its table: the dunder, the name the table
# gives it, and how it is written ({v} is the receiver). A dunder in the stubs that is not here
# stops the script, so a new operator cannot go missing from the tables.
OPERATORS = (
    ("__add__", "`+`", "{v} + other"),
    ("__sub__", "`-`", "{v} - other"),
    ("__mul__", "`*`", "{v} * other"),
    ("__neg__", "unary `-`", "-{v}"),
    ("__contains__", "`in`", "item in {v}"),
    ("__eq__", "`==`", "{v} == other"),
    ("__ne__", "`!=`", "{v} != other"),
    ("__len__", "`len`", "len({v})"),
    ("__getitem__", "indexing", "{v}[index]"),
    ("__iter__", "iteration", "iter({v})"),
    ("__bool__", "truth", "bool({v})"),
    ("__hash__", "hash", "hash({v})"),
)
SPELLING = {dunder: (label, spelling) for dunder, label, spelling in OPERATORS}
# Rows every table has, present or not: the operators a reader looks up. The others (unary `-`,
# `!=`) get a row only in the classes that declare them.
ALWAYS = ("__add__", "__sub__", "__mul__", "__contains__", "__eq__", "__len__", "__getitem__",
          "__iter__", "__bool__", "__hash__")


def receiver(class_name):
    return class_name.lower()


def code(text):
    return f"`{text}`"


def cell(text):
    """Text for a Markdown table cell: a `|` inside it (a union type) would end the cell."""
    return text.replace("|", "\\|")


def one_line(doc):
    return " ".join(doc.split())


def summary(doc):
    """The first sentence of a docstring, on one line."""
    first = one_line(doc.split("\n\n")[0])
    return re.split(r"(?<=\.)\s", first, maxsplit=1)[0]


def parameters(args, skip_first):
    """The parameter list of a function as written in Python, without self or cls."""
    positional = args.posonlyargs + args.args
    defaults = [None] * (len(positional) - len(args.defaults)) + list(args.defaults)
    items = []
    for index, (arg, default) in enumerate(zip(positional, defaults)):
        if not (skip_first and index == 0):
            items.append(parameter(arg, default))
        if args.posonlyargs and index == len(args.posonlyargs) - 1:
            items.append("/")
    if args.vararg:
        items.append("*" + parameter(args.vararg, None))
    elif args.kwonlyargs:
        items.append("*")
    for arg, default in zip(args.kwonlyargs, args.kw_defaults):
        items.append(parameter(arg, default))
    if args.kwarg:
        items.append("**" + parameter(args.kwarg, None))
    return ", ".join(items)


def parameter(arg, default):
    text = arg.arg
    if arg.annotation is not None:
        text += ": " + ast.unparse(arg.annotation)
        if default is not None:
            text += " = " + ast.unparse(default)
    elif default is not None:
        text += "=" + ast.unparse(default)
    return text


def returns(fn):
    return " -> " + ast.unparse(fn.returns) if fn.returns is not None else ""


def kind_of(fn):
    decorators = {ast.unparse(d) for d in fn.decorator_list}
    if fn.name == "__new__":
        return "constructor"
    if "property" in decorators:
        return "property"
    if "classmethod" in decorators:
        return "class method"
    if fn.name.startswith("__") and fn.name.endswith("__"):
        if fn.name not in SPELLING:
            raise SystemExit(f"{STUBS.name}: no operator spelling for {fn.name}: add it to "
                             "OPERATORS in scripts/reference.py")
        return "operator"
    return "method"


def signature(class_name, fn, kind):
    v = receiver(class_name)
    if kind == "constructor":
        return f"{class_name}({parameters(fn.args, skip_first=True)})"
    if kind == "property":
        return f"{v}.{fn.name}{returns(fn)}"
    if kind == "class method":
        return f"{class_name}.{fn.name}({parameters(fn.args, skip_first=True)}){returns(fn)}"
    return f"{v}.{fn.name}({parameters(fn.args, skip_first=True)}){returns(fn)}"


def aliases(tree, lines):
    """(name, what it stands for, the comment above it) for each TypeAlias of the stubs. Aliases
    that follow one another with no comment between share the comment above the first."""
    found, comment, previous_end = [], "", None
    for node in tree.body:
        if not (isinstance(node, ast.AnnAssign) and ast.unparse(node.annotation) == "TypeAlias"):
            continue
        above = []
        number = node.lineno - 1  # the line above, counted from 1
        while number >= 1 and lines[number - 1].lstrip().startswith("#"):
            above.insert(0, lines[number - 1].lstrip()[1:].strip())
            number -= 1
        if above:
            comment = " ".join(above)
        elif previous_end is None or node.lineno != previous_end + 1:
            raise SystemExit(f"{STUBS.name}: the alias {node.target.id} has no comment above it")
        found.append((node.target.id, ast.unparse(node.value), comment))
        previous_end = node.end_lineno
    return found


def operator_table(class_name, members):
    v = receiver(class_name)
    declared = {fn.name: fn for fn, kind in members if kind == "operator"}
    rows = ["| operator | written | takes | gives | |", "|---|---|---|---|---|"]
    for dunder, label, spelling in OPERATORS:
        if dunder not in declared and dunder not in ALWAYS:
            continue
        written = code(spelling.format(v=v))
        fn = declared.get(dunder)
        if fn is not None:
            operands = (fn.args.posonlyargs + fn.args.args)[1:]
            takes = code(ast.unparse(operands[0].annotation)) if operands else ""
            gives = code(ast.unparse(fn.returns))
            rows.append(f"| {label} | {written} | {cell(takes)} | {cell(gives)} | "
                        f"[`{dunder}`](#{anchor(class_name, dunder)}) |")
        elif dunder == "__contains__" and "__iter__" in declared:
            # Without __contains__ CPython answers `in` by iterating and comparing each item.
            rows.append(f"| {label} | {written} | `object` | `bool` | through iteration: "
                        f"whether `item` equals one of the values |")
        else:
            rows.append(f"| {label} | {written} | | | not supported: `TypeError` |")
    return "\n".join(rows)


def anchor(class_name, member):
    """The anchor of a member's heading, as MkDocs (and GitHub) make it: lower case, the backticks
    and the dot dropped."""
    return f"{class_name}{member}".lower()


def page_name(class_name):
    return f"{class_name.lower()}.md"


GENERATED = ("<!-- Written by scripts/reference.py from kestrum_speedups-stubs/__init__.pyi: edit "
             "the stubs and run the script, not this file. -->")


def docstring(doc):
    """A docstring as Markdown: its prose as it is, each run of `>>>` examples (with the output
    lines that follow them) in a code block."""
    out = []
    for paragraph in (doc or "").split("\n\n"):
        if paragraph.lstrip().startswith(">>>"):
            out.append("```pycon\n" + paragraph.strip("\n") + "\n```")
        else:
            out.append(paragraph)
    return "\n\n".join(out)


def render_index(tree, lines, classes):
    out = ["# Reference", "", GENERATED, "", ast.get_docstring(tree), ""]
    out.append("One page for each class: "
               + ", ".join(f"[`{c.name}`]({page_name(c.name)})" for c in classes)
               + ". Each signature is written as it is called, with the receiver named after its "
               "class (`region.clip(...)`); the types in the signatures are those of the stubs, "
               "and every entry shows calls and what they give.")
    out += ["", "| class | |", "|---|---|"]
    out += [f"| [`{c.name}`]({page_name(c.name)}) | {cell(summary(ast.get_docstring(c) or ''))} |"
            for c in classes]
    out += ["", "## Types in the signatures", "", "| name | stands for | |", "|---|---|---|"]
    for name, value, comment in aliases(tree, lines):
        out.append(f"| `{name}` | {cell(code(value))} | {cell(comment)} |")
    return "\n".join(out).rstrip() + "\n"


def render_class(cls):
    members = [(fn, kind_of(fn)) for fn in cls.body if isinstance(fn, ast.FunctionDef)]
    out = [f"# {cls.name}", "", GENERATED, "", docstring(ast.get_docstring(cls)), "",
           "## Operators", "", operator_table(cls.name, members), "",
           "## Members", "", "| member | kind | |", "|---|---|---|"]
    out += [f"| [`{fn.name}`](#{anchor(cls.name, fn.name)}) | {kind} | "
            f"{cell(summary(ast.get_docstring(fn) or ''))} |" for fn, kind in members]
    for fn, kind in members:
        out += ["", f"## `{cls.name}.{fn.name}`", "",
                f"*{kind}*" + (f" ({code(SPELLING[fn.name][1].format(v=receiver(cls.name)))})"
                               if kind == "operator" else ""),
                "", "```python", signature(cls.name, fn, kind), "```", "",
                docstring(ast.get_docstring(fn))]
    return "\n".join(out).rstrip() + "\n"


def render(source):
    """Every page of the reference: {file name: text}."""
    tree = ast.parse(source)
    classes = [node for node in tree.body if isinstance(node, ast.ClassDef)]
    pages = {"index.md": render_index(tree, source.splitlines(), classes)}
    for cls in classes:
        pages[page_name(cls.name)] = render_class(cls)
    return pages


def stale(pages):
    """The pages of docs/reference/ that differ from `pages`, and those it should not have."""
    have = {path.name for path in REFERENCE.glob("*.md")} if REFERENCE.is_dir() else set()
    changed = [name for name, text in pages.items()
               if name not in have or (REFERENCE / name).read_text() != text]
    return changed + sorted(have - set(pages))


def main(argv):
    check = argv == ["--check"]
    if argv and not check:
        raise SystemExit(__doc__)
    pages = render(STUBS.read_text())
    differ = stale(pages)
    if check:
        if differ:
            raise SystemExit(f"{REFERENCE.relative_to(ROOT)}/ is not what the stubs give: "
                             + ", ".join(differ) + " (run scripts/reference.py)")
        return
    REFERENCE.mkdir(parents=True, exist_ok=True)
    for name in differ:
        if name in pages:
            (REFERENCE / name).write_text(pages[name])
        else:
            (REFERENCE / name).unlink()
        print(f"reference: rewrote {REFERENCE.relative_to(ROOT)}/{name}")


if __name__ == "__main__":
    main(sys.argv[1:])
