"""Allocation failures, injected one allocation at a time with _testcapi.set_nomemory.

Whichever allocation fails, a call ends in MemoryError (or, for a result CPython could not
make, the InternalFailure "Python API call failed"), never in SystemError, a crash or a wrong
answer, and nothing of it lasts: the same call succeeds once memory is back. Every scenario runs
in a fresh process, since what the module makes once (its classes, interned names, cached
messages) is made by the first call that needs it.
"""
import os
import re
import signal
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import pytest

_testcapi = pytest.importorskip("_testcapi")

ENV = {**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p)}
CLASS_ERROR = "An error occurred while initializing class "
# CPython 3.13.0 itself corrupts its heap when an allocation fails while it fills a new class's
# dict (dictresize under type_ready) or caches an extension (_extensions_cache_set), as
# AddressSanitizer shows: the import sweeps run on 3.12 only.
cpython_import_survives_no_memory = pytest.mark.skipif(
    sys.version_info >= (3, 13), reason="CPython 3.13 crashes on these allocation failures itself")


def run_python(code, *args):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code), *map(str, args)],
                          capture_output=True, text=True, env=ENV, timeout=120)


# --- import --------------------------------------------------------------------------------

# Fails the k-th allocation of the module's init (run through _imp.create_dynamic, so that the
# import system's own allocations are not counted), then imports it again with memory back.
IMPORT_ONCE = """
    import _imp, importlib.util, sys, _testcapi
    # Imported beforehand, since the init imports it: CPython's unmarshalling of a module's code
    # can fail so that the next import of it finds a malformed code object.
    import copyreg
    spec = importlib.util.find_spec("kestrum_speedups")
    # CPython's free list of lists would give the init an empty list without allocating.
    drained = [[] for _ in range(3000)]
    _testcapi.set_nomemory(int(sys.argv[1]), int(sys.argv[1]) + 1)
    try:
        _imp.create_dynamic(spec)
        outcome = "ok"
    except BaseException as exc:
        cause = exc.__cause__
        outcome = f"{type(exc).__name__}: {exc} | {type(cause).__name__}: {cause}"
    finally:
        _testcapi.remove_mem_hooks()
    module = _imp.create_dynamic(spec)
    assert module.__all__ == ["Offset", "Size", "Region", "Spacing"], module.__all__
    assert module.Region(1, 2, 3, 4).size == module.Size(3, 4)
    assert [cls.__name__ for cls in map(type, module.Size(3, 4).region.offset)] == ["int", "int"]
    print(outcome)
"""


def import_outcome(k):
    result = run_python(IMPORT_ONCE, k)
    assert result.returncode == 0, f"allocation {k}: {result.stderr[-2000:]}"
    return result.stdout.rstrip("\n")


def allowed_import_failure(outcome):
    error, _, cause = outcome.partition(" | ")
    if error.startswith("RuntimeError: " + CLASS_ERROR):
        return error[len("RuntimeError: " + CLASS_ERROR):] in ("Offset", "Size", "Region",
                                                                "Spacing") and cause in (
            "MemoryError: ",
            # PyType_FromSpec can return NULL without an exception after a failed allocation.
            "SystemError: attempted to fetch exception but none was set")
    return outcome in ("MemoryError:  | NoneType: None",
                       "InternalFailure: could not append __name__ to __all__ | NoneType: None")


@cpython_import_survives_no_memory
def test_every_allocation_of_the_import_may_fail():
    """Each failure leaves nothing half-made behind: the next import succeeds and works."""
    outcomes = {}
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        batch = 64
        start = 0
        # Until a whole batch imports cleanly: past the init's last allocation.
        while start < 5000:
            found = dict(zip(range(start, start + batch),
                             pool.map(import_outcome, range(start, start + batch))))
            outcomes.update(found)
            start += batch
            if set(found.values()) == {"ok"}:
                break
    failures = {k: o for k, o in outcomes.items() if o != "ok"}
    assert [o for o in failures.values() if not allowed_import_failure(o)] == []
    seen = {o.split(" | ")[0] for o in failures.values()}
    # Each step of the init was reached by some failure.
    assert {CLASS_ERROR + name for name in ("Offset", "Size", "Region", "Spacing")} <= {
        s.removeprefix("RuntimeError: ") for s in seen}
    assert "MemoryError: " in seen


