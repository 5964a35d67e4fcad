"""Allocation failures, injected with _testcapi.set_nomemory: one allocation at a time, two in a
row, or every allocation from some point on.

Whichever allocations fail, a call ends in MemoryError or in its one right answer: never in
another answer, another error or an abort. The exceptions are what the module defines for a
result CPython could not make (the InternalFailure "Python API call failed", raised only when it
can itself be made) and, around the import, the class-initialisation error with the MemoryError
as its cause. Nothing of a failure lasts: with memory back the module works. Every scenario runs
in a fresh process, since what the module makes once (its classes, interned names, cached
messages, the InternalFailure class) is made by the first call that needs it.
"""
import json
import os
import re
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import pytest

import member_calls
from gil import FREE_THREADED

_testcapi = pytest.importorskip("_testcapi")

ENV = {**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p)}
CLASS_ERROR = "An error occurred while initializing class "
# CPython 3.13.0 itself corrupts its heap when an allocation fails while it fills a new class's
# dict (dictresize under type_ready) or caches an extension (_extensions_cache_set), as
# AddressSanitizer shows: the import sweeps run on 3.12 only.
cpython_import_survives_no_memory = pytest.mark.skipif(
    sys.version_info >= (3, 13), reason="CPython 3.13 crashes on these allocation failures itself")


def run_python(code, *args):
    # One hash seed: the dicts' sizes, and so the allocations and what stays allocated, are
    # the same in every run.
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code), *map(str, args)],
                          capture_output=True, text=True, env={**ENV, "PYTHONHASHSEED": "0"},
                          timeout=120)


# --- import --------------------------------------------------------------------------------

# Offset's comparison slot, callable with any operation code (6 is none: an internal failure).
COMPARE_SLOT = """
    get_slot = ctypes.pythonapi.PyType_GetSlot
    get_slot.restype = ctypes.c_void_p
    get_slot.argtypes = [ctypes.py_object, ctypes.c_int]
    compare = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object,
                                ctypes.c_int)(get_slot(Offset, 67))
"""

# How many allocations fail from the k-th on: one, two in a row, or every one (set_nomemory's
# stop of 0).
FAILING = {"one": 1, "two in a row": 2, "all from k on": None}


def nomemory_range(k, failing):
    count = FAILING[failing]
    return k, 0 if count is None else k + count


CLASSES = ("Offset", "Size", "Region", "Spacing")

# Imports the module (through _imp.create_dynamic, so that the import system's own allocations
# are not counted) once for each failing range of argv[1] (a JSON list of [start, stop], or of
# None for no failure), then once more with memory back, and checks that it works. Prints one
# JSON line: for each attempt, its outcome and the classes then alive (the module keeps each
# class it made for the process); then what the attempts and the last import left, against
# what there was before them: [blocks, references, objects the collector tracks]. An import
# that fails leaves no more than one that succeeds: the last import makes what it did not.
# The test compares the objects the collector tracks (the classes, their dicts and
# descriptors, the module, its __all__): the blocks differ from the control's by a few either
# way with where the failure was, in CPython's own state as much as the module's.
IMPORT = """
    import _imp, gc, importlib.util, json, sys, _testcapi
    # Imported beforehand, since the init imports it: CPython's unmarshalling of a module's code
    # can fail so that the next import of it finds a malformed code object.
    import copyreg
    spec = importlib.util.find_spec("kestrum_speedups")
    blocks = sys.getallocatedblocks
    references = getattr(sys, "gettotalrefcount", lambda: 0)
    counts = [0, 0, 0, 0, 0, 0]  # see SWEEP
    box = [None]
    frame = sys._getframe()  # made now, not by the first exception passing through
    rows = []

    def classes():
        gc.collect()
        return [t.__name__ for t in gc.get_objects() if isinstance(t, type)
                and t.__name__ in """ + repr(CLASSES) + """
                and getattr(t, "__module__", None) == "builtins"]

    gc.collect()
    gc.disable()
    counts[0] = blocks()
    counts[1] = references()
    counts[2] = len(gc.get_objects())
    for failing in json.loads(sys.argv[1]):
        # A full collection empties CPython's free lists (of lists, say), which would give the
        # init objects without allocating.
        gc.collect()
        # No `finally` while memory fails: CPython 3.12 loops for ever entering a handler that
        # needs an int it cannot make.
        if failing is not None:
            _testcapi.set_nomemory(*failing)
        try:
            _imp.create_dynamic(spec)
        except BaseException as exc:
            box[0] = exc
        _testcapi.remove_mem_hooks()
        exc, box[0] = box[0], None
        rows.append(["ok" if exc is None else (f"{type(exc).__name__}: {exc} | "
                                               f"{type(exc.__cause__).__name__}: {exc.__cause__}"),
                     classes()])
        del exc
    module = _imp.create_dynamic(spec)
    # The InternalFailure class, made once by the first internal failure of the process (which
    # a failed attempt may have been), is made here if not.
    import ctypes
    Offset = module.Offset
""" + COMPARE_SLOT + """
    try:
        compare(Offset(), Offset(), 6)
    except BaseException as error:
        assert type(error).__name__ == "InternalFailure", error
    del module, Offset, get_slot, compare
    gc.collect()
    counts[3] = blocks()
    counts[4] = references()
    counts[5] = len(gc.get_objects())
    left = [counts[3] - counts[0], counts[4] - counts[1], counts[5] - counts[2]]
    module = _imp.create_dynamic(spec)
    assert module.__all__ == list(""" + repr(CLASSES) + """), module.__all__
    assert module.Region(1, 2, 3, 4).size == module.Size(3, 4)
    assert [cls.__name__ for cls in map(type, module.Size(3, 4).region.offset)] == ["int", "int"]
    for cls in (module.Offset, module.Size, module.Region, module.Spacing):
        try:
            cls()[4]
        except IndexError as error:  # with the class's own message, made by the init
            assert error.args and error.args[0], (cls, error.args)
    print(json.dumps([rows, left]))
"""


