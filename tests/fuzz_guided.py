"""The coverage-guided fuzzer: libFuzzer (through atheris) feeds byte strings to
`guided.check`, which decodes each into calls and compares the extension with the twin.

Run it with `make fuzz-guided` (FUZZ_SECONDS=...), which builds the instrumented module, preloads
the sanitizer runtime with libFuzzer and passes libFuzzer's options; any other argument given
here goes to libFuzzer too. Only the extension is instrumented: the coverage libFuzzer steers by
is that of its C++ code.
"""

import os
import sys

import atheris

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import guided  # noqa: E402
import kestrum_speedups  # noqa: E402

expected = os.environ.get("KS_FUZZ_BUILD")
if expected and not kestrum_speedups.__file__.startswith(expected + os.sep):
    sys.exit(f"not the instrumented build: {kestrum_speedups.__file__}")

# libFuzzer's -fork and -jobs modes start workers by running argv[0] through the shell: make
# that the interpreter and this script.
command = f"{sys.executable} {os.path.abspath(__file__)}"
atheris.Setup([command, *sys.argv[1:]], guided.check)
atheris.Fuzz()
