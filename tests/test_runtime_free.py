"""The built module needs nothing but the C library, as a C extension does: no C++ runtime
library, no unwinder, no exception tables. Checked on the module this suite imports, with the
platform's own tools: readelf and nm on Linux, otool and nm on macOS, dumpbin on Windows (where
cibuildwheel's runners have it)."""
import re
import shutil
import subprocess
import sys

import pytest

import kestrum_speedups

MODULE = kestrum_speedups.__file__
# The runtimes a sanitizer build is linked against on purpose (it also checks the standard
# library's assertions, which live in the C++ library).
SANITIZER_RUNTIME = re.compile(r"lib(asan|ubsan|tsan|clang_rt\.[a-z_]+-[a-z0-9_]+)\.so")
# What a C++ runtime or unwinder would bring; the C library's own __cxa_* are fine.
CXX_RUNTIME_SYMBOL = re.compile(r"^_?(_Z|_Unwind_|__gxx_|__cxa_)")
C_LIBRARY_CXA = {"__cxa_finalize", "__cxa_atexit", "___cxa_finalize", "___cxa_atexit"}


def tool_output(*command):
    if shutil.which(command[0]) is None:
        pytest.skip(f"needs {command[0]}")
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def cxx_runtime_symbols(undefined):
    return [name for name in undefined
            if CXX_RUNTIME_SYMBOL.match(name) and name.split("@")[0] not in C_LIBRARY_CXA]


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="ELF tools")
def test_linux_module_needs_only_the_c_library():
    dynamic = tool_output("readelf", "-d", MODULE)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    if any(SANITIZER_RUNTIME.match(n) for n in needed):
        pytest.skip("a sanitizer build links its runtimes, and the checked C++ library, on purpose")
    assert [n for n in needed if not re.match(r"(libc|libm|ld-linux[-\w.]*)\.so", n)] == []
    sections = tool_output("readelf", "-S", "-W", MODULE)
    assert ".gcc_except_table" not in sections
    undefined = tool_output("nm", "-D", "--undefined-only", MODULE).split()
    assert cxx_runtime_symbols(undefined) == []


@pytest.mark.skipif(sys.platform != "darwin", reason="Mach-O tools")
def test_macos_module_needs_only_the_system_library():
    libraries = tool_output("otool", "-L", MODULE).splitlines()[1:]
    assert [line for line in libraries if "libSystem" not in line] == []
    undefined = tool_output("nm", "-u", MODULE).split()
    assert cxx_runtime_symbols(undefined) == []


@pytest.mark.skipif(sys.platform != "win32", reason="PE tools")
def test_windows_module_needs_only_python_and_the_c_runtime():
    listing = tool_output("dumpbin", "/dependents", MODULE)
    dlls = {name.lower() for name in re.findall(r"^\s+(\S+\.dll)\s*$", listing, re.M)}
    # vcruntime140 and the universal C runtime come with CPython; msvcp140 (the C++ library)
    # does not.
    allowed = re.compile(r"python3\d*\.dll|kernel32\.dll|vcruntime140(_1)?\.dll|api-ms-win-crt-.*|ucrtbase\.dll")
    assert [dll for dll in dlls if not allowed.fullmatch(dll)] == []