# Runs IMPORT (argv[2]) once for each failing range of argv[1], each time in a child forked
# from this process, which has not loaded the module: a fresh process for every scenario, as a
# new interpreter would be, without an interpreter's start-up each time (the sweeps run a few
# thousand). Prints IMPORT's line of each, in order.
IMPORT_FORKED = """
    import json, os, sys
    import _imp, copyreg, ctypes, gc, importlib.util, _testcapi  # what IMPORT imports
    code = compile(sys.argv[2], "<import>", "exec")
    # What this process holds is never collected in a child: frozen, a collection there does
    # not walk it (nor copy its pages).
    gc.freeze()
    for failing in json.loads(sys.argv[1]):
        read, write = os.pipe()
        sys.stdout.flush()
        sys.stderr.flush()
        pid = os.fork()
        if pid == 0:
            os.close(read)
            os.dup2(write, 1)
            sys.argv[1:] = [json.dumps([failing])]
            try:
                exec(code, {"__name__": "__main__"})
                sys.stdout.flush()
            except BaseException:
                import traceback
                traceback.print_exc()
                sys.stderr.flush()
                os._exit(1)
            os._exit(0)
        os.close(write)
        with os.fdopen(read) as pipe:
            line = pipe.read().strip()
        _, status = os.waitpid(pid, 0)
        if status != 0:
            sys.exit(f"allocations {failing}: the import's process ended with status {status}")
        print(line, flush=True)
"""


def import_outcomes(ranges):
    """IMPORT's [[outcome, classes alive]], left for each failing range, each in a fresh
    process: forked where the system can, else started."""
    if not hasattr(os, "fork"):
        results = [run_python(IMPORT, json.dumps([r])) for r in ranges]
    else:
        results = [run_python(IMPORT_FORKED, json.dumps(ranges), textwrap.dedent(IMPORT))]
    for result in results:
        assert result.returncode == 0, f"allocations {ranges}: {result.stderr[-2000:]}"
    return [json.loads(line) for result in results for line in result.stdout.splitlines()]


def allowed_import_failure(outcome):
    error, _, cause = outcome.partition(" | ")
    if error.startswith("RuntimeError: " + CLASS_ERROR):
        return error[len("RuntimeError: " + CLASS_ERROR):] in CLASSES and cause in (
            "MemoryError: ",
            # PyType_FromSpec can return NULL without an exception after a failed allocation.
            "SystemError: attempted to fetch exception but none was set")
    return outcome in ("MemoryError:  | NoneType: None",
                       "InternalFailure: could not append __name__ to __all__ | NoneType: None")


