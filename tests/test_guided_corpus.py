"""The guided fuzzer's corpus (tests/fuzz_corpus/, kept by `make fuzz-guided-corpus`) replayed
against the build under test: every call each file decodes into must give the same outcome on
the extension as on the twin. See tests/guided.py for the decoding and the comparison."""

import pathlib

import pytest

import guided
from member_calls import REGISTRATION

CORPUS = sorted((pathlib.Path(__file__).parent / "fuzz_corpus").iterdir())


@pytest.mark.parametrize("path", CORPUS, ids=lambda path: path.name)
def test_corpus_behaves_like_the_twin(path):
    guided.check(path.read_bytes())


def test_corpus_reaches_every_member():
    # A corpus minimised from a run too short, or packed wrongly, loses members first.
    calls = " ".join(source for path in CORPUS for source in guided.decode(path.read_bytes()))
    names = {name for m in REGISTRATION.values()
             for name in m.properties + m.methods + m.class_methods}
    assert {name for name in names if f".{name}" not in calls} == set()
    assert all(f"{cls}(" in calls for cls in REGISTRATION)
