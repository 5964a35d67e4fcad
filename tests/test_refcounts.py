"""Repeated calls of every member, on every success and error path, must leave the reference
counts of the receiver, the arguments (and the items of tuple and list arguments) and the four
classes unchanged, and must not make traced memory grow. A leaked result, a leaked iterator
item or a missing release on an error path shows up here."""

import copy
import copyreg
import gc
import pickle
import sys
import tracemalloc

import pytest

from member_calls import CASES, CLASSES, all_members, binding_cases, members_with_parameters
from member_calls import namespace

WARMUP = 50
REPEAT = 300
# A leak grows memory in every batch of REPEAT calls (a single int per call adds about
# 32 bytes * REPEAT); a cache filling up once grows it in one batch only.
MEMORY_SLACK = 2048


def watched_objects(code, ns):
    objects = list(CLASSES.values())
    for name in code.co_names:
        if name in ns:
            value = ns[name]
            objects.append(value)
            if isinstance(value, (tuple, list)):
                objects.extend(value)
    return objects


def call_repeatedly(code, ns, raises, times):
    for _ in range(times):
        if raises is None:
            eval(code, ns)
            continue
        try:
            eval(code, ns)
        except raises:
            continue
        raise AssertionError(f"did not raise {raises.__name__}")


def memory_growth(code, ns, raises):
    memory = tracemalloc.get_traced_memory()[0]
    call_repeatedly(code, ns, raises, REPEAT)
    return tracemalloc.get_traced_memory()[0] - memory


def check_no_leak(expr, raises, extra=None):
    ns = namespace() | (extra or {})
    code = compile(expr, expr, "eval")
    watched = watched_objects(code, ns)
    gc.disable()  # a collection could free garbage that also refers to a watched object
    tracemalloc.start()
    try:
        call_repeatedly(code, ns, raises, WARMUP)
        before = [sys.getrefcount(obj) for obj in watched]
        growth = min(memory_growth(code, ns, raises) for _ in range(2))
        after = [sys.getrefcount(obj) for obj in watched]
    finally:
        tracemalloc.stop()
        gc.enable()
    changed = [(repr(watched[i]), before[i], after[i])
               for i in range(len(watched)) if after[i] != before[i]]
    assert not changed, f"reference counts changed (object, before, after): {changed}"
    assert growth < MEMORY_SLACK, f"traced memory grew by {growth} bytes over {REPEAT} calls"


@pytest.mark.parametrize("case", CASES, ids=lambda c: c.id)
def test_member_call_keeps_counts_and_memory(case):
    check_no_leak(case.expr, case.raises)


@pytest.mark.parametrize("member", list(members_with_parameters()))
def test_binding_errors_keep_counts_and_memory(member):
    for case in binding_cases(member):
        check_no_leak(case.expr, case.raises)


@pytest.mark.parametrize("member", list(all_members()))
def test_every_member_is_in_the_call_table(member):
    assert any(c.member == member and c.raises is None for c in CASES), \
        "no success case in tests/member_calls.py (a slot's calls are written in HAND_CASES)"


def test_every_call_in_the_table_names_a_member():
    assert {c.member for c in CASES} - set(all_members()) == set()


# Copying goes through the reducer in copyreg's dispatch table, which is no class member.
# copy.deepcopy takes the same path, but CPython 3.12's copy module itself keeps 56 bytes per
# call of any class copied through a reducer (a plain Python class with __reduce__ too), so its
# memory would not tell anything about this module.
COPYING = {"copy": copy.copy, "dumps": pickle.dumps,
           "reduce": copyreg.dispatch_table[CLASSES["Region"]]}
COPY_CASES = [
    ("copy(o)", None), ("copy(s)", None), ("copy(r)", None), ("copy(sp)", None),
    ("reduce(r)", None), ("reduce(pair)", TypeError), ("dumps(r)", pickle.PicklingError),
]


@pytest.mark.parametrize("expr, raises", COPY_CASES, ids=[case[0] for case in COPY_CASES])
def test_copying_keeps_counts_and_memory(expr, raises):
    check_no_leak(expr, raises, extra=COPYING)


def test_harness_notices_a_kept_reference():
    kept = []
    with pytest.raises(AssertionError, match="reference counts changed"):
        check_no_leak("keep(o)", None, extra={"keep": kept.append})


def test_harness_notices_growing_memory():
    kept = []
    with pytest.raises(AssertionError, match="traced memory grew"):
        check_no_leak("keep(bytearray(64))", None, extra={"keep": kept.append})


# On a debug CPython (Py_DEBUG) the interpreter keeps the total of all reference counts. Over
# many calls of a member it moves exactly as over as many calls of a no-op that takes the same
# path (returning, or raising the same exception): any difference is a reference the member took
# and never gave back, on an object the tests do not watch. A module built without Py_DEBUG
# against a debug interpreter shows up here too, since its own increments are not counted.
TOTAL_CALLS = 1000


def debug_build(test):
    """The total is the whole process's: in a pytest-xdist worker, the thread that talks to the
    controller moves it too. So these tests run in the serial part, alone in their process."""
    return pytest.mark.serial(pytest.mark.skipif(
        not hasattr(sys, "gettotalrefcount"),
        reason="needs a debug build of CPython (sys.gettotalrefcount)")(test))


def total_drift(expr, raises, extra=None):
    ns = namespace() | (extra or {})
    code = compile(expr, expr, "eval")
    gc.disable()
    try:
        call_repeatedly(code, ns, raises, WARMUP)
        before = sys.gettotalrefcount()
        call_repeatedly(code, ns, raises, TOTAL_CALLS)
        return sys.gettotalrefcount() - before
    finally:
        gc.enable()


def no_op_drift(raises):
    if raises is None:
        return total_drift("no_op()", None, extra={"no_op": lambda: None})

    def fail():
        raise raises.__new__(raises)  # some (UnicodeEncodeError) cannot be made without arguments
    return total_drift("fail()", raises, extra={"fail": fail})


@debug_build
@pytest.mark.parametrize("case", CASES, ids=lambda c: c.id)
def test_member_call_keeps_the_total_reference_count(case):
    assert total_drift(case.expr, case.raises) == no_op_drift(case.raises)


@debug_build
@pytest.mark.parametrize("member", list(members_with_parameters()))
def test_binding_errors_keep_the_total_reference_count(member):
    for case in binding_cases(member):
        assert total_drift(case.expr, case.raises) == no_op_drift(case.raises), case.expr


@debug_build
@pytest.mark.parametrize("expr, raises", COPY_CASES, ids=[case[0] for case in COPY_CASES])
def test_copying_keeps_the_total_reference_count(expr, raises):
    assert total_drift(expr, raises, COPYING) == no_op_drift(raises)


@debug_build
def test_total_check_notices_a_kept_reference():
    kept = []
    drift = total_drift("keep(o)", None, extra={"keep": kept.append})
    assert drift - no_op_drift(None) == TOTAL_CALLS
