#!/usr/bin/env bash
# Makes sure clang-19 with libc++, its sanitizer runtimes and libFuzzer is installed, from
# Debian's packages when missing (needs root, as in CI). Prints nothing when all is present.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" clang-19 libc++-19-dev libc++abi-19-dev libclang-rt-19-dev
