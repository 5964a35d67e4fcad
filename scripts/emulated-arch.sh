#!/usr/bin/env bash
# Builds the module and runs the architecture-dependent tests on another Linux architecture,
# under user-mode emulation:
#
#   scripts/emulated-arch.sh arm64|armhf [PYTEST ARGS...]
#
# arm64 is a 64-bit target other than x86_64 (the wheels' aarch64); armhf is 32-bit ARM, where
# `long`, `size_t`, `Py_ssize_t` and `Py_hash_t` are 32 bits wide. Each runs in a Debian chroot
# of that architecture with Debian's own python3.13, g++ and cmake, and qemu-user-static runs
# its binaries (binfmt_misc). The chroot is made once and kept under
# ~/.cache/kestrum/chroot-<suite>-<arch> (KS_DEBIAN_SUITE, default trixie), with the test tools
# and the build tree inside it, so a later run only copies the sources in, rebuilds what changed
# and tests.
#
# Needs root (debootstrap, chroot and mounts, as in CI); installs debootstrap, qemu-user-static
# and binfmt-support from Debian's packages when they are missing, and fetches the chroot's
# packages from the Debian mirror (KS_DEBIAN_MIRROR, or the one the machine's apt sources name:
# scripts/debian-mirror.sh) and the test tools from PyPI (wheels only, with the host's pip:
# $PYTHON or the one scripts/find-python.sh finds) on the first run.
# Pytest arguments, or EMULATED_TESTS, replace the default selection of tests below.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian-chroot.sh

# The body is one function, read whole before it runs: editing this file during a long run
# cannot change what the run does.
main() {
arch=${1:-}
case "$arch" in
  # Debian's arm64 binaries sign and check return addresses (pointer authentication), which
  # qemu computes with the architected cipher by default: python3.13 took 2.0 s to start. With
  # qemu's own cheaper algorithm the instructions still sign and check, and it starts in 0.6 s.
  arm64) qemu=qemu-aarch64 wheel_arch=aarch64 qemu_cpu=max,pauth-impdef=on ;;
  armhf) qemu=qemu-arm wheel_arch=armv7l qemu_cpu=max ;;
  *) echo "usage: $0 arm64|armhf [pytest args...]" >&2; exit 2 ;;
esac
shift

suite=${KS_DEBIAN_SUITE:-trixie}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrum
root=$cache/chroot-$suite-$arch
python=python3.13
host_python=${PYTHON:-$(scripts/find-python.sh)}
# What the chroot gets beyond debootstrap's minimal base: the interpreter with its headers and
# venv, and the toolchain (binutils' nm reads the exports).
packages=(python3.13 python3.13-dev python3.13-venv g++ cmake make)

# The tests where the architecture matters: conversions and their boundaries, wrapping
# arithmetic and the hash (the class tests, the frame's, test_hash, the README's examples), the
# twin against the module (the differential test and the guided fuzzer's corpus), allocation
# failures and reference counts, and the first import racing in threads and interpreters (the
# atomics differ per architecture). CONTRIBUTING.md says why the rest is left out and how long
# each part takes.
default_tests=(
  tests/test_offset.py tests/test_size.py tests/test_spacing.py tests/test_region_value.py
  tests/test_region_ops.py tests/test_region_queries.py tests/test_region_arguments.py
  tests/test_frame.py tests/test_hash.py tests/test_readme.py
  tests/test_differential.py tests/test_guided_corpus.py
  tests/test_allocation_failures.py tests/test_refcounts.py
  tests/test_threads.py tests/test_subinterpreters.py
)
# The sweep of allocation failures over every call is the slowest part under emulation (every
# call with each of its allocations failing in turn, eight interpreters at once): it runs on
# armhf, whose 32-bit widths differ from x86_64's, and not again on arm64, whose widths are
# x86_64's, covered by the host's runs.
[ "$arch" = arm64 ] && default_tests+=(
  --deselect tests/test_allocation_failures.py::test_no_allocation_failure_in_a_call_changes_its_answer)
