#!/usr/bin/env bash
# `make tsan`: the thread tests under ThreadSanitizer with the GIL forced off. Builds (or reuses)
# the TSan free-threaded interpreter (scripts/free-threaded-python.sh --tsan) and a venv of it
# with pytest, builds the module with -fsanitize=thread (clang-19, KS_TSAN) and runs
# tests/test_threads.py and tests/test_stress.py against it with PYTHON_GIL=0, each stress test
# for KS_STRESS_SECONDS (default 10) seconds. The interpreter's own known races are suppressed
# with CPython's list (Tools/tsan/suppressions_free_threading.txt) and the few it does not name
# yet (scripts/tsan-suppressions.txt); every process writes its
# reports to build/tsan/logs, and the run fails when a test fails or any report has a frame in
# the module's code (scripts/tsan-reports.py).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

python=$(scripts/free-threaded-python.sh --tsan)
prefix=$(dirname "$(dirname "$python")")
abi=$("$python" -c 'import sys; print("%d.%d%s" % (*sys.version_info[:2], sys.abiflags))')
venv=$root/.venv-$abi-tsan
build=$root/build/tsan-$abi
logs=$root/build/tsan/logs
suppressions=$root/build/tsan/suppressions.txt  # CPython's list and the project's, made below
options="suppressions=$suppressions exitcode=0"
options+=" external_symbolizer_path=/usr/lib/llvm-19/bin/llvm-symbolizer"

# Everything runs many times slower under TSan: compiled modules (pytest's rewritten tests too)
# are kept, whatever the environment says.
export PYTHONDONTWRITEBYTECODE=
# Setting up runs the interpreter too; what it reports meanwhile is its own and goes elsewhere.
export TSAN_OPTIONS="$options log_path=$root/build/tsan/setup/tsan"
rm -rf build/tsan && mkdir -p build/tsan/setup "$logs"
cat "$prefix/lib/tsan-suppressions.txt" scripts/tsan-suppressions.txt > "$suppressions"
if [ ! -x "$venv/bin/pytest" ]; then
  rm -rf "$venv"
  "$python" -m venv "$venv"
  "$venv/bin/python" -m pip install --quiet "pytest>=8"
fi
cmake -S . -B "$build" -DPython_EXECUTABLE="$python" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++-19 -DKS_WERROR=ON -DKS_TSAN=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

export PYTHONPATH=$build PYTHON_GIL=0 KS_STRESS_SECONDS=${KS_STRESS_SECONDS:-10}
export TSAN_OPTIONS="$options halt_on_error=0 log_path=$logs/tsan"
"$venv/bin/python" -c "import sys, kestrum_speedups as k
sys.exit(None if k.__file__.startswith('$build/') else 'not the TSan build: ' + k.__file__)"
status=0
"$venv/bin/python" -m pytest tests/test_threads.py tests/test_stress.py -q -p no:cacheprovider \
  || status=$?
"$venv/bin/python" scripts/tsan-reports.py "$logs" src || status=1
exit "$status"
