"""The type stubs in kestrum_speedups-stubs/: they describe the module that is imported, mypy
and basedpyright find them, both for a pip-installed module and for a development build on
PYTHONPATH, and every class and member they declare says what it does."""

import ast
import importlib.metadata
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import typing
from pathlib import Path

import pytest

import kestrum_speedups
from kestrum_speedups import Offset, Region, Size, Spacing

needs_mypy = pytest.mark.skipif(
    importlib.util.find_spec("mypy") is None,
    reason="mypy is not installed (it is in the 'test' extra)",
)
needs_basedpyright = pytest.mark.skipif(
    importlib.util.find_spec("basedpyright") is None,
    reason="basedpyright is not installed (it is in the 'test' extra)",
)

ROOT = Path(__file__).resolve().parent.parent
STUB_PACKAGE = "kestrum_speedups-stubs"
STUBS = ROOT / STUB_PACKAGE / "__init__.pyi"
SAMPLE = Path(__file__).with_name("typing_sample.py")
EXAMPLE = ROOT / "examples" / "screen.py"
ALLOWLIST = Path(__file__).with_name("stubtest-allowlist.txt")
MODULE_DIR = Path(kestrum_speedups.__file__).resolve().parent


def module_is_installed() -> bool:
    site_dirs = {sysconfig.get_paths()[key] for key in ("purelib", "platlib")}
    return any(MODULE_DIR == Path(d).resolve() for d in site_dirs)


@pytest.fixture
def tool_env(tmp_path):
    """Environment for mypy and stubtest: the same module as this process, and its stubs.

    An installed module must come with its stub package (that is what users get); a development
    build has none beside it, so the source stubs are handed to mypy through MYPYPATH.
    """
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [str(MODULE_DIR), env.get("PYTHONPATH")]))
    env.pop("MYPYPATH", None)
    if not module_is_installed():
        stub_dir = tmp_path / "stubs"
        stub_dir.mkdir()
        shutil.copy(STUBS, stub_dir / "kestrum_speedups.pyi")
        env["MYPYPATH"] = str(stub_dir)
    return env


def run_tool(args, env, cwd):
    # cwd outside the repository keeps mypy from picking up project config or writing caches.
    return subprocess.run(
        [sys.executable, "-m", *args], env=env, cwd=cwd, capture_output=True, text=True,
        timeout=600,
    )


def mypy_version():
    return tuple(int(part) for part in re.findall(r"\d+", importlib.metadata.version("mypy"))[:2])


