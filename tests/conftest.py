"""Hypothesis profiles for the whole suite.

`ks` (loaded by default) is Hypothesis's default without the per-example deadline, since
timings on a busy machine are no signal here. `long` searches far longer: select it with
`--hypothesis-profile=long` or by setting KS_DIFF_LONG=1 in the environment.

`make tsan` runs only the thread tests, which need no Hypothesis, in an environment without it
(importing it under ThreadSanitizer takes seconds).
"""

import os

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