def made_from(rows, name):
    """The first allocation whose failure leaves class `name` made: the one after its
    creation, as the classes are made in order and once made stay (None: none of these)."""
    unmade = [k for k, (_, alive) in rows.items() if name not in alive]
    return max(unmade) + 1 if unmade else None


@cpython_import_survives_no_memory
@pytest.mark.parametrize("failing", FAILING)
def test_every_allocation_of_the_import_may_fail(failing):
    """Each failure leaves nothing half-made behind: the next import succeeds and works, and
    no more objects stay than after an import that never failed. A single failure ends in the
    outcome of where it happens."""
    rows, lefts = {}, {}
    workers = min(8, os.cpu_count() or 1)
    with ThreadPoolExecutor(max_workers=workers) as pool:
        # The control: armed as every other run, but past the init's last allocation.
        [((control,), control_left)] = import_outcomes([[10**6, 10**6 + 1]])
        assert control == ["ok", list(CLASSES)]
        batch = 64
        start = 0
        # Until a whole batch imports cleanly: past the init's last allocation. Each worker's
        # process runs its share of the batch.
        while start < 5000:
            ks = range(start, start + batch)
            shares = [[nomemory_range(k, failing) for k in ks[i::workers]] for i in range(workers)]
            for i, found in enumerate(pool.map(import_outcomes, shares)):
                for k, ((row,), left) in zip(ks[i::workers], found):
                    rows[k], lefts[k] = row, left
            start += batch
            if {rows[k][0] for k in ks} == {"ok"}:
                break
    # The objects the collector tracks (classes, their dicts and descriptors, the module) are
    # as after the import that never failed.
    assert {k: left for k, left in lefts.items() if left[2] != control_left[2]} == {}
    failures = {k: o for k, (o, _) in rows.items() if o != "ok"}
    assert [o for o in failures.values() if not allowed_import_failure(o)] == []
    seen = {o.split(" | ")[0] for o in failures.values()}
    assert "MemoryError: " in seen
    # A class's creation fails only while the classes before it are made, and it is not.
    assert {k: (o, rows[k][1]) for k, o in failures.items() if o.startswith("RuntimeError")
            and rows[k][1] != list(CLASSES[:CLASSES.index(o.split(" | ")[0].split()[-1])])} == {}
    if failing != "one":
        return  # the class-initialisation error needs memory of its own
    # The class-initialisation error comes from one run of allocations for each class, its
    # creation, which ends where a failure starts to leave the class made; everywhere else a
    # failure is a MemoryError.
    runs = {name: sorted(k for k, o in failures.items()
                         if o.startswith("RuntimeError: " + CLASS_ERROR + name + " |"))
            for name in CLASSES}
    for name in CLASSES:
        end, run = made_from(rows, name), runs[name]
        assert end is not None and run == list(range(end - len(run), end)) and run, (name, run)
    in_runs = {k for run in runs.values() for k in run}
    assert {k: o for k, o in failures.items() if k not in in_runs
            and o.startswith("RuntimeError")} == {}


# The classes made before a failed import stay alive (the module holds them for the process),
# and CPython's garbage collector can still hand them out. One of them may then need a class the
# import never made: it is made on that first need, and when that fails too, the call fails with
# an internal failure.
AFTER_FAILED_IMPORT = """
    import _imp, copyreg, gc, importlib.util, sys, _testcapi  # copyreg: as in IMPORT_ONCE
    spec = importlib.util.find_spec("kestrum_speedups")
    # The collector runs only where this script asks: one that ran inside an armed window could
    # take the failing allocation for itself, and CPython drops a failure there.
    gc.disable()

    def attempt(call, k):
        box = [None, None]
        _testcapi.set_nomemory(k, k + 1)
        try:
            box[0] = call()
        except BaseException as exc:
            box[1] = exc
        finally:
            _testcapi.remove_mem_hooks()
        return box

    # The import's allocations fail in turn until it fails making Region, after Offset and Size.
    for k in range(5000):
        _, error = attempt(lambda: _imp.create_dynamic(spec), k)
        assert error is not None, "imported before Region failed"
        if str(error) == "An error occurred while initializing class Region":
            break
    gc.collect()  # the half-made classes of the failed attempts
    [Size] = [t for t in gc.get_objects() if isinstance(t, type) and t.__name__ == "Size"
              and getattr(t, "__module__", None) == "builtins"]
    size = Size(3, 4)
    outcomes = set()
    for k in range(5000):
        result, error = attempt(lambda: size.region, k)
        outcomes.add(repr(result) if error is None else f"{type(error).__name__}: {error}")
        if error is None:
            break
    print(sorted(outcomes))
    module = _imp.create_dynamic(spec)
    print(type(size.region) is module.Region, module.Region(1, 2, 3, 4).size == Size(3, 4))
"""


