#!/usr/bin/env bash
# Prints the path of a free-threaded CPython interpreter (--disable-gil), building it first when
# the cache does not hold it yet:
#
#   scripts/free-threaded-python.sh          # ~/.cache/kestrum/cpython-3.13.15-ft/bin/python3.13t
#   scripts/free-threaded-python.sh --tsan   # the same with ThreadSanitizer, built by clang-19
#                                            # (.../cpython-3.13.15-ft-tsan/bin/python3.13t)
#
# The source is the newest upstream CPython that Debian's source packages serve
# (scripts/cpython-source.sh). The build is CPython's plain one, `./configure --disable-gil`
# (plus `--with-thread-sanitizer --disable-test-modules` and CC=clang-19 for --tsan) and
# `make -j$(nproc)`, out of the source tree, installed into a prefix named by the version and
# the flags. The prefix records the exact configure line; a later run whose line matches, and
# whose interpreter starts, reuses it. A failed or interrupted build leaves no prefix behind.
#
# Needs a C compiler, make and the headers of OpenSSL, zlib and libffi (pip needs the first
# two, ctypes the third): missing ones are installed from Debian's packages when run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${KS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrum}
log() { echo "free-threaded-python: $*" >&2; }

tsan=
case "${1:-}" in
  "") ;;
  --tsan) tsan=1 ;;
  *) echo "usage: $0 [--tsan]" >&2; exit 2 ;;
esac

needed=(build-essential pkg-config libssl-dev zlib1g-dev libffi-dev)
[ -n "$tsan" ] && needed+=(clang-19 libclang-rt-19-dev llvm-19)  # llvm-19: the reports' symbolizer
"$here/install-packages.sh" "${needed[@]}"

src=$("$here/cpython-source.sh")
version=${src##*/Python-}
minor=$(echo "$version" | cut -d. -f1,2)
flags=(--disable-gil)
compiler=(CC=gcc)
name=cpython-$version-ft
if [ -n "$tsan" ]; then
  # It runs the thread tests only, which need none of CPython's own test package and test
  # extensions: left out, they are neither built nor installed, and installing compiles every
  # module of the library three times with the instrumented interpreter, most of the build's
  # time (on two cores 7 of 12 minutes; without them, 3 of 8).
  flags+=(--with-thread-sanitizer --disable-test-modules)
  compiler=(CC=clang-19)
  name=$name-tsan
  # The interpreter reports its own known races while it builds and installs (it runs itself
  # to freeze modules and compile the library); those reports are no reason to stop.
  export TSAN_OPTIONS="suppressions=$src/Tools/tsan/suppressions_free_threading.txt exitcode=0"
fi
prefix=$cache/$name
python=$prefix/bin/python${minor}t
stamp="$version ${compiler[*]} ${flags[*]}"

# The TSan interpreter's own known races are suppressed with the list from its source, kept in
# the prefix beside it: lib/tsan-suppressions.txt.
finish() {
  [ -z "$tsan" ] || cp "$src/Tools/tsan/suppressions_free_threading.txt" "$prefix/lib/tsan-suppressions.txt"
  echo "$python"
}

if [ "$(cat "$prefix/.kestrum-build" 2>/dev/null)" = "$stamp" ] && "$python" -c '' 2>/dev/null; then
  finish
  exit 0
fi

build=$cache/build/$name
stage=$cache/build/$name-stage
rm -rf "$build" "$stage" "$prefix"
mkdir -p "$build"
log "building CPython $version (${flags[*]}, ${compiler[*]}) in $build; log in $build/build.log"
start=$SECONDS
(
  cd "$build"
  env "${compiler[@]}" "$src/configure" --prefix="$prefix" "${flags[@]}"
  make -j"$(nproc)"
  make install DESTDIR="$stage"
) > "$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; log "build failed: $build/build.log"; exit 1; }
mv "$stage$prefix" "$prefix"
echo "$stamp" > "$prefix/.kestrum-build"
rm -rf "$build" "$stage"
"$python" -c 'import ctypes, ssl, sysconfig, zlib; assert sysconfig.get_config_var("Py_GIL_DISABLED")' \
  || { log "the built interpreter lacks ctypes, ssl or zlib, or is not free-threaded"; exit 1; }
log "built in $((SECONDS - start)) s"
finish
