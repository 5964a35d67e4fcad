#!/usr/bin/env bash
# Builds the module and runs the whole suite on a CPython that only Debian sid has:
#
#   scripts/sid-python.sh 3.14|3.15|3.14d [MAKE ARGS...]
#
# 3.14d is Debian's debug build of 3.14 (python3.14-dbg, Py_DEBUG): there the module is built as
# Debug (-O0, its assertions on) and the suite runs under -X dev (PYTHONDEVMODE=1, inherited by
# every subprocess the tests start). Each version runs `make test`, the README's test command,
# with warnings as errors (CMAKE_ARGS reaches every build the suite makes, the wheel's and the
# sdist's too).
#
# Debian serves these interpreters as binary packages that need a newer glibc than the host's,
# so they live in a Debian sid chroot, made with debootstrap (scripts/debian-chroot.sh) and kept
# under ${XDG_CACHE_HOME:-~/.cache}/kestrum/chroot-sid-amd64-DATE, DATE being the day of the
# package lists it was made from. A chroot is used for KS_SID_MAX_AGE_DAYS days (default 14);
# after that a new one is made from the lists of the day, and if that fails (sid dropped or
# broke a package) the old one is used with a warning. With no chroot at all, a failure says
# which packages sid no longer has. Nothing of the host's own apt sources is touched; the
# chroot's pip cache, build trees and virtual environments stay inside it.
# The three versions may run at the same time: one of them makes the chroot, the others wait.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian-chroot.sh

main() {
version=${1:-}
case "$version" in
  3.14|3.15) python=python$version build_type=Release dev_mode= ;;
  3.14d) python=python3.14d build_type=Debug dev_mode=1 ;;
  *) echo "usage: $0 3.14|3.15|3.14d [make args...]" >&2; exit 2 ;;
esac
shift

suite=sid
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrum
max_age_days=${KS_SID_MAX_AGE_DAYS:-14}
# What the chroot gets beyond debootstrap's minimal base: the interpreters with their headers,
# venv and debug build, and the toolchain (binutils' nm reads the exports, git lists the sources
# the sdist test copies).
packages=(python3.14 python3.14-dev python3.14-venv python3.14-dbg
          python3.15 python3.15-dev python3.15-venv g++ cmake make git ca-certificates)

log() { printf '[sid %s %(%H:%M:%S)T] %s\n' "$version" -1 "$*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  echo "error: $0 needs root (debootstrap, chroot, mount); run it as root, as CI does" >&2
  exit 1
fi
scripts/install-packages.sh debootstrap

# --- the chroot: the newest one made, or a new one ---------------------------------------------
mkdir -p "$cache"
exec 9>"$cache/chroot-$suite.lock"
flock 9
root=$(ls -d "$cache/chroot-$suite-amd64-"*/.ks-ready 2>/dev/null | sort | tail -n 1 || true)
root=${root%/.ks-ready}
if [ -z "$root" ] || [ -n "$(find "$root/.ks-ready" -mtime "+$max_age_days")" ]; then
  # The mirror of the machine's apt sources (or KS_DEBIAN_MIRROR); without one (the script says
  # why), the chroot at hand.
  mirror=$(scripts/debian-mirror.sh) || mirror=
  # The day of the package lists, from the suite's Release file.
  day=$([ -z "$mirror" ] || curl -fsS --max-time 60 "$mirror/dists/$suite/Release" \
        | sed -n 's/^Date: //p' | xargs -r -I{} date -u -d {} +%Y%m%d || true)
  if [ -z "$mirror" ]; then
    [ -n "$root" ] || exit 1
    log "warning: no Debian mirror to make a new chroot from; using $root"
  elif [ -z "$day" ]; then
    [ -n "$root" ] || { echo "error: cannot read $mirror/dists/$suite/Release to make a chroot" >&2; exit 1; }
    log "warning: cannot read $mirror/dists/$suite/Release; using $root"
  else
    new=$cache/chroot-$suite-amd64-$day
    log "making a Debian $suite chroot in $new (a few minutes)"
    if chroot_make "$new" "$suite" amd64 "$mirror" "${packages[@]}"; then
      [ -n "$root" ] && [ "$root" != "$new" ] && rm -rf "$root"
      root=$new
    elif [ -n "$root" ]; then
      log "warning: a new chroot could not be made from today's $suite (above); using $root"
    else
      exit 1
    fi
  fi
fi
flock -u 9
log "chroot $root"
chroot_run "$root" "$python" -c 'import sys; print(sys.version)' >&2

# --- the sources in, the build and the suite -----------------------------------------------------
# Each version has its own copy of the sources and its own virtual environment (kept, so pip
# only checks the test tools on a later run), so the three can run side by side.
src=/src-$version
chroot_copy_sources "$root" "$src"
# pip fetches the test tools from PyPI: with the host's name servers and the certificates the
# host trusts (a proxy in between may sign with its own).
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "${PIP_CERT:-/etc/ssl/certs/ca-certificates.crt}" "$root/etc/ssl/certs/ks-host-ca.crt"
start=$SECONDS
chroot_run "$root" PIP_CERT=/etc/ssl/certs/ks-host-ca.crt CMAKE_ARGS=-DKS_WERROR=ON SKBUILD_CMAKE_BUILD_TYPE=$build_type \
  ${dev_mode:+PYTHONDEVMODE=1} \
  make -C "$src" --no-print-directory test PYTHON=/usr/bin/$python VENV=/var/cache/ks-venv/$version "$@"
log "make test passed in $((SECONDS - start)) s"
}

main "$@"