# The classes made before a failed import stay alive (the module holds them for the process),
# and CPython's garbage collector can still hand them out. One of them may then need a class the
# import never made: it is made on that first need, and when that fails too, the call fails with
# an internal failure.
AFTER_FAILED_IMPORT = """
    import _imp, copyreg, gc, importlib.util, sys, _testcapi  # copyreg: as in IMPORT_ONCE
    spec = importlib.util.find_spec("kestrum_speedups")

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

# Offset's comparison slot, callable with any operation code (6 is none: an internal failure).
COMPARE_SLOT = """
    get_slot = ctypes.pythonapi.PyType_GetSlot
    get_slot.restype = ctypes.c_void_p
    get_slot.argtypes = [ctypes.py_object, ctypes.c_int]
    compare = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object,
                                ctypes.c_int)(get_slot(Offset, 67))
"""

# Runs one call in a fresh process: first with its k-th allocation failing (unless k is "-"),
# then again with memory back. Prints the two outcomes, one per line.
CALL_ONCE = """
    import copy, ctypes, gc, sys, _testcapi
    from kestrum_speedups import Offset, Region, Size, Spacing

    # InternalFailure is made on its first use, which must not be under the injected failure.
""" + COMPARE_SLOT + """
    try:
        compare(Offset(), Offset(), 6)
    except BaseException:
        pass

    class NumpyBool:  # what the bool conversion takes for numpy's bool scalar
        __module__ = "numpy"
        def __init__(self, value):
            self.value = value
        def __bool__(self):
            return self.value
    NumpyBool.__name__ = "bool_"

    big = 10**6  # ints outside CPython's cache of small ints, so that results are allocated
    calls = {
        "instance": lambda: Offset(big, 2) + (3, 4),
        "instance of another class": lambda: Region(1, 2, big, 4).size,
        "int": lambda: Offset(big, 2).x,
        "int tuple": lambda: Offset(big, big + 1).transpose,
        "float": lambda: Offset(0, 0).get_distance_to(Offset(3, big)),
        "float pair factor": lambda: Offset(big, 2) * (0.5, 1.5),
        "range": lambda: Region(big, 2, 3, 4).column_range,
        "repr": lambda: repr(Region(big, 2, 3, 4)),
        "css": lambda: Spacing(big, 2, 3, 4).css,
        "index error": lambda: Offset(1, 2)[5],
        "iteration": lambda: list(Size(big, 2)),
        "list operand": lambda: Region(0, 0, 1, 1) + [big, 2],
        "from_union": lambda: Region.from_union(iter([Region(0, 0, 1, 1), Region(big, 2, 1, 1)])),
        "split": lambda: Region(0, 0, big, 10).split(3, 4),
        "constructor keywords": lambda: Region(x=7, width=big),
        "method keywords": lambda: Region(0, 0, big, 10).clip(width=3, height=4),
        "contains": lambda: (big, 2) in Region(0, 0, big + 1, 5),
        "float argument error": lambda: Offset(0, 0).blend(Offset(10, 10), "0.5"),
        "cast error": lambda: Region().translate_inside(Region(), 1),
        "numpy-style bool": lambda: Region(15, -5, 10, 10).translate_inside(
            Region(0, 0, 20, 20), NumpyBool(False), NumpyBool(True)),
        "replaced __init__": lambda: Spacing(big, right=2),
        "replaced __new__": lambda: Size(big, height=2),
        "copy": lambda: copy.copy(Region(big, 2, 3, 4)),
    }
    # Given before the failure is armed: CPython 3.12 itself can be left broken by an attribute
    # assignment on a class that fails for want of memory.
    setups = {
        "replaced __init__": lambda: setattr(Spacing, "__init__", lambda self, *a, **k: None),
        "replaced __new__": lambda: setattr(Size, "__new__", lambda cls, *a, **k: (a, k)),
    }

    def run(call, k=None):
        # Nothing is allocated here while the failure is armed: the outcome goes into `box`.
        box = [None, None]
        held = [(box,) for _ in range(50)]  # whatever went back to the free list of 1-tuples
        if k is not None:
            _testcapi.set_nomemory(k, k + 1)
        try:
            box[0] = call()
        except BaseException as exc:
            box[1] = exc
        finally:
            _testcapi.remove_mem_hooks()
        result, error = box
        return ("ok", repr(result)) if error is None else (type(error).__name__, str(error))

    name, k = sys.argv[1], sys.argv[2]
    setups.get(name, lambda: None)()
    # CPython keeps free lists of small lists, dicts and tuples, whose reuse allocates nothing:
    # emptied here (these stay alive), so that making one really allocates and can fail. The
    # collector is stopped first, since what it frees would fill them again.
    gc.collect()
    gc.disable()
    drained = [([], {}, {name: k}, (big,), (big, k), (big, k, name), (big, k, name, big))
               for _ in range(3000)]
    if k != "-":
        print(run(calls[name], int(k)))
    print(run(calls[name]))
