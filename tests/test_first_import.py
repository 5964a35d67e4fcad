"""The first import: copyreg is imported before the module is created, so copying works whatever
the import system looks like, an import of copyreg fails the module's import with its own error,
and no first import ever waits for itself. Each scenario runs in a fresh interpreter, with a
timeout: a hang is a failure."""
import os
import subprocess
import sys
import textwrap

import pytest


def run_fresh(*parts, timeout=30):
    """Runs the parts of a script, each dedented on its own, in a fresh interpreter."""
    code = "\n".join(textwrap.dedent(part) for part in parts)
    result = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True,
        env={**os.environ, "PYTHONPATH": os.pathsep.join(p for p in sys.path if p)},
        timeout=timeout)
    assert result.returncode == 0, result.stderr[-3000:]
    return result.stdout.splitlines()


COPIES = "import copy; print(copy.copy(kestrum_speedups.Offset(1, 2)), " \
         "copy.deepcopy([kestrum_speedups.Region(1, 2, 3, 4)]))"
COPIED = "Offset(x=1, y=2) [Region(x=1, y=2, width=3, height=4)]"


def test_the_import_loads_copyreg_and_leaves_the_finders_as_they_were():
    assert run_fresh("""
        import sys
        print("copyreg" in sys.modules)
        finders = list(sys.meta_path)
        import kestrum_speedups
        print("copyreg" in sys.modules, sys.meta_path == finders)
        import importlib.util, runpy
        print(type(importlib.util.find_spec("copyreg").loader).__name__)
        runpy.run_module("copyreg")  # the import system still knows how to load it
    """, COPIES) == ["False", "True True", "SourceFileLoader", COPIED]


def test_copying_works_when_another_thread_is_importing_copyreg():
    # The other thread is held inside copyreg's import, after its module exists but before
    # its code has run, while this module's first import starts.
    assert run_fresh("""
        import importlib._bootstrap as bootstrap, sys, threading
        inside, release = threading.Event(), threading.Event()

        def hold_in_copyreg(frame, event, arg):
            if (event == "call" and frame.f_code is bootstrap.module_from_spec.__code__
                    and frame.f_locals["spec"].name == "copyreg"):
                inside.set()
                release.wait(20)

        def import_copyreg():
            sys.settrace(hold_in_copyreg)
            import copyreg

        first = threading.Thread(target=import_copyreg)
        first.start()
        inside.wait(20)
        second = threading.Thread(target=lambda: __import__("kestrum_speedups"))
        second.start()
        second.join(0.5)  # it waits for copyreg, which is not loaded yet
        release.set()
        first.join()
        second.join()
        import kestrum_speedups
    """, COPIES) == [COPIED]


LEGACY_LOADER = """
    import importlib.machinery, importlib.util, sys, warnings
    warnings.simplefilter("ignore", ImportWarning)

    class Legacy:
        def load_module(self, name):
            spec = importlib.machinery.PathFinder.find_spec(name)
            module = importlib.util.module_from_spec(spec)
            sys.modules[name] = module
            spec.loader.exec_module(module)
            return module

    class Finder:
        def find_spec(self, name, path, target=None):
            if name == "copyreg":
                return importlib.util.spec_from_loader(name, Legacy())
"""

TRACER = """
    import importlib.machinery, sys

    class Tracer:  # answers for every module, copyreg included
        find_spec = staticmethod(importlib.machinery.PathFinder.find_spec)
"""


@pytest.mark.parametrize("setup, before, after", [
    pytest.param(TRACER, "", "sys.meta_path.insert(0, Tracer)",
                 id="a finder put ahead afterwards answers copyreg"),
    pytest.param(TRACER, "sys.meta_path.insert(0, Tracer)", "",
                 id="a finder ahead answers copyreg"),
    pytest.param("import importlib.machinery as m, sys", "",
                 "sys.meta_path = [m.BuiltinImporter, m.FrozenImporter, m.PathFinder]",
                 id="the standard finders put back afterwards"),
])
def test_copying_works_whatever_finds_copyreg(setup, before, after):
    assert run_fresh(setup, before, "import kestrum_speedups", after, COPIES) == [COPIED]


def test_a_copyreg_loader_with_only_load_module_is_taken_as_the_import_system_takes_it():
    # Up to 3.14 importlib falls back to such a loader's load_module and copying works; 3.15
    # refuses the loader, and the module's import fails with importlib's own error. Either way
    # the module does what a plain import of copyreg does there.
    outcome = """
        try:
            import {}
        except Exception as e:
            print(type(e).__name__, e)
        else:
            print("imported")
    """
    plain = run_fresh(LEGACY_LOADER, "sys.meta_path.insert(0, Finder())", outcome.format("copyreg"))
    module = run_fresh(LEGACY_LOADER, "sys.meta_path.insert(0, Finder())",
                       outcome.format("kestrum_speedups"),
                       "if 'kestrum_speedups' in sys.modules: " + COPIES)
    assert module == (["imported", COPIED] if plain == ["imported"] else plain)


@pytest.mark.parametrize("block, message", [
    ("sys.modules['copyreg'] = None", "import of copyreg halted; None in sys.modules"),
    ("sys.meta_path.insert(0, NoLoader())", "missing loader"),
], ids=["None in sys.modules", "spec without a loader"])
def test_a_copyreg_that_cannot_be_imported_fails_the_import_until_it_can(block, message):
    assert run_fresh("""
        import importlib.machinery, sys

        class NoLoader:
            def find_spec(self, name, path, target=None):
                if name == "copyreg":
                    return importlib.machinery.ModuleSpec(name, None)

        finders = list(sys.meta_path)
        """, block, """
        try:
            import kestrum_speedups
        except ImportError as e:
            print(e, "kestrum_speedups" in sys.modules)
        sys.modules.pop("copyreg", None)
        sys.meta_path[:] = finders
        import kestrum_speedups  # a retry starts over
    """, COPIES) == [f"{message} False", COPIED]


def test_a_finder_importing_the_module_while_copyreg_is_found_does_not_hang():
    assert run_fresh("""
        import sys

        class Reentrant:
            inner = None
            def find_spec(self, name, path, target=None):
                if name == "copyreg" and Reentrant.inner is None:
                    Reentrant.inner = "busy"
                    import kestrum_speedups
                    Reentrant.inner = kestrum_speedups

        sys.meta_path = (Reentrant(),) + tuple(sys.meta_path)
        import kestrum_speedups
        print(Reentrant.inner is kestrum_speedups)
    """, COPIES) == ["True", COPIED]


def test_a_first_import_started_again_while_the_module_is_created_is_refused():
    # Registering with copyreg is the last step of creating the module; a dispatch table that
    # imports the module from there starts a first import inside the first.
    assert run_fresh("""
        import copyreg

        class ImportingTable(dict):
            seen = []
            def __setitem__(self, key, value):
                if getattr(key, "__module__", None) != "builtins":
                    # Another module's registration (re's, when a warning is shown, say).
                    return super().__setitem__(key, value)
                try:
                    import kestrum_speedups
                    ImportingTable.seen.append("imported")
                except ImportError as e:
                    ImportingTable.seen.append(str(e))
                super().__setitem__(key, value)

        copyreg.dispatch_table = ImportingTable()
        import kestrum_speedups
        print(sorted(set(ImportingTable.seen)))
    """, COPIES) == [
        "['kestrum_speedups is being imported by this thread already: its first import cannot "
        "start again before it has finished']", COPIED]
