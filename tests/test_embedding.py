"""A program that embeds CPython may run several runtimes one after another in one process
(Py_Initialize, its code, Py_FinalizeEx). Each runtime gets a module of its own, made afresh:
every class, copying, keyword binding, the conversions and the error messages work in it, and
within it the module is still made once and refused to a second interpreter.

tests/successive_runtimes.c is compiled against this interpreter's headers and libpython and
imports whatever this process imports (the same sys.path). CPython's own single-phase test
module of the same kind (_testsinglephase's variant with_reinit: a definition with m_size 0, made
again by each import) runs in the same program first as the control: where it cannot live
through successive runtimes either, the interpreter is at fault and the tests skip. (The plain
_testsinglephase, m_size -1, whose dict CPython keeps a copy of, aborts on 3.12.1 in the second
round's import; its m_size 0 variant and this module do not.)"""
import os
import shutil
import subprocess
import sys
import sysconfig
import textwrap
from pathlib import Path

import pytest

import kestrum_speedups
from test_subinterpreters import PRELUDE, REFUSAL

HERE = Path(__file__).resolve().parent
ROUNDS = 3
# The variables a sanitizer run sets for the interpreter, which the compiler does not need.
NOT_FOR_THE_COMPILER = {"PYTHONPATH", "PYTHONHOME", "PYTHONMALLOC", "LD_PRELOAD"}

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"),
                                reason="the program is linked as on Linux (ELF, -rpath)")


def c_compiler():
    names = [*(sysconfig.get_config_var("CC") or "").split()[:1], "cc", "gcc", "clang"]
    return next(filter(None, map(shutil.which, names)), None)


def libpython_flags():
    """How `python3-config --embed --ldflags` links a program with this interpreter, or None
    when its libpython is not installed. A static one is linked whole and its symbols exported,
    so that the extension modules the program loads find all of CPython's API."""
    var = sysconfig.get_config_var
    system = [*(var("LIBS") or "").split(), *(var("SYSLIBS") or "").split()]
    if var("Py_ENABLE_SHARED"):
        shared = Path(var("LIBDIR"), var("LDLIBRARY"))
        return [str(shared), f"-Wl,-rpath,{shared.parent}", *system] if shared.exists() else None
    static = [p for d in (var("LIBPL"), var("LIBDIR"))
              if d and (p := Path(d, var("LIBRARY"))).exists()]
    if not static:
        return None
    return ["-Wl,--whole-archive", str(static[0]), "-Wl,--no-whole-archive",
            *(var("LINKFORSHARED") or "").split(), *system]


@pytest.fixture(scope="module")
def program(tmp_path_factory):
    compiler, flags = c_compiler(), libpython_flags()
    if compiler is None:
        pytest.skip("needs a C compiler")
    if flags is None:
        pytest.skip("this interpreter's libpython is not installed")
    exe = tmp_path_factory.mktemp("embedding") / "successive_runtimes"
    env = {k: v for k, v in os.environ.items() if k not in NOT_FOR_THE_COMPILER}
    built = subprocess.run([compiler, "-o", str(exe), str(HERE / "successive_runtimes.c"),
                            f"-I{sysconfig.get_config_var('INCLUDEPY')}", *flags],
                           capture_output=True, text=True, env=env, timeout=120)
    assert built.returncode == 0, built.stderr[-3000:]
    return exe


def run_rounds(program, code, *options):
    """Runs `code` in ROUNDS runtimes; the lines each round printed, one list per round."""
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p),
           "PYTHONUNBUFFERED": "1"}
    result = subprocess.run([str(program), str(ROUNDS), textwrap.dedent(code), *options],
                            capture_output=True, text=True, env=env, timeout=120)
    rounds, lines = [], []
    for line in result.stdout.splitlines():
        if line == f"round {len(rounds) + 1} done":
            rounds.append(lines)
            lines = []
        else:
            lines.append(line)
    return result, rounds + ([lines] if lines else [])


def failure(result):
    return f"status {result.returncode}\n{result.stdout[-1500:]}\n{result.stderr[-3000:]}"


# The control is loaded from _testsinglephase's file under the name of its variant's init.
CONTROL = """
    import importlib.machinery, importlib.util
    found = importlib.util.find_spec("_testsinglephase")
    if found is None:
        print("no control")
    else:
        loader = importlib.machinery.ExtensionFileLoader("_testsinglephase_with_reinit",
                                                         found.origin)
        spec = importlib.util.spec_from_loader(loader.name, loader)
        print(importlib.util.module_from_spec(spec).sum(1, 2))
"""