@cpython_import_survives_no_memory
def test_a_class_the_failed_import_did_not_make_is_made_on_first_need():
    result = run_python(AFTER_FAILED_IMPORT)
    assert result.returncode == 0, result.stderr[-4000:]
    assert result.stdout.splitlines() == [
        "['InternalFailure: failed to create type object for `Region`', 'MemoryError: ', "
        "'Region(x=0, y=0, width=3, height=4)']",
        "True True"]




# --- calls ---------------------------------------------------------------------------------

# Sweeps calls of the call table (member_calls.py) in a fresh process, one after another:
# each call runs with allocations failing from the k-th on, for k = 0, 1, ... until 32 runs in
# a row give the clean outcome (past the call's last allocation). Prints one JSON line per run:
# [case index, k, outcome, works, blocks, references], where `works` says whether the module
# worked normally right after, with memory back, and the last two are what the run left
# allocated: the change of sys.getallocatedblocks() and, on a debug build, of
# sys.gettotalrefcount() (else 0). The two control runs of each call, without failing
# allocations and after its warm-up, have k None: what the second left is the tolerance.
SWEEP = """
    import copy, gc, json, sys, _testcapi
    import member_calls
    from kestrum_speedups import Offset, Region, Size, Spacing

    exprs, start_case, start_k, failing = json.loads(sys.argv[1])

    def outcome(box):
        result, error = box
        if error is None:
            return ["ok", repr(member_calls.canonical(result))]
        return [type(error).__name__, str(error)]

    def uses():  # keyword names, copying, every class
        return repr([Region(x=1, width=5).clip(width=3, height=2), copy.copy(Spacing(1, 2, 3, 4)),
                     Offset(1, 2) * Size(3, 4), Spacing.unpack((1, 2))])
    normal_use = uses()

    def works():
        return uses() == normal_use

    # The module makes its InternalFailure class on the first internal failure of the process,
    # and keeps it: made here (by Offset's comparison slot with no operation), so that a run of
    # the sweep that reports an internal failure leaves nothing new behind.
    import ctypes
""" + COMPARE_SLOT + """
    try:
        compare(Offset(), Offset(), 6)
    except BaseException as error:
        assert type(error).__name__ == "InternalFailure", error
    # A CPython call that fails without an exception has the module print what is pending
    # (PyErr_Print), which records it as sys.last_exc (reset after each run: CPython's record of
    # the last error printed, not something the call made) and hands it to sys.excepthook,
    # whose printing keeps a block each time on 3.13: what is printed is not counted here.
    def excepthook(*exc_info):
        pass
    sys.excepthook = excepthook
    LAST = ("last_exc", "last_type", "last_value", "last_traceback")
    for name in LAST:
        setattr(sys, name, None)

    # The call runs in a generator whose frame object exists before any allocation fails: an
    # exception passing through it needs no new frame object, which CPython, failing to make
    # one, would lose (int("x") loses its ValueError so too).
    SOURCE = "\\n".join([
        "def run(box):",
        "    frame = sys._getframe()",
        "    while True:",
        "        try:",
        "            box[0] = ({expr})",
        "            box[1] = None",
        "        except BaseException as error:",
        "            box[0] = None",
        "            box[1] = error",
        "        yield",
    ])
    blocks = sys.getallocatedblocks
    references = getattr(sys, "gettotalrefcount", lambda: 0)
    set_nomemory, remove_mem_hooks = _testcapi.set_nomemory, _testcapi.remove_mem_hooks
    # The counts before and after a run, in places made beforehand: storing a count replaces
    # the int there, so that as many ints are alive at each count.
    counts = [0, 0, 0, 0]

    # Runs the call once (with allocations from `start` to `stop` failing, if `start` is not
    # None) and prints its row: the outcome first, then, once its result or error is let go,
    # what the run left allocated. Returns whether the outcome is the clean one.
    def measured(index, runner, box, start, stop):
        # A full collection empties CPython's free lists of small lists, dicts, tuples and
        # floats, which would give objects without allocating: so each object the call makes
        # is allocated (and can fail), and each it lets go is freed, not kept for reuse.
        gc.collect()
        counts[0] = blocks()
        counts[1] = references()
        if start is None:
            next(runner)
        else:
            set_nomemory(start, stop)
            next(runner)
            remove_mem_hooks()
        found = outcome(box)
        box[0] = box[1] = None
        for name in LAST:
            setattr(sys, name, None)
        same = found == clean
        # Printed before the second count, so that nothing of it is alive then.
        print(json.dumps([index, start, found, works()])[:-1], end="", flush=True)
        del found
        gc.collect()
        counts[2] = blocks()
        counts[3] = references()
        print(f", {counts[2] - counts[0]}, {counts[3] - counts[1]}]", flush=True)
        return same

    # The collector runs only when called, since what it frees would fill the free lists again;
    # what exists now is frozen out of its way, so that each collection is quick.
    gc.collect()
    gc.disable()
    gc.freeze()
    for index in range(start_case, len(exprs)):
        ns = member_calls.namespace()
        ns["sys"] = sys
        exec(SOURCE.format(expr=exprs[index]), ns)
        box = [None, None]
        runner = ns["run"](box)
        for _ in range(3):  # what a first call makes once is made before the sweep
            next(runner)
        clean = outcome(box)
        for _ in range(2):
            measured(index, runner, box, None, None)
        k, clean_runs = (start_k if index == start_case else 0), 0
        while clean_runs < 32 and k < 5000:
            same = measured(index, runner, box, k, 0 if failing is None else k + failing)
            clean_runs = clean_runs + 1 if same else 0
            k += 1
"""
# CPython's own exceptions from losing an exception it was raising, when it cannot allocate a
# frame object for Python code the call runs (a hostile __index__, say): a release build raises
# this SystemError, a debug build stops at this assertion.
LOST_WHILE_RAISING = ["SystemError", "error return without exception set"]
DEBUG_BUILD = hasattr(sys, "gettotalrefcount")
LOST_ON_DEBUG_BUILD = "_PyErr_Occurred(tstate)"
MEMBERS = sorted({case.member for case in member_calls.CASES})


