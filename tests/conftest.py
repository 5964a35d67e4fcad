"""Hypothesis profiles for the whole suite, and its two parts (--part, below).

`ks` (loaded by default) is Hypothesis's default without the per-example deadline, since
timings on a busy machine are no signal here. `long` searches far longer: select it with
`--hypothesis-profile=long` or by setting KS_DIFF_LONG=1 in the environment.

`make tsan` runs only the thread tests, which need no Hypothesis, in an environment without it
(importing it under ThreadSanitizer takes seconds).
"""

import os

import pytest

# Set when the part run is empty because every selected test is in the other one.
OTHER_PART_ONLY = pytest.StashKey[bool]()

try:
    from hypothesis import settings
except ModuleNotFoundError:
    settings = None

if settings is not None:
    settings.register_profile("ks", deadline=None)
    settings.register_profile("long", parent=settings.get_profile("ks"), max_examples=1000)
    settings.load_profile("long" if os.environ.get("KS_DIFF_LONG") else "ks")


def load_script(name):
    """scripts/<name>.py as a module. Tests call it when they run, not when their file is
    collected: the wheel's test step copies tests/ without scripts/ and deselects those tests,
    but still collects their files."""
    import importlib.util
    from pathlib import Path

    path = Path(__file__).resolve().parent.parent / "scripts" / f"{name}.py"
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# `make test` runs the suite in two parts: the tests marked `serial` alone on the machine, after
# the others, which pytest-xdist spreads over the cores. --part picks one of them; the user's own
# selection (-m, -k, paths) applies to both.
def pytest_addoption(parser):
    parser.addoption("--part", choices=("parallel", "serial"), default=None,
                     help="only the tests marked serial, or only the others (make test runs "
                          "the parallel part with pytest-xdist, then the serial part)")


# After -m and -k have deselected theirs: only what the user selected is split.
@pytest.hookimpl(trylast=True)
def pytest_collection_modifyitems(config, items):
    part = config.getoption("part")
    if part is None:
        return
    keep, other = [], []
    for item in items:
        serial = item.get_closest_marker("serial") is not None
        (keep if serial == (part == "serial") else other).append(item)
    if other:
        config.hook.pytest_deselected(items=other)
        # A part that the selection leaves empty has nothing to fail: the other part runs them.
        config.stash[OTHER_PART_ONLY] = not keep
        if hasattr(config, "workeroutput"):  # a pytest-xdist worker tells the controller
            config.workeroutput["other_part_only"] = not keep
        items[:] = keep
    if part == "parallel":
        # The slow tests (building and installing the package) and the browser's first, so that
        # the longest ones do not start last and leave the other workers idle at the end.
        items.sort(key=lambda item: not any(item.get_closest_marker(name)
                                            for name in ("slow", "browser")))


@pytest.hookimpl(optionalhook=True)
def pytest_testnodedown(node, error):
    """pytest-xdist's controller, as each worker ends: what the workers' collections found."""
    if getattr(node, "workeroutput", {}).get("other_part_only"):
        node.config.stash[OTHER_PART_ONLY] = True


def pytest_sessionfinish(session, exitstatus):
    if exitstatus == pytest.ExitCode.NO_TESTS_COLLECTED and session.config.stash.get(
            OTHER_PART_ONLY, False):
        session.exitstatus = pytest.ExitCode.OK
