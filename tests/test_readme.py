"""README.md shows real behaviour: its examples run and print what it claims."""

import contextlib
import doctest
import io
import re
from pathlib import Path

README = Path(__file__).resolve().parent.parent / "README.md"


def test_interactive_examples_print_what_the_readme_shows():
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = doctest.testfile(str(README), module_relative=False,
                                  optionflags=doctest.ELLIPSIS)
    assert result.attempted > 0
    assert result.failed == 0, out.getvalue()


def test_plain_code_blocks_run():
    blocks = re.findall(r"```python\n(.*?)```", README.read_text(), re.DOTALL)
    plain = [block for block in blocks if ">>>" not in block]
    assert plain
    for block in plain:
        with contextlib.redirect_stdout(io.StringIO()):
            exec(compile(block, str(README), "exec"), {})
