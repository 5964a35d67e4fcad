"""The binary wheel that `make wheel` makes: repaired to a manylinux tag of glibc 2.17 or older,
self-contained (no C++ runtime needed, nothing grafted in), and the whole suite
passes against it installed into a fresh environment, with no compiler and away from the
checkout, run as cibuildwheel's test step runs it on every other platform."""

import importlib.metadata
import importlib.util
import os
import re
import shlex
import shutil
import subprocess
import sys
import tomllib
import venv
import zipfile
from pathlib import Path

import pytest

pytestmark = [
    pytest.mark.slow,
    # One worker runs both tests under pytest-xdist, so that the wheel is built once.
    pytest.mark.xdist_group("wheel"),
    pytest.mark.skipif(not sys.platform.startswith("linux"),
                       reason="make wheel repairs Linux wheels only"),
    pytest.mark.skipif(importlib.util.find_spec("auditwheel") is None,
                       reason="auditwheel is not installed (it is in the 'wheel' extra)"),
]

ROOT = Path(__file__).resolve().parent.parent
# cibuildwheel's test step: what it copies for the suite (none of it is the module), the tools
# it installs and the command it runs.
CIBW = tomllib.loads((ROOT / "pyproject.toml").read_text())["tool"]["cibuildwheel"]
NOT_INHERITED = {"PYTHONPATH", "PYTHONHOME", "PYTHONMALLOC", "LD_PRELOAD"}


def run(*args, cwd=None, timeout=900):
    env = {key: value for key, value in os.environ.items() if key not in NOT_INHERITED}
    result = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=timeout)
    assert result.returncode == 0, f"{args}\n{result.stdout[-6000:]}\n{result.stderr[-6000:]}"
    return result.stdout


@pytest.fixture(scope="module")
def wheel(tmp_path_factory) -> Path:
    out = tmp_path_factory.mktemp("wheelhouse")
    printed = run(sys.executable, str(ROOT / "scripts" / "build_wheel.py"), "--outdir", str(out))
    return Path(printed.strip().splitlines()[-1])


def test_wheel_has_an_old_manylinux_tag_and_needs_no_cxx_runtime(wheel, tmp_path):
    platforms = wheel.stem.split("-")[-1].split(".")
    versions = [tuple(map(int, m.groups())) for p in platforms
                if (m := re.fullmatch(r"manylinux_(\d+)_(\d+)_\w+", p))]
    assert versions and max(versions) <= (2, 17), platforms
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        (module,) = [n for n in names if re.fullmatch(r"kestrum_speedups\.[^/]*\.so", n)]
        archive.extract(module, tmp_path)
    assert "kestrum_speedups-stubs/__init__.pyi" in names
    assert not [n for n in names if ".libs/" in n], "auditwheel grafted libraries in"
    if shutil.which("readelf") is None:
        pytest.skip("needs binutils' readelf")
    dynamic = run("readelf", "-d", str(tmp_path / module))
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    assert needed and not [n for n in needed if n.startswith(("libstdc++", "libc++", "libgcc_s"))]


def pinned_here(requirement: str) -> str:
    """The requirement at the version running here, when it is installed (quicker, repeatable)."""
    name = re.match(r"[A-Za-z0-9_.-]+", requirement)[0]
    try:
        return f"{name}=={importlib.metadata.version(name)}"
    except importlib.metadata.PackageNotFoundError:
        return requirement


def test_suite_passes_against_the_installed_wheel(wheel, tmp_path):
    env_dir = tmp_path / "venv"
    venv.create(env_dir, with_pip=True)
    python = str(env_dir / "bin" / "python")
    run(python, "-m", "pip", "install", "--quiet", "--no-index", "--no-deps", str(wheel))
    run(python, "-m", "pip", "install", "--quiet", *map(pinned_here, CIBW["test-requires"]))
    suite = tmp_path / "suite"
    for name in CIBW["test-sources"]:
        source = ROOT / name
        if source.is_dir():
            shutil.copytree(source, suite / name,
                            ignore=shutil.ignore_patterns("__pycache__", "results"))
        else:
            shutil.copy(source, suite / name)
    where = run(python, "-c", "import kestrum_speedups as k; print(k.__file__)", cwd=suite)
    assert Path(where.strip()).is_relative_to(env_dir)
    # The parts of the suite one after the other (pytest-xdist spreads the first over the cores).
    for part in CIBW["test-command"].split("&&"):
        command = shlex.split(part)
        assert command[0] == "python"
        out = run(python, *command[1:], cwd=suite)
        summary = out.strip().splitlines()[-1]
        assert re.search(r"\d+ passed", summary) and "failed" not in summary, out[-3000:]
