"""Eight threads at once, for a while: every member on shared values, `Region.from_union` over
lists that other threads change, and the first calls of a fresh interpreter (its first import,
first keyword calls, first errors). Meant for a free-threaded CPython with the GIL forced off
(PYTHON_GIL=0), where the calls really overlap, and for its ThreadSanitizer build (`make tsan`),
which sees the races that give no wrong result; with the GIL they must hold all the more.

Each test runs for KS_STRESS_SECONDS (default 1) seconds; `make tsan` gives them longer.
"""

import os
import random
import subprocess
import sys
import textwrap
import threading
import time

import pytest

from kestrum_speedups import Region
from member_calls import CASES, namespace, outcome

pytestmark = [pytest.mark.stress, pytest.mark.serial]

THREADS = 8
SECONDS = float(os.environ.get("KS_STRESS_SECONDS", "1"))
SHOWN = 5  # failures listed in a report


def run_threads(workers):
    """Runs each worker(deadline, failures) in a thread of its own, started together, until the
    deadline; gives back what they put into `failures`."""
    failures = []
    barrier = threading.Barrier(len(workers))

    def run(worker):
        barrier.wait()
        try:
            worker(time.monotonic() + SECONDS, failures)
        except BaseException as exc:  # noqa: BLE001 - anything a thread raises is a failure
            failures.append(f"{worker.__name__} raised {exc!r}")

    threads = [threading.Thread(target=run, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failures


def test_every_member_on_shared_values():
    ns = namespace()
    codes = [compile(c.expr, c.expr, "eval") for c in CASES]
    expected = [outcome(code, ns) for code in codes]

    def caller(seed):
        def calls(deadline, failures):
            rng = random.Random(seed)
            while time.monotonic() < deadline:
                i = rng.randrange(len(codes))
                got = outcome(codes[i], ns)
                if got != expected[i]:
                    failures.append((codes[i].co_filename, expected[i], got))
        return calls

    failures = run_threads([caller(seed) for seed in range(THREADS)])
    assert not failures, failures[:SHOWN]
    assert [outcome(code, ns) for code in codes] == expected  # nothing shared was changed


def test_from_union_over_lists_that_other_threads_change():
    # Every item is an equal region, but a new object each time: the one an item replaces is
    # freed at once, and the allocations around reuse its memory. A read of a replaced item that
    # finds the memory reused gives another value or another type. That is rare (from none to
    # a few times a second here), so a short run may miss it; ThreadSanitizer sees every read.
    def unit():
        return Region(0, 0, 10, 10)

    shared = [unit() for _ in range(64)]

    def reader(deadline, failures):
        while time.monotonic() < deadline:
            try:
                got = Region.from_union(shared)
            except Exception as exc:  # noqa: BLE001 - any error is a wrong result here
                got = exc
            if got != unit():
                failures.append(repr(got))

    def changer(seed):
        def change(deadline, failures):
            rng = random.Random(seed)
            while time.monotonic() < deadline:
                if rng.random() < 0.05:
                    shared[:] = [unit() for _ in range(len(shared))]  # a new item array
                else:
                    shared[rng.randrange(len(shared))] = unit()
                reuse = [Region(7, 7, 3000 + k, 1) for k in range(4)]
                reuse += [10**6 + k for k in range(4)]
                del reuse
        return change

    failures = run_threads([reader] * (THREADS // 2) + [changer(s) for s in range(THREADS // 2)])
    assert not failures, (len(failures), failures[:SHOWN])


# A fresh interpreter: eight threads import the module at once, then make their first calls at
# once: every member and its binding errors (the first keyword names), errors with cached
# messages, the internal failure whose class is made on first use. All threads make the same
# call together, each on values of its own, so that nothing but the module's own state is
# shared between them while they are in it. They wait for each call by polling rather than at a
# barrier, whose lock would let them through one after another, each after the one before it
# had made its call. Each thread's outcomes must be the ones the same calls give afterwards,
# one at a time, and the failure's class must be one class.
FIRST_USE = """
    import ctypes, sys, threading, time
    THREADS = 8
    opened = [0]  # the last round the main thread has opened
    finished = [0] * THREADS  # the last round each thread has finished
    outcomes = [[] for _ in range(THREADS)]

    def wait_for(round):
        while opened[0] < round:
            time.sleep(0)

    def open_round(round):
        while min(finished) < round - 1:
            time.sleep(0)
        opened[0] = round

    # ctypes.pythonapi's function objects are shared: their types are set once, here, since a
    # thread setting argtypes while another calls through them (free-threaded 3.13) can make
    # that call read a freed converter ("'cell' object is not callable").
    get_slot = ctypes.pythonapi.PyType_GetSlot
    get_slot.restype, get_slot.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_int]

    def richcompare(obj, op):
        slot = get_slot(type(obj), 67)  # Py_tp_richcompare
        compare = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object,
                                    ctypes.c_int)(slot)
        return compare(obj, obj, op)

    def internal_failure(ns):
        try:
            richcompare(ns["o"], 6)  # an operation code no comparison has
        except BaseException as exc:
            return "raises", type(exc).__qualname__, id(type(exc)), exc.args

    def worker(k):
        try:
            wait_for(1)
            import kestrum_speedups
            finished[k] = 1
            wait_for(2)
            for round, call in enumerate(calls, 2):
                wait_for(round)
                outcomes[k].append(call(spaces[k]))
                finished[k] = round
        except BaseException as exc:  # the outcomes show it; the other threads go on
            outcomes[k].append(repr(exc))
            finished[k] = sys.maxsize

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(THREADS)]
    for t in threads:
        t.start()
    assert "kestrum_speedups" not in sys.modules
    open_round(1)
    from member_calls import CASES, binding_cases, members_with_parameters, namespace, outcome
    # What the module makes on first use comes first: the keyword names of a signature, the
    # message of an index error, the name it reads a flag's type by, the failure class.
    firsts = ["Offset(x=n, y=m)", "Size(width=n, height=m)", "Region(x=n, y=m, width=n)",
              "Spacing(top=n, left=m)", "o[2]", "s[2]", "r[4]", "sp[4]",
              "r.translate_inside(r2, n)"]
    exprs = firsts + [c.expr for c in CASES] + [c.expr for m in members_with_parameters()
                                                for c in binding_cases(m)]
    codes = [compile(expr, expr, "eval") for expr in exprs]
    calls = [lambda ns, code=code: outcome(code, ns) for code in codes]
    calls.insert(len(firsts), internal_failure)
    exprs.insert(len(firsts), "internal failure")
    spaces = [namespace() for _ in range(THREADS)]
    for round in range(2, len(calls) + 2):
        open_round(round)
    for t in threads:
        t.join()
    ns = namespace()
    expected = [call(ns) for call in calls]
    wrong = [(exprs[i], expected[i], got)
             for results in outcomes for i, got in enumerate(results) if got != expected[i]]
    print(len(calls), "calls", wrong[:5])
"""


def test_first_calls_of_a_fresh_interpreter_from_many_threads():
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p)}
    deadline, runs = time.monotonic() + SECONDS, 0
    while runs == 0 or time.monotonic() < deadline:
        result = subprocess.run([sys.executable, "-c", textwrap.dedent(FIRST_USE)], env=env,
                                capture_output=True, text=True, timeout=600)
        assert result.returncode == 0, result.stderr[-4000:]
        count, _, wrong = result.stdout.strip().partition(" calls ")
        assert int(count) > len(CASES) and wrong == "[]", result.stdout
        runs += 1