@needs_mypy
def test_stubtest_finds_no_difference_from_the_runtime(tool_env, tmp_path):
    args = ["mypy.stubtest", "kestrum_speedups", "--allowlist", str(ALLOWLIST)]
    # stubtest compares the reflected operators from mypy 2.4 on; before (as with the mypy that
    # free-threaded builds are held to, tests/constraints-free-threaded.txt) their entry goes
    # unused.
    if mypy_version() < (2, 4):
        args.append("--ignore-unused-allowlist")
    result = run_tool(args, tool_env, tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def mypy_errors(paths, env, tmp_path):
    result = run_tool(
        ["mypy", "--strict", "--cache-dir", str(tmp_path / "cache"), *map(str, paths)],
        env, tmp_path,
    )
    return [line for line in result.stdout.splitlines() if ": error:" in line], result


def planted_line() -> int:
    lines = SAMPLE.read_text().splitlines()
    planted = [number for number, line in enumerate(lines, 1) if "# PLANTED" in line]
    assert len(planted) == 1
    return planted[0]


@needs_mypy
def test_mypy_reports_only_the_planted_error(tool_env, tmp_path):
    errors, result = mypy_errors([SAMPLE], tool_env, tmp_path)
    assert len(errors) == 1, result.stdout + result.stderr
    assert re.search(rf":{planted_line()}: error: .*\"translate_inside\".*\[arg-type\]", errors[0])


def basedpyright_diagnostics(paths, env, tmp_path):
    """Every diagnostic of `basedpyright` in strict mode (it ships its own Node and needs no
    network). A development build's stubs come through the stub path, like MYPYPATH for mypy."""
    config = {"typeCheckingMode": "strict"}
    if "MYPYPATH" in env:
        config["stubPath"] = env["MYPYPATH"]
    (tmp_path / "pyrightconfig.json").write_text(json.dumps(config))
    result = run_tool(["basedpyright", "--outputjson", "--pythonpath", sys.executable,
                       *map(str, paths)], env, tmp_path)
    assert result.stdout.strip(), result.stderr
    return json.loads(result.stdout)["generalDiagnostics"], result


@needs_basedpyright
def test_basedpyright_reports_only_the_planted_error(tool_env, tmp_path):
    diagnostics, result = basedpyright_diagnostics([SAMPLE, EXAMPLE, STUBS], tool_env, tmp_path)
    assert len(diagnostics) == 1, result.stdout + result.stderr
    (found,) = diagnostics
    assert (found["file"], found["range"]["start"]["line"] + 1) == (str(SAMPLE), planted_line())
    assert found["rule"] == "reportArgumentType" and '"translate_inside"' in found["message"]


@needs_mypy
def test_example_type_checks(tool_env, tmp_path):
    errors, result = mypy_errors([EXAMPLE], tool_env, tmp_path)
    assert not errors and result.returncode == 0, result.stdout + result.stderr


def test_typing_sample_runs(tool_env, tmp_path):
    result = subprocess.run(
        [sys.executable, str(SAMPLE)], env=tool_env, cwd=tmp_path, capture_output=True, text=True
    )
    assert result.returncode == 0, result.stderr


@pytest.mark.skipif(not module_is_installed(), reason="the module is not pip-installed")
def test_installed_stub_package_matches_the_source():
    installed = MODULE_DIR / STUB_PACKAGE / "__init__.pyi"
    assert installed.read_bytes() == STUBS.read_bytes()


# --- docstrings: what an editor shows on hover ------------------------------------------------

def undocumented(source: str) -> list[str]:
    """The classes and members declared in stub `source` that have no docstring."""
    missing = []
    for cls in (node for node in ast.parse(source).body if isinstance(node, ast.ClassDef)):
        if not ast.get_docstring(cls):
            missing.append(cls.name)
        missing += [f"{cls.name}.{fn.name}" for fn in cls.body
                    if isinstance(fn, ast.FunctionDef) and not ast.get_docstring(fn)]
    return missing


def test_undocumented_finds_a_member_without_a_docstring():
    source = 'class A:\n    """A."""\n    @property\n    def x(self) -> int: ...\nclass B: ...\n'
    assert undocumented(source) == ["A.x", "B"]


def test_every_class_and_member_of_the_stubs_has_a_docstring():
    # The stubs declare only the public interface (the underscore twins included).
    assert ast.get_docstring(ast.parse(STUBS.read_text()))
    assert undocumented(STUBS.read_text()) == []


# --- annotated result types of properties and argument-free methods, checked on real values ---

SAMPLES = {
    "Offset": Offset(3, -4),
    "Size": Size(5, 7),
    "Region": Region(1, 2, 3, 5),
    "Spacing": Spacing(1, 2, 3, 4),
}
NAMESPACE = {"int": int, "bool": bool, "float": float, "str": str, "range": range,
             "tuple": tuple, "Offset": Offset, "Size": Size, "Region": Region, "Spacing": Spacing}


def stub_results():
    """A case for each property and argument-free method: class, member, annotation, kind."""
    tree = ast.parse(STUBS.read_text())
    for cls in (node for node in tree.body if isinstance(node, ast.ClassDef)):
        for fn in (node for node in cls.body if isinstance(node, ast.FunctionDef)):
            is_property = any(ast.unparse(d) == "property" for d in fn.decorator_list)
            no_args = (not fn.name.startswith("__") and len(fn.args.args) == 1
                       and not fn.decorator_list)
            if is_property or no_args:
                yield pytest.param(cls.name, fn.name, ast.unparse(fn.returns), is_property,
                                   id=f"{cls.name}.{fn.name}")


def has_type(value, annotation) -> bool:
    # Exact types: a bool where an int is promised (or the reverse) is a wrong stub.
    origin = typing.get_origin(annotation)
    if origin is tuple:
        args = typing.get_args(annotation)
        return type(value) is tuple and len(value) == len(args) and all(
            has_type(item, arg) for item, arg in zip(value, args))
    return type(value) is annotation


@pytest.mark.parametrize(("class_name", "member", "annotation", "is_property"),
                         list(stub_results()))
def test_results_have_the_annotated_type(class_name, member, annotation, is_property):
    value = getattr(SAMPLES[class_name], member)
    if not is_property:
        value = value()
    assert has_type(value, eval(annotation, NAMESPACE)), (value, annotation)