read -r -a tests <<< "${EMULATED_TESTS:-${default_tests[*]}}"
[ $# -gt 0 ] && tests=("$@")

log() { printf '[%s %(%H:%M:%S)T] %s\n' "$arch" -1 "$*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  echo "error: $0 needs root (debootstrap, chroot, mount); run it as root, as CI does" >&2
  exit 1
fi

# --- the host: emulator, binfmt_misc, debootstrap ----------------------------------------------
scripts/install-packages.sh debootstrap qemu-user-static binfmt-support
# The two architectures may run at the same time: one of them sets up binfmt_misc.
(
  flock 9
  if [ ! -e /proc/sys/fs/binfmt_misc/status ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  if ! grep -qs '^enabled' /proc/sys/fs/binfmt_misc/$qemu; then
    update-binfmts --enable $qemu
  fi
) 9>/tmp/kestrum-binfmt.lock
grep -q '^enabled' /proc/sys/fs/binfmt_misc/$qemu || {
  echo "error: binfmt_misc does not hand $arch binaries to $qemu" >&2; exit 1; }

in_chroot() { chroot_run "$root" QEMU_CPU=$qemu_cpu "$@"; }

# --- the chroot, made once ---------------------------------------------------------------------
if [ ! -e "$root/.ks-ready" ]; then
  mirror=$(scripts/debian-mirror.sh)
  log "making a Debian $suite chroot for $arch in $root from $mirror (several minutes under emulation)"
  QEMU_CPU=$qemu_cpu chroot_make "$root" "$suite" "$arch" "$mirror" "${packages[@]}"
fi

# --- the test tools: wheels only, kept in the chroot -------------------------------------------
# pytest and hypothesis, with the test extra's floors. The host's pip fetches their wheels for the
# chroot's interpreter and platform (hypothesis's carry a native part) into the chroot, where
# they go on PYTHONPATH: pip run under emulation, ensurepip before it, took minutes, and needed
# the host's network settings and CA certificates inside. Made again when the list changes.
requirements=$("$host_python" - <<'EOF'
import re, tomllib
extras = tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]
extra = extras["test"] + extras.get("test-core", [])
print(" ".join(r for r in extra if re.match(r"(pytest|hypothesis)\b", r)))
EOF
)
tools=/opt/ks-tools
if [ "$(cat "$root$tools/.ks-requirements" 2>/dev/null)" != "$requirements" ]; then
  log "installing $requirements into $tools"
  rm -rf "${root:?}$tools"
  # pip takes each platform tag as given: every manylinux tag up to the chroot's glibc is named.
  glibc_minor=$(sed -n '/^Package: libc6$/,/^$/s/^Version: 2\.\([0-9]*\).*/\1/p' \
    "$root/var/lib/dpkg/status")
  platforms=(--platform "linux_$wheel_arch" --platform "manylinux2014_$wheel_arch")
  for minor in $(seq 17 "$glibc_minor"); do
    platforms+=(--platform "manylinux_2_${minor}_$wheel_arch")
  done
  # shellcheck disable=SC2086  # the requirements are words
  "$host_python" -m pip install --quiet --disable-pip-version-check --root-user-action=ignore \
    --no-compile --only-binary :all: --target "$root$tools" \
    --python-version 3.13 --implementation cp "${platforms[@]}" $requirements
  echo "$requirements" > "$root$tools/.ks-requirements"
fi

# --- the sources in, the build, the tests ------------------------------------------------------
log "copying the sources"
chroot_copy_sources "$root" /src

build=/var/cache/ks-build/$python
start=$SECONDS
log "building with $(in_chroot g++ --version | head -n 1)"
in_chroot cmake -S /src -B $build -DPython_EXECUTABLE=/usr/bin/$python \
  -DCMAKE_BUILD_TYPE=Release -DKS_WERROR=ON >/dev/null
in_chroot cmake --build $build -j "$(nproc)"
log "built in $((SECONDS - start)) s"

start=$SECONDS
log "testing: ${tests[*]}"
in_chroot sh -c 'cd /src && PYTHONPATH=$0 exec '"$python"' -m pytest -p no:cacheprovider "$@"' \
  "$build:$tools" "${tests[@]}"
log "tests passed in $((SECONDS - start)) s"
}

main "$@"
