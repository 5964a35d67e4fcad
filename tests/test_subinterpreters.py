"""Only the first interpreter that imports the module may use it. Another interpreter is refused
by the module's own init (a legacy-config subinterpreter, which a default build of CPython lets
load single-phase modules) or by CPython itself (a free-threaded build), and re-importing in the
same interpreter gives back the same module. Each scenario runs in a fresh process."""

import os
import subprocess
import sys
import textwrap

from gil import FREE_THREADED

REFUSAL = ("ImportError: kestrum_speedups does not support subinterpreters: it can only be used "
           "by the interpreter that imported it first")
# A free-threaded build checks every subinterpreter's extensions, legacy-config ones too, and
# refuses a single-phase module there itself, before the module's init runs.
if FREE_THREADED:
    REFUSAL = "ImportError: module kestrum_speedups does not support loading in subinterpreters"

# Runs `code` in a new subinterpreter, legacy-config or isolated, with the API of 3.12 or of
# 3.13+.
PRELUDE = '''
import sys

def in_subinterpreter(code, config):
    try:
        import _interpreters as api
        interp = api.create(config)
        failure = api.exec(interp, code)
        assert failure is None, failure
    except ModuleNotFoundError:
        import _xxsubinterpreters as api
        interp = api.create(isolated=config == "isolated")
        api.run_string(interp, code)
    api.destroy(interp)

def in_legacy_subinterpreter(code):
    in_subinterpreter(code, "legacy")

TRY_IMPORT = """
try:
    import kestrum_speedups
    print("sub: imported", flush=True)
except ImportError as exc:
    print("sub: ImportError:", exc, flush=True)
"""
'''


def run_fresh(script):
    result = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(script)],
                            capture_output=True, text=True, timeout=120, env=os.environ.copy())
    assert result.returncode == 0, result.stderr[-4000:]
    return result.stdout.splitlines()


def test_second_interpreter_is_refused_and_main_keeps_working():
    lines = run_fresh("""
        import kestrum_speedups as k
        in_legacy_subinterpreter(TRY_IMPORT)
        in_legacy_subinterpreter(TRY_IMPORT)
        import kestrum_speedups as again
        print("main:", again is k, k.Offset(1, 2) + (3, 4), len(k.Offset(5, 6)), k.__all__)
    """)
    assert lines == [f"sub: {REFUSAL}", f"sub: {REFUSAL}",
                     "main: True Offset(x=4, y=6) 2 ['Offset', 'Size', 'Region', 'Spacing']"]


def test_subinterpreter_importing_first():
    # From 3.13 CPython runs a single-phase init function in the main interpreter before a
    # subinterpreter's, so the main interpreter is the first importer there too.
    if sys.version_info >= (3, 13):
        expected = [f"sub: {REFUSAL}", "main: imported"]
    else:
        expected = ["sub: imported", f"main: {REFUSAL}"]
    lines = run_fresh("""
        in_legacy_subinterpreter(TRY_IMPORT)
        try:
            import kestrum_speedups
            print("main: imported")
        except ImportError as exc:
            print("main: ImportError:", exc)
    """)
    assert lines == expected


def test_reimport_in_the_same_interpreter_returns_the_same_module():
    lines = run_fresh("""
        import importlib
        import kestrum_speedups as first
        del sys.modules["kestrum_speedups"]
        import kestrum_speedups as second
        reloaded = importlib.reload(second)
        print(second is first, reloaded is first, first.__all__, first.Offset is second.Offset)
    """)
    assert lines == ["True True ['Offset', 'Size', 'Region', 'Spacing'] True"]


def test_an_interpreter_cpython_refuses_claims_nothing():
    # An isolated subinterpreter checks its extensions: CPython refuses a single-phase module
    # there (3.12 only once its init has run, 3.13 before). The module is then neither claimed
    # for it nor made in it, and the main interpreter imports it as if nothing had happened.
    lines = run_fresh("""
        in_subinterpreter(TRY_IMPORT, "isolated")
        import kestrum_speedups as k
        print("main:", k.Region(1, 2, 3, 4).clip(2, 3), k.__all__)
    """)
    assert lines == [
        "sub: ImportError: module kestrum_speedups does not support loading in subinterpreters",
        "main: Region(x=1, y=2, width=1, height=1) ['Offset', 'Size', 'Region', 'Spacing']"]