"""
CALLS = ["instance", "instance of another class", "int", "int tuple", "float",
         "float pair factor", "range", "repr", "css", "index error", "iteration", "list operand",
         "from_union", "split", "constructor keywords", "method keywords", "contains",
         "float argument error", "cast error", "numpy-style bool", "replaced __init__",
         "replaced __new__", "copy"]

ALLOWED = {repr(("MemoryError", "")), repr(("InternalFailure", "Python API call failed"))}
# Other outcomes an allocation failure may give, besides those in ALLOWED.
ALSO_ALLOWED = {
    # A cast error names the type; when its name cannot be had, the message says so.
    "cast error": {repr(("TypeError", "argument 'x_axis': '<failed to extract type name>' "
                                      "object cannot be cast as 'bool'"))},
    # A class whose __module__ cannot be read is taken for no numpy type: a cast error.
    "numpy-style bool": {repr(("TypeError", "argument 'x_axis': 'NumpyBool' object cannot be "
                                            "cast as 'bool'"))},
}
# CPython itself loses an exception whose traceback entry it cannot allocate (int("x") fails so
# too): only a call that raises can meet it.
LOST_WHILE_RAISING = repr(("SystemError", "error return without exception set"))


def call_outcomes(name, k):
    result = run_python(CALL_ONCE, name, k)
    assert result.returncode == 0, f"{name}, allocation {k}: {result.stderr[-2000:]}"
    return result.stdout.splitlines()


@pytest.mark.parametrize("name", CALLS)
def test_every_allocation_of_a_call_may_fail(name):
    [clean] = call_outcomes(name, "-")
    allowed = ALLOWED | ALSO_ALLOWED.get(name, set()) | {clean}
    if not clean.startswith("('ok'"):
        allowed.add(LOST_WHILE_RAISING)
    wrong = []
    swept = 0
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        # Batches of k until a whole batch runs clean: past the call's last allocation.
        while swept < 400:
            batch = list(pool.map(lambda k: call_outcomes(name, k), range(swept, swept + 16)))
            for k, (failed, after) in enumerate(batch, start=swept):
                if failed not in allowed or after != clean:
                    wrong.append((k, failed, after))
            swept += 16
            if all(failed == clean for failed, _ in batch):
                break
    assert wrong == [], f"clean: {clean}"
    assert swept < 400


# --- the boundary's last resort ------------------------------------------------------------

# The first internal failure of the process makes the InternalFailure class; when that fails
# too, nothing can be raised any more.
ABORT = """
    import ctypes, sys, _testcapi
    from kestrum_speedups import Offset
""" + COMPARE_SLOT + """
    a, b = Offset(), Offset()
    _testcapi.set_nomemory(int(sys.argv[1]), int(sys.argv[1]) + 1)
    try:
        compare(a, b, 6)
    finally:
        _testcapi.remove_mem_hooks()
"""


# abort() ends a POSIX process with SIGABRT; the Windows C runtime's exits with status 3.
ABORT_STATUS = 3 if sys.platform == "win32" else -signal.SIGABRT
# Under user-mode emulation (qemu-user) the emulator reports the guest's fatal signal on stderr
# after everything the guest wrote.
EMULATOR_REPORT = re.compile(r"qemu: uncaught target signal \d+ \([^)]*\)[^\n]*\n\Z")


def test_a_failure_while_raising_an_internal_failure_aborts():
    # The first few allocations belong to ctypes' argument conversion, which fails normally.
    for k in range(40):
        result = run_python(ABORT, k)
        if result.returncode != 1:
            break
        assert result.stderr.rstrip().endswith("MemoryError:"), result.stderr[-2000:]
    assert result.returncode == ABORT_STATUS, result.stderr[-2000:]
    assert EMULATOR_REPORT.sub("", result.stderr).endswith("uncaught panic at ffi boundary\n")
