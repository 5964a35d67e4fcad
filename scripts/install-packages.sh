#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet, and prints
# nothing when all are. Needs root for that, as in CI; otherwise it names them and fails.
#
#   scripts/install-packages.sh PACKAGE...
#
# CI runs several steps at once (the emulated architectures beside the rest), and apt refuses
# a second apt-get while one runs instead of waiting for it: every install goes through this
# script, which waits for the others on one lock.
set -euo pipefail
missing() {  # prints the packages of "$@" that are not installed
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t wanted < <(missing "$@")
[ ${#wanted[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing ${wanted[*]}; install them with: sudo apt-get install ${wanted[*]}" >&2
  exit 1
fi
(
  flock 9
  mapfile -t wanted < <(missing "${wanted[@]}")  # another run may have installed them meanwhile
  [ ${#wanted[@]} -eq 0 ] && exit 0
  echo "installing ${wanted[*]} from Debian's packages" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null
) 9>/tmp/kestrum-apt.lock
