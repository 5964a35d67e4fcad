#!/usr/bin/env bash
# Prints the path of a CPython >= 3.12 interpreter, or explains what is missing and fails.
# Honours $PYTHON when set; otherwise tries the usual names and pyenv's installs.
set -u
ok() { "$1" -c 'import sys; sys.exit(0 if sys.implementation.name == "cpython" and sys.version_info >= (3, 12) else 1)' >/dev/null 2>&1; }
candidates=()
[ -n "${PYTHON:-}" ] && candidates+=("$PYTHON")
candidates+=(python3.12 python3.13 python3.14 python3 python)
if command -v pyenv >/dev/null 2>&1; then
  for v in 3.12 3.13 3.14; do
    p=$(pyenv prefix "$v" 2>/dev/null | head -n 1)
    [ -n "$p" ] && candidates+=("$p/bin/python3")
  done
fi
for c in "${candidates[@]}"; do
  path=$(command -v "$c" 2>/dev/null) || continue
  if ok "$path"; then
    "$path" -c 'import sys; print(sys.executable)'
    exit 0
  fi
done
echo "error: kestrum_speedups needs CPython 3.12 or newer (with its headers), and none was found." >&2
echo "       Install one (for example 'pyenv install 3.12') or point PYTHON at it: make PYTHON=/path/to/python3.12 test" >&2
exit 1
