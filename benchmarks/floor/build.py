"""Builds the floor extension (ks_floor) for the running interpreter.

    python benchmarks/floor/build.py [OUTPUT_DIR]

Prints the directory that holds the built module. The module is rebuilt only when floor.c or
this script (which holds the compiler line) is newer than it. It uses the same optimisation
level as the real module's Release build, and like it (and like CPython's own extensions) it is
built without assertions, so the two are compared like for like: with assertions, every
PyTuple_GET_SIZE and compact-int read checks its object's type again, work the module does not
do.

Linux (and other ELF systems) and macOS are built with the interpreter's C compiler, linked the
way CPython links its own extensions there. Windows is not built: that needs MSVC's environment
and the interpreter's import library, which a plain compiler line does not give, so `build`
raises `Unsupported` and the benchmark's tests skip with its reason.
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


class Unsupported(RuntimeError):
    """This platform has no compiler line here; the message says why."""


def link_flags() -> list[str]:
    """How a C extension is linked on this platform (what CPython's LDSHARED says, without the
    interpreter's own build flags)."""
    if sys.platform == "win32":
        raise Unsupported("the floor extension is built with a Unix compiler line only; on "
                          "Windows it would need MSVC's environment and pythonXY.lib")
    if sys.platform == "darwin":
        # A Mach-O bundle whose CPython symbols are bound when the interpreter loads it.
        return ["-bundle", "-undefined", "dynamic_lookup"]
    return ["-shared"]


def compiler() -> list[str]:
    configured = os.environ.get("CC") or sysconfig.get_config_var("CC") or "cc"
    return shlex.split(configured)


def build(output_dir: Path = DEFAULT_OUTPUT) -> Path:
    output_dir.mkdir(parents=True, exist_ok=True)
    target = output_dir / f"ks_floor{sysconfig.get_config_var('EXT_SUFFIX')}"
    made_from = max(SOURCE.stat().st_mtime, Path(__file__).stat().st_mtime)
    if target.exists() and target.stat().st_mtime >= made_from:
        return output_dir
    include = sysconfig.get_paths()["include"]
    command = [
        *compiler(), "-O2", "-DNDEBUG", "-fPIC", *link_flags(), "-std=c11", "-Wall", "-Wextra", "-Werror",
        "-fvisibility=hidden", f"-I{include}", str(SOURCE), "-o", str(target),
    ]
    subprocess.run(command, check=True)
    return output_dir


def main() -> None:
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_OUTPUT
    print(build(output))


if __name__ == "__main__":
    main()
