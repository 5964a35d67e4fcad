"""`make demo` is a first look that waits for nothing but the module: its environment holds the
module and pip alone, none of the test tools, and the example runs there."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

pytestmark = [pytest.mark.slow, pytest.mark.checkout]

ROOT = Path(__file__).resolve().parent.parent
# What a user's shell would not have (as in test_dist.py): a development build on the path and
# the runtimes of a sanitizer run.
NOT_INHERITED = {"PYTHONPATH", "PYTHONHOME", "PYTHONMALLOC", "LD_PRELOAD"}
# What `python -m venv` puts in every environment (setuptools only before CPython 3.12).
VENV_ITSELF = {"pip", "setuptools"}


def test_make_demo_installs_the_module_alone_and_runs_the_example(tmp_path):
    venv = tmp_path / "demo"
    env = {key: value for key, value in os.environ.items() if key not in NOT_INHERITED}
    result = subprocess.run(
        ["make", "--no-print-directory", "demo", f"DEMO_VENV={venv}", f"PYTHON={sys.executable}"],
        cwd=ROOT, env=env, capture_output=True, text=True, timeout=900)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "kestrum_speedups demo" in result.stdout
    listed = subprocess.run(
        [venv / "bin" / "python", "-c", "import importlib.metadata as m; "
         "print('\\n'.join(d.metadata['Name'] for d in m.distributions()))"],
        env=env, capture_output=True, text=True, check=True).stdout.split()
    assert "kestrum_speedups" in listed
    assert set(listed) - VENV_ITSELF == {"kestrum_speedups"}, listed