def runs_python_code(expr):
    """Whether the call runs Python code of the suite's own (the hostile objects)."""
    ns = member_calls.namespace()
    for name in compile(expr, "<case>", "eval").co_names:
        value = ns.get(name)
        owner = value if isinstance(value, type) else type(value)
        if owner.__module__ == "hostile" or getattr(owner, "impostor", False):
            return True
    return False


def allowed_outcomes(expr, clean, failing):
    allowed = [clean, ["MemoryError", ""]]
    if failing == 1:
        # A result CPython could not make is reported so, as long as the report can be made.
        allowed.append(["InternalFailure", "Python API call failed"])
    if clean[0] != "ok":
        # A cast error names the type; when the name cannot be had, the message says so.
        allowed.append([clean[0], re.sub(r"'[^']*' object cannot be cast",
                                         "'<failed to extract type name>' object cannot be cast",
                                         clean[1])])
    if runs_python_code(expr):
        allowed.append(LOST_WHILE_RAISING)
    return allowed


def sweep(exprs, failing):
    """Runs SWEEP over `exprs`: the outcomes that are not allowed, as (expression, k, outcome,
    works, left) rows, and the kinds of outcome each expression gave ("clean" or an error type).
    A run is wrong too when it left more allocated (blocks or references) than the call's
    control runs did: once its result or error is let go, a failed call holds nothing."""
    wrong, seen, case, k = [], {expr: set() for expr in exprs}, 0, 0
    while case < len(exprs):
        result = run_python(SWEEP, json.dumps([exprs, case, k, failing]))
        rows = [json.loads(line) for line in result.stdout.splitlines()]
        clean = tolerance = None
        for index, at, found, works, *left in rows:
            if at is None:
                # The first control run warms up the counting itself (its slots get their ints);
                # the second may let go of what the warm-up left, which is no allowance.
                clean, tolerance = found, [max(n, 0) for n in left]
                continue
            seen[exprs[index]].add("clean" if found == clean else found[0])
            leaked = any(n > limit for n, limit in zip(left, tolerance))
            if found not in allowed_outcomes(exprs[index], clean, failing) or not works or leaked:
                wrong.append((exprs[index], at, found, works, left))
        if result.returncode == 0:
            break
        # A debug build of CPython stops where a release build raises LOST_WHILE_RAISING: the
        # sweep goes on in a new process from the next allocation.
        index, at = rows[-1][:2] if rows else (case, None)
        stopped_by_cpython = (DEBUG_BUILD and LOST_ON_DEBUG_BUILD in result.stderr
                              and runs_python_code(exprs[index]))
        assert stopped_by_cpython, f"{exprs[index]}, allocation {at}: " + result.stderr[-3000:]
        case, k = index, (at or 0) + 1
    return wrong, seen


