#!/usr/bin/env python3
"""Times the README's two commands as a new user meets them: `make demo` and `make test`, each in
a fresh clone of this repository's HEAD, first with an empty pip cache (every package fetched)
and then again in another fresh clone with the cache that first run filled (pip caches what
it downloads, but never the module built from this checkout, so both runs build it). Writes
docs/results/first-run.json, then runs scripts/figures.py, which puts the times in README.md.

    scripts/first-run.py [--python PATH] [--keep]
    taskset -c 0-3 scripts/first-run.py      # on four cores

--python picks the interpreter (as PYTHON= does for make); --keep leaves the clones and caches
in the temporary folder it prints. A command that fails stops the run and writes nothing.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RESULTS = ROOT / "docs" / "results" / "first-run.json"
COMMANDS = ("demo", "test")


def folder_megabytes(path):
    total = sum(f.stat().st_size for f in path.rglob("*") if f.is_file() and not f.is_symlink())
    return round(total / 2**20)


def timed_make(target, clone, cache, python):
    env = dict(os.environ, PIP_CACHE_DIR=str(cache), PYTHON=python)
    # The clone runs its own suite: nothing of this checkout may leak into it.
    env.pop("PYTHONPATH", None)
    start = time.monotonic()
    result = subprocess.run(["make", target], cwd=clone, env=env, capture_output=True, text=True)
    seconds = time.monotonic() - start
    if result.returncode != 0:
        sys.stdout.write(result.stdout[-5000:])
        sys.stderr.write(result.stderr[-5000:])
        raise SystemExit(f"make {target} failed in {clone} (exit {result.returncode})")
    return seconds, result.stdout


def venv_of(clone, target):
    venvs = [p for p in clone.glob(".venv-*") if p.is_dir()
             and (p.name.startswith(".venv-demo-") == (target == "demo"))]
    (venv,) = venvs
    return venv


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--python", default=None)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args(argv)
    python = args.python or subprocess.run(
        [str(ROOT / "scripts" / "find-python.sh")], capture_output=True, text=True,
        check=True).stdout.strip()
    work = Path(tempfile.mkdtemp(prefix="first-run-"))
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT, capture_output=True,
                            text=True, check=True).stdout.strip()
    runs = {}
    try:
        for target in COMMANDS:
            cache = work / f"pip-cache-{target}"
            cache.mkdir()
            run = {}
            for kind in ("cold", "warm"):
                clone = work / f"{target}-{kind}"
                subprocess.run(["git", "clone", "-q", str(ROOT), str(clone)], check=True)
                seconds, out = timed_make(target, clone, cache, python)
                run[f"{kind}_seconds"] = round(seconds, 1)
                print(f"make {target}, pip cache {'empty' if kind == 'cold' else 'filled'}: "
                      f"{seconds:.1f} s", flush=True)
                if kind == "cold":
                    run["venv_mb"] = folder_megabytes(venv_of(clone, target))
                    # What the second run can take from the cache instead of the network: pip
                    # keeps only what the package server lets it keep, which may be nothing.
                    run["cache_mb"] = folder_megabytes(cache)
                    # `make test` runs the suite in two parts, each closing with its count.
                    passed = re.findall(r"^=+ (\d+) passed.* in [\d.]+s", out, re.MULTILINE)
                    if passed:
                        run["passed"] = sum(map(int, passed))
                # The machine may be shared: how busy it was says how far to trust a time.
                run[f"{kind}_load"] = round(os.getloadavg()[0], 1)
            runs[target] = run
    finally:
        if args.keep:
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    version = subprocess.run([python, "-c", "import platform; print(platform.python_version())"],
                             capture_output=True, text=True, check=True).stdout.strip()
    RESULTS.parent.mkdir(parents=True, exist_ok=True)
    RESULTS.write_text(json.dumps({
        "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "commit": commit, "python": version,
        # The cores this process may use (`taskset -c 0-3 scripts/first-run.py` gives four), which
        # `make test` spreads the suite over.
        "cores": len(os.sched_getaffinity(0)), "runs": runs,
    }, indent=2) + "\n")
    print(f"wrote {RESULTS.relative_to(ROOT)}", flush=True)
    subprocess.run([sys.executable, str(ROOT / "scripts" / "figures.py")], check=True)


if __name__ == "__main__":
    main(sys.argv[1:])
