# One-command entry points. `make demo` and `make test` work from a fresh clone with a C++
# compiler, CMake, CPython >= 3.12 and access to PyPI.
SHELL := /bin/bash
PYTHON ?= $(shell scripts/find-python.sh)
PYVER := $(shell $(PYTHON) -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null)
VENV ?= .venv-$(PYVER)
VPY := $(VENV)/bin/python
PYTEST_ARGS ?=

.PHONY: demo test install venv check-python dev clean

check-python:
	@test -n "$(PYTHON)" || { scripts/find-python.sh; exit 1; }

$(VPY): | check-python
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install --quiet --upgrade pip

venv: $(VPY)

# Builds the extension and installs it with the test tools into the virtual environment.
install: $(VPY)
	$(VPY) -m pip install --quiet ".[test]"

demo: install
	$(VPY) examples/screen.py

test: install
	$(VPY) -m pytest $(PYTEST_ARGS)

# Fast edit-compile loop without pip: `make dev BUILD=/tmp/mybuild`, then
# `PYTHONPATH=/tmp/mybuild python -m pytest`.
BUILD ?= build/dev
dev: | check-python
	cmake -S . -B $(BUILD) -DPython_EXECUTABLE=$(PYTHON) -DCMAKE_BUILD_TYPE=Release -DKS_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j4

clean:
	rm -rf build .venv-* dist

# --- Benchmarks ------------------------------------------------------------------------------
# `make bench` installs the module with its bench extra (matplotlib, pygame-ce) into the same
# virtual environment, builds the floor extension (benchmarks/floor, never shipped) and times
# every operation against the floor and the peers: a table on stdout, results in
# benchmarks/results/latest.json and latest.png. BENCH_ARGS passes options to the runner
# (for example BENCH_ARGS="--filter Region --rounds 20").
# `make bench-callgrind OP=intersection` counts instructions per call of one operation for the
# module and the floor under valgrind (CALLGRIND_ARGS="--functions 20" adds a per-function split).
BENCH_ARGS ?=
CALLGRIND_ARGS ?=
OP ?=

.PHONY: bench bench-install bench-callgrind

bench-install: $(VPY)
	$(VPY) -m pip install --quiet ".[bench]"
	$(VPY) benchmarks/floor/build.py >/dev/null

bench: bench-install
	$(VPY) benchmarks/run.py $(BENCH_ARGS)

bench-callgrind: bench-install
	@test -n "$(OP)" || { echo "usage: make bench-callgrind OP=<operation>  (list: $(VPY) benchmarks/callgrind.py --list)"; exit 1; }
	@command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)"; exit 1; }
	$(VPY) benchmarks/callgrind.py "$(OP)" $(CALLGRIND_ARGS)
