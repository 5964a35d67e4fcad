"""Members called from many threads at once give the results they give on one thread, and the
first import from several threads at once yields one module object."""

import os
import random
import subprocess
import sys
import textwrap
import threading
import time

import pytest

from hostile import Index
from member_calls import CASES, canonical, namespace, outcome

# Alone on the machine (`make test` runs them after the others): their threads are meant to run
# at once, on cores of their own where the GIL is off.
pytestmark = pytest.mark.serial

THREADS = 8
ROUNDS = 3


class SleepyIndex(Index):
    """Gives the interpreter a chance to switch threads in the middle of a conversion."""

    def __index__(self):
        time.sleep(0)
        return self.value


@pytest.fixture
def busy_switching():
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(interval)


def test_concurrent_calls_match_serial_results(busy_switching):
    ns = namespace() | {"idx": SleepyIndex(1000), "idx1": SleepyIndex(1), "idx3": SleepyIndex(3)}
    codes = [compile(c.expr, c.expr, "eval") for c in CASES]
    expected = [outcome(code, ns) for code in codes]
    mismatches = []
    barrier = threading.Barrier(THREADS)

    def worker(seed):
        order = list(range(len(codes)))
        random.Random(seed).shuffle(order)
        barrier.wait()
        for _ in range(ROUNDS):
            for i in order:
                got = outcome(codes[i], ns)
                if got != expected[i]:
                    mismatches.append((CASES[i].expr, expected[i], got))

    threads = [threading.Thread(target=worker, args=(seed,)) for seed in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not mismatches[:10]
    assert [canonical(ns[name]) for name in ("o", "r", "s", "sp")] == [
        ("Offset", (1000, -2000)), ("Region", (100, 200, 300, 400)), ("Size", (300, 400)),
        ("Spacing", (10, 20, 30, 40))]


def run_fresh(script):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True,
                            text=True, timeout=300, env=os.environ.copy())
    assert result.returncode == 0, result.stderr[-4000:]
    return result.stdout.split()


FIRST_IMPORT = """
    import sys, threading
    assert "kestrum_speedups" not in sys.modules
    barrier = threading.Barrier(12)
    modules, errors = [], []

    def worker():
        barrier.wait()
        try:
            import kestrum_speedups
            modules.append(kestrum_speedups)
        except BaseException as exc:
            errors.append(repr(exc))

    threads = [threading.Thread(target=worker) for _ in range(12)]
    for t in threads: t.start()
    for t in threads: t.join()
    assert not errors, errors
    assert len(modules) == 12 and all(m is sys.modules["kestrum_speedups"] for m in modules)
    print(",".join(modules[0].__all__))
"""

# The loader's create_module runs the init function without the import lock, so every thread
# reaches it; the later ones must get the module the first one made.
RACING_INIT = """
    import importlib.util, sys, threading
    sys.setswitchinterval(1e-6)
    spec = importlib.util.find_spec("kestrum_speedups")
    modules, errors = [], []
    barrier = threading.Barrier(8)

    def worker():
        barrier.wait()
        try:
            modules.append(spec.loader.create_module(spec))
        except BaseException as exc:
            errors.append(repr(exc))

    threads = [threading.Thread(target=worker) for _ in range(8)]
    for t in threads: t.start()
    for t in threads: t.join()
    assert not errors, errors
    assert len(modules) == 8 and all(m is modules[0] for m in modules)
    print(",".join(modules[0].__all__))
"""


@pytest.mark.parametrize("script", [FIRST_IMPORT, RACING_INIT], ids=["import", "racing-init"])
def test_first_import_from_many_threads_gives_one_module(script):
    assert run_fresh(script) == ["Offset,Size,Region,Spacing"]
