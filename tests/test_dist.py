"""The source distribution: it holds what a build needs and nothing of a local checkout, and it
builds, installs and imports in a fresh virtual environment (with PyPI for the build tools)."""

import importlib.util
import os
import subprocess
import sys
import tarfile
import venv
from pathlib import Path, PurePosixPath

import pytest

pytestmark = [
    pytest.mark.slow,
    # One worker runs both tests under pytest-xdist, so that the sdist is built once.
    pytest.mark.xdist_group("sdist"),
    pytest.mark.skipif(importlib.util.find_spec("build") is None,
                       reason="the 'build' package is not installed (it is in the 'test' extra)"),
]

ROOT = Path(__file__).resolve().parent.parent
NEEDED = ["pyproject.toml", "CMakeLists.txt", "README.md", "kestrum_speedups-stubs/__init__.pyi",
          "src/frame/module.cpp", "src/geometry/values.hpp", "src/geometry/region.cpp"]
LOCAL_ONLY_DIRS = {"build", "dist", "wheelhouse", ".git", "__pycache__", ".mypy_cache",
                   ".pytest_cache", ".hypothesis"}


# What a user's shell would not have: a development build on the path (it would shadow the
# installed module) and the runtimes of a sanitizer run (they do not belong in compilers and pip).
NOT_INHERITED = {"PYTHONPATH", "PYTHONHOME", "PYTHONMALLOC", "LD_PRELOAD"}


def run(*args, cwd=None):
    env = {key: value for key, value in os.environ.items() if key not in NOT_INHERITED}
    result = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=900)
    assert result.returncode == 0, f"{args}\n{result.stdout}\n{result.stderr}"
    return result.stdout


@pytest.fixture(scope="module")
def sdist(tmp_path_factory) -> Path:
    out = tmp_path_factory.mktemp("dist")
    run(sys.executable, "-m", "build", "--sdist", "--outdir", str(out), str(ROOT))
    (archive,) = out.glob("kestrum_speedups-*.tar.gz")
    return archive


def test_sdist_holds_the_sources_and_no_local_state(sdist):
    with tarfile.open(sdist) as tar:
        # Drop the leading "kestrum_speedups-<version>/" of every member.
        names = {PurePosixPath(*PurePosixPath(n).parts[1:]) for n in tar.getnames()}
    missing = [n for n in NEEDED if PurePosixPath(n) not in names]
    assert not missing
    local = sorted(str(n) for n in names
                   if LOCAL_ONLY_DIRS & set(n.parts) or n.parts[0].startswith(".venv")
                   or n.suffix in {".so", ".o", ".pyc"})
    assert not local


def test_sdist_installs_into_a_fresh_environment(sdist, tmp_path):
    env_dir = tmp_path / "venv"
    venv.create(env_dir, with_pip=True)
    python = env_dir / "bin" / "python"
    run(str(python), "-m", "pip", "install", "--quiet", str(sdist))
    probe = (
        "import pathlib, kestrum_speedups as k\n"
        "site = pathlib.Path(k.__file__).parent\n"
        "assert (site / 'kestrum_speedups-stubs' / '__init__.pyi').is_file()\n"
        "print(site, k.Region(0, 0, 10, 10).clip(8, 8), k.__all__)\n"
    )
    # Run outside the checkout so that nothing but the installed copy can be imported.
    out = run(str(python), "-c", probe, cwd=tmp_path)
    site, _, rest = out.partition(" ")
    assert Path(site).is_relative_to(env_dir)
    assert rest.strip() == (
        "Region(x=0, y=0, width=8, height=8) ['Offset', 'Size', 'Region', 'Spacing']")