@pytest.fixture(scope="module")
def embedded(program):
    result, rounds = run_rounds(program, CONTROL)
    if result.returncode != 0 or len(rounds) != ROUNDS or rounds[0] != rounds[-1]:
        pytest.skip(f"CPython's own single-phase module _testsinglephase_with_reinit does not "
                    f"live through {ROUNDS} successive runtimes on this interpreter either "
                    f"(status {result.returncode} after {len(rounds)} rounds: "
                    f"{result.stderr.strip()[-300:]!r})")
    return program


ROUND = PRELUDE + """
import copy

import kestrum_speedups as k
from kestrum_speedups import Offset, Region, Size, Spacing

def outcome(call):
    try:
        return repr(call())
    except Exception as exc:
        return f"{type(exc).__name__}: {exc}"

print(k.__file__)
values = [Offset(y=2, x=1), Size(3, 4), Region(1, 2, width=3, height=4), Spacing(1, 2, 3, 4)]
print(values)
print(values[0] + (3, 4), values[1].area, values[2].clip(width=2, height=3), values[3].width)
print(copy.copy(values[0]), copy.deepcopy(values[1:]), [copy.copy(v) is v for v in values])
for value in values:
    print(outcome(lambda: value[len(value)]))
print(outcome(lambda: Offset(1, 2, 3)))
print(outcome(lambda: values[2].clip(1, depth=2)))
print(outcome(lambda: Size("3", 4)))
print(outcome(lambda: values[2].translate_inside(values[2], 1)))
del sys.modules["kestrum_speedups"]
import kestrum_speedups as again
print(again is k, k.__all__)
in_legacy_subinterpreter(TRY_IMPORT)
print(k.Offset(1, 2) + (3, 4))
"""

EXPECTED_ROUND = [
    kestrum_speedups.__file__,
    "[Offset(x=1, y=2), Size(width=3, height=4), Region(x=1, y=2, width=3, height=4), "
    "Spacing(top=1, right=2, bottom=3, left=4)]",
    "Offset(x=4, y=6) 12 Region(x=1, y=2, width=1, height=1) 6",
    "Offset(x=1, y=2) [Size(width=3, height=4), Region(x=1, y=2, width=3, height=4), "
    "Spacing(top=1, right=2, bottom=3, left=4)] [False, False, False, False]",
    "IndexError: Offset index is out of range",
    "IndexError: index out of range",
    "IndexError: index out of range",
    "IndexError: index out of range",
    "TypeError: Offset.__new__() takes from 0 to 2 positional arguments but 3 were given",
    "TypeError: Region.clip() got an unexpected keyword argument 'depth'",
    "TypeError: argument 'width': 'str' object cannot be interpreted as an integer",
    "TypeError: argument 'x_axis': 'int' object cannot be cast as 'bool'",
    "True ['Offset', 'Size', 'Region', 'Spacing']",
    f"sub: {REFUSAL}",
    "Offset(x=4, y=6)",
]


def test_each_runtime_gets_a_working_module_of_its_own(embedded):
    result, rounds = run_rounds(embedded, ROUND)
    assert result.returncode == 0, failure(result)
    assert rounds == [EXPECTED_ROUND] * ROUNDS


def test_an_import_without_room_for_its_exit_function_fails_until_the_next_runtime(embedded):
    # Py_AtExit has no free place in the first runtime: the import fails cleanly, twice (it
    # claimed nothing the first time), and the next runtimes import the module as usual.
    result, rounds = run_rounds(embedded, """
        for attempt in range(2):
            try:
                import kestrum_speedups
                print(kestrum_speedups.Region(1, 2, 3, 4).clip(2, 3))
            except ImportError as exc:
                print("ImportError:", exc)
    """, "--fill-exit-functions")
    assert result.returncode == 0, failure(result)
    refused = ("ImportError: kestrum_speedups cannot be imported: CPython's exit functions "
               "(Py_AtExit) are all taken, and the module needs one to forget this runtime's "
               "objects when it ends")
    imported = "Region(x=1, y=2, width=1, height=1)"
    assert rounds == [[refused, refused]] + [[imported, imported]] * (ROUNDS - 1)
