#!/usr/bin/env bash
# Prints the folder of an unpacked upstream CPython source tree: the newest 3.13 or later that
# Debian's source packages actually serve. The free-threaded interpreters are built from it
# (scripts/free-threaded-python.sh) and the Windows check reads its Include/ and PC/pyconfig.h.
#
# Debian publishes the upstream tarball untouched (python3.X_V.orig.tar.xz) beside its own
# patches; only the tarball is used, so the build is CPython's own. It is fetched with
# `apt-get source --download-only` through an apt configuration of its own under the cache
# folder (its own sources.list, lists, state and archives), so the machine's apt sources and
# state are never touched; apt checks every file against the signed Sources index.
#
# Everything is cached in $KS_CACHE (default ~/.cache/kestrum): a second run reuses the
# tarball and the unpacked tree. When the index cannot be refreshed (offline), the newest
# cached source is used.
#
# Environment: KS_CPYTHON_PACKAGES, the source packages to consider (default "python3.14
# python3.13"; the newest version that downloads wins), KS_DEBIAN_SUITES (default "sid trixie")
# and KS_DEBIAN_MIRROR (default: the mirror of the machine's apt sources, scripts/debian-mirror.sh).
set -euo pipefail

cache=${KS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrum}
packages=${KS_CPYTHON_PACKAGES:-python3.14 python3.13}
# Without a mirror, as offline: the cached source if there is one.
mirror=$("$(dirname "$0")/debian-mirror.sh") || mirror=
suites=${KS_DEBIAN_SUITES:-sid trixie}
apt_dir=$cache/apt
log() { echo "cpython-source: $*" >&2; }

mkdir -p "$apt_dir"/{lists/partial,archives/partial,cache,state,parts} "$cache/sources" "$cache/src"
# CI asks from several steps at once (the interpreters, the Windows check): one at a time, so
# that each finds the index and the tree the first one made instead of racing for apt's lock.
exec 9>"$cache/cpython-source.lock"
flock 9
: > "$apt_dir/sources.list.new"
for suite in $suites; do
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
    >> "$apt_dir/sources.list.new"
done
mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"

# Only this folder's lists, state and cache; the machine's apt.conf.d still applies (it may
# hold settings needed to reach the mirror).
private_apt() {
  "$@" -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts" \
    -o Dir::State="$apt_dir/state" -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::Cache="$apt_dir/cache" -o Dir::Cache::Archives="$apt_dir/archives" \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root
}

# Upstream version of a Debian version: 3.13.15-1 -> 3.13.15, 3.14.0~rc2-1 -> 3.14.0~rc2.
upstream() { local v=${1#*:}; echo "${v%-*}"; }

# The tree unpacked from a cached tarball; unpacking is done once, into a temporary folder
# that is renamed when complete, so an interrupted run leaves nothing half made.
unpack() {
  local tarball=$1 version=$2 dest=$cache/src/Python-$2
  if [ ! -f "$dest/.unpacked" ]; then
    log "unpacking $(basename "$tarball")"
    rm -rf "$dest" "$dest.tmp" && mkdir -p "$dest.tmp"
    tar -xf "$tarball" -C "$dest.tmp" --strip-components=1
    touch "$dest.tmp/.unpacked" && mv "$dest.tmp" "$dest"
  fi
  echo "$dest"
}

cached_tarball() {  # the newest cached orig tarball, or nothing
  # shellcheck disable=SC2012
  ls -1 "$cache"/sources/*/python3.*_*.orig.tar.* 2>/dev/null | sort -V | tail -n 1 || true
}

if [ -z "$mirror" ] || ! private_apt apt-get update -qq >"$apt_dir/update.log" 2>&1; then
  tarball=$(cached_tarball)
  if [ -z "$tarball" ]; then
    log "cannot refresh Debian's source index and nothing is cached${mirror:+:}"
    [ -z "$mirror" ] || cat "$apt_dir/update.log" >&2
    exit 1
  fi
  log "offline: using the cached $(basename "$tarball")"
  version=$(basename "$tarball"); version=${version#*_}; version=${version%.orig.tar.*}
  unpack "$tarball" "$version"
  exit 0
fi

# Every (version package) pair the index lists, newest first.
candidates=$(for p in $packages; do
  private_apt apt-cache showsrc --only-source "$p" 2>/dev/null \
    | awk -v p="$p" '/^Version: /{print $2, p}'
done | sort -u | sort -r -V -k1,1)
[ -n "$candidates" ] || { log "Debian's index lists none of: $packages"; exit 1; }

unserved=()
while read -r version package; do
  dir=$cache/sources/${package}_${version#*:}
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    if ! (cd "$dir" && private_apt apt-get source --download-only -qq "$package=$version") \
        >"$dir/download.log" 2>&1; then
      unserved+=("$package $version")
      rm -rf "$dir"
      continue
    fi
    touch "$dir/.complete"
  fi
  [ ${#unserved[@]} -eq 0 ] || log "using $package $version; listed but not served: $(printf "%s, " "${unserved[@]}" | sed "s/, $//")"
  tarball=$(ls -1 "$dir"/"${package}"_*.orig.tar.* | head -n 1)
  unpack "$tarball" "$(upstream "$version")"
  exit 0
done <<< "$candidates"
log "none of the listed versions downloads:"; echo "$candidates" >&2
exit 1
