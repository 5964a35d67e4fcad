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
