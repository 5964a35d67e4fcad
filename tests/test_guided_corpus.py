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



def test_every_call_names_what_it_calls():
    """Written as `make fuzz-guided-corpus` packs it: a call stands for the same member however
    the member lists change."""
    for path in CORPUS:
        for frame in guided.frames(path.read_bytes()):
            name = guided.Reader(frame[1:]).name().decode("latin-1")
            assert name in guided.MEMBERS or name in guided.PROTOCOL_BY_NAME, (path.name, frame)


def test_a_reordered_member_list_replays_the_same_calls(monkeypatch):
    data = b"".join(path.read_bytes() for path in CORPUS)
    calls = guided.decode(data[:4096])
    monkeypatch.setattr(guided, "MEMBERS", guided.MEMBERS[::-1] + ["Region.added"])
    monkeypatch.setattr(guided, "PROTOCOL", guided.PROTOCOL[::-1])
    assert guided.decode(data[:4096]) == calls
