"""Builds the floor extension (ks_floor) for the running interpreter.

    python benchmarks/floor/build.py [OUTPUT_DIR]

Prints the directory that holds the built module. The module is rebuilt only when floor.c is
newer than it. It uses the same optimisation level as the real module's Release build, so the
two are compared like for like.
"""

from __future__ import annotations

import os
import shlex
import subprocess
import sys
import sysconfig
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE / "floor.c"
DEFAULT_OUTPUT = HERE.parent.parent / "build" / "bench-floor"


def compiler() -> list[str]:
    configured = os.environ.get("CC") or sysconfig.get_config_var("CC") or "cc"
    return shlex.split(configured)


def build(output_dir: Path = DEFAULT_OUTPUT) -> Path:
    output_dir.mkdir(parents=True, exist_ok=True)
    target = output_dir / f"ks_floor{sysconfig.get_config_var('EXT_SUFFIX')}"
    if target.exists() and target.stat().st_mtime >= SOURCE.stat().st_mtime:
        return output_dir
    include = sysconfig.get_paths()["include"]
    command = [
        *compiler(), "-O2", "-fPIC", "-shared", "-std=c11", "-Wall", "-Wextra", "-Werror",
        "-fvisibility=hidden", f"-I{include}", str(SOURCE), "-o", str(target),
    ]
    subprocess.run(command, check=True)
    return output_dir


def main() -> None:
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_OUTPUT
    print(build(output))


if __name__ == "__main__":
    main()
