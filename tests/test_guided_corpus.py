"""The guided fuzzer's corpus (tests/fuzz_corpus/, kept by `make fuzz-guided-corpus`) replayed
against the build under test: every call each file decodes into must give the same outcome on
the extension as on the twin. See tests/guided.py for the decoding and the comparison."""

import pathlib

import pytest

import guided

CORPUS = sorted((pathlib.Path(__file__).parent / "fuzz_corpus").iterdir())


@pytest.mark.parametrize("path", CORPUS, ids=lambda path: path.name)
def test_corpus_behaves_like_the_twin(path):
    guided.check(path.read_bytes())