# A free-threaded CPython 3.13 (its mimalloc heap) crashes or hangs at exit after an injected
# allocation failure in plain list and tuple code, with no extension loaded at all.
cpython_calls_survive_no_memory = pytest.mark.skipif(
    FREE_THREADED, reason="free-threaded CPython crashes on these allocation failures itself")


def calls_of(member):
    return [case.expr for case in member_calls.CASES if case.member == member]


@cpython_calls_survive_no_memory
@pytest.mark.parametrize("failing", ["one", "all from k on"])
def test_no_allocation_failure_in_a_call_changes_its_answer(failing):
    """Every member, down each path of its call table, with allocations failing at each point
    of the call."""
    count = FAILING[failing]
    workers = min(8, os.cpu_count() or 1)
    # One process per worker sweeps its share of the members: starting an interpreter and
    # importing the call table costs more than sweeping a member's calls (under emulation many
    # times more), and a row names its call whichever process ran it.
    shares = [[expr for member in MEMBERS[i::workers] for expr in calls_of(member)]
              for i in range(workers)]
    with ThreadPoolExecutor(max_workers=workers) as pool:
        wrong = [row for rows, _ in pool.map(lambda share: sweep(share, count), shares)
                 for row in rows]
    assert wrong == []


@cpython_calls_survive_no_memory
def test_a_memory_error_in_a_fallback_is_not_taken_for_an_answer():
    """The wrong answers once given when a single allocation failed in a fallback (o and s are
    Offset(1000, -2000) and Size(300, 400)): each ends in MemoryError or its right answer, and
    the failure is met."""
    rows = ["o == [1000, -2000]", "s != [300, 400]", "o * huge", "o * mixed"]
    wrong, seen = sweep(rows, 1)
    assert wrong == []
    assert seen == {row: {"clean", "MemoryError"} for row in rows}


# --- the boundary's own exception ----------------------------------------------------------

# The first internal failure of the process makes the InternalFailure class, its message and
# its instance: with memory failing from the k-th allocation on, each of them may fail.
INTERNAL_FAILURE_WITHOUT_MEMORY = """
    import ctypes, sys, _testcapi
    from kestrum_speedups import Offset
""" + COMPARE_SLOT + """
    a, b = Offset(), Offset()
    k = int(sys.argv[1])
    box = [None]
    _testcapi.set_nomemory(k, 0)
    try:
        compare(a, b, 6)
    except BaseException as error:  # no `finally`: see IMPORT_ONCE
        box[0] = error
    _testcapi.remove_mem_hooks()
    print(type(box[0]).__name__, box[0])
    try:
        compare(a, b, 6)
    except BaseException as error:
        print(type(error).__name__, error)
"""


def test_an_internal_failure_without_memory_is_a_memory_error():
    outcomes = set()
    # The first allocations belong to ctypes' argument conversion, which fails normally.
    for k in range(60):
        result = run_python(INTERNAL_FAILURE_WITHOUT_MEMORY, k)
        assert result.returncode == 0, result.stderr[-2000:]
        failed, after = result.stdout.splitlines()
        assert after == "InternalFailure invalid compareop"
        outcomes.add(failed)
        if failed == after:
            break
    assert outcomes == {"MemoryError ", "InternalFailure invalid compareop"}
