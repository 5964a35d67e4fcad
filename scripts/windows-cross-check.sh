#!/usr/bin/env bash
# `make windows-check`: the module compiles and links for 64-bit Windows, checked here by cross-
# compiling. Every unit of src/frame and src/geometry is compiled against CPython's own Windows
# headers (Include/ and PC/pyconfig.h of the upstream source that scripts/cpython-source.sh
# fetches and caches) by MinGW-w64's g++ and by clang-19 --target=x86_64-w64-mingw32, as C++20
# with the warnings of CMakeLists.txt (-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion),
# all of them errors, and without the C++ runtime (-fno-exceptions -fno-rtti). Each set of objects is linked into a .pyd by the C driver,
# so nothing of libstdc++ comes in, against an import library of python3XY.dll that dlltool
# makes from the Python symbols the objects import. The .pyd must export PyInit_kestrum_speedups
# alone and import nothing but that DLL and Windows' own.
#
# Both the default build's headers (python3XY.dll) and the free-threaded build's (Py_GIL_DISABLED,
# python3XYt.dll) are checked, four builds in all, under build/windows/. KS_WINDOWS_FLAGS
# replaces -fno-exceptions -fno-rtti (for example, empty, to try a module that still throws).
# Installs mingw-w64 and clang-19 from Debian's packages when missing (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
log() { echo "windows-check: $*" >&2; }

scripts/install-packages.sh mingw-w64 clang-19 lld-19

src=$(scripts/cpython-source.sh)
version=${src##*/Python-}
nodot=$(echo "$version" | cut -d. -f1,2 | tr -d .)
out=build/windows
runtime_flags=${KS_WINDOWS_FLAGS--fno-exceptions -fno-rtti}
# shellcheck disable=SC2206
flags=(-std=c++20 -O2 -DNDEBUG -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror $runtime_flags)
units=(src/frame/*.cpp src/geometry/*.cpp)
rm -rf "$out" && mkdir -p "$out"

# pyconfig.h as CPython's Windows build writes it: PC/pyconfig.h.in (3.13 on) or PC/pyconfig.h,
# with Py_GIL_DISABLED defined for the free-threaded build.
for abi in "" t; do
  mkdir -p "$out/pyconfig$abi"
  config=$src/PC/pyconfig.h.in
  [ -f "$config" ] || config=$src/PC/pyconfig.h
  if [ -n "$abi" ]; then
    sed 's|^/\* #define Py_GIL_DISABLED 1 \*/$|#define Py_GIL_DISABLED 1|' "$config" > "$out/pyconfig$abi/pyconfig.h"
    grep -q '^#define Py_GIL_DISABLED 1$' "$out/pyconfig$abi/pyconfig.h" \
      || { log "$config has no Py_GIL_DISABLED line to turn on"; exit 1; }
  else
    cp "$config" "$out/pyconfig$abi/pyconfig.h"
  fi
done

compile() {  # compile <compiler> <abi> <unit>
  local compiler=$1 abi=$2 unit=$3 dir=$out/$1-$nodot$2 cxx
  # Python.h includes <intrin.h> for a free-threaded build (for __readgsqword). GCC 12 takes
  # that read at a fixed small address for one past a null pointer (-Warray-bounds) unless told
  # that there is no such page; clang 19's intrinsic headers clash with those of MinGW-w64 10
  # over __cpuidex (the compiler's own definition is kept) and warn that mm3dnow.h is deprecated.
  case $compiler in
    gcc) cxx=(x86_64-w64-mingw32-g++ --param=min-pagesize=0) ;;
    clang) cxx=(clang++-19 --target=x86_64-w64-mingw32 -D__INTRINSIC_DEFINED___cpuidex
                -D_CLANG_DISABLE_CRT_DEPRECATION_WARNINGS) ;;
  esac
  mkdir -p "$dir"
  "${cxx[@]}" "${flags[@]}" -Isrc -I"$out/pyconfig$abi" -I"$src/Include" -c "$unit" \
    -o "$dir/$(basename "$unit" .cpp).o" 2> "$dir/$(basename "$unit" .cpp).log" \
    || { cat "$dir/$(basename "$unit" .cpp).log" >&2; echo "FAILED $compiler$abi $unit" >&2; return 1; }
}
export -f compile
export out nodot src
export flags_text="${flags[*]}"

jobs=()
for compiler in gcc clang; do
  for abi in "" t; do
    for unit in "${units[@]}"; do jobs+=("$compiler" "$abi" "$unit"); done
  done
done
# One compile per core; every failure is shown, then the run fails.
status=0
printf '%s\0%s\0%s\0' "${jobs[@]}" | xargs -0 -n 3 -P "$(nproc)" bash -c \
  'flags=($flags_text); compile "$@"' _ || status=1
[ $status -eq 0 ] || { log "compiling failed"; exit 1; }

link() {  # link <compiler> <abi>
  local compiler=$1 abi=$2 dir=$out/$1-$nodot$2 dll=python$nodot$2.dll cc
  local pyd=$dir/kestrum_speedups.cp$nodot$abi-win_amd64.pyd
  case $compiler in
    gcc) cc=(x86_64-w64-mingw32-gcc) ;;
    clang) cc=(clang-19 --target=x86_64-w64-mingw32 -fuse-ld=lld) ;;
  esac
  # Every symbol the objects import from Python (declared dllimport by the headers, so reached
  # through its __imp_ pointer), as data: the pointer is all they use.
  { echo "LIBRARY $dll"; echo "EXPORTS"
    x86_64-w64-mingw32-nm -u "$dir"/*.o | sed -n 's/^ *U __imp_\(_\{0,1\}Py.*\)$/    \1 DATA/p' | sort -u
  } > "$dir/python.def"
  x86_64-w64-mingw32-dlltool --input-def "$dir/python.def" --dllname "$dll" \
    --output-lib "$dir/libpython.a"
  "${cc[@]}" -shared -o "$pyd" "$dir"/*.o "$dir/libpython.a" 2> "$dir/link.log" \
    || { cat "$dir/link.log" >&2; log "$compiler$abi: linking without the C++ runtime failed"; return 1; }
  local exports imports
  exports=$(x86_64-w64-mingw32-objdump -p "$pyd" \
    | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')
  imports=$(x86_64-w64-mingw32-objdump -p "$pyd" | sed -n 's/^\s*DLL Name: //p' | sort -u)
  [ "$exports" = "PyInit_kestrum_speedups" ] \
    || { log "$pyd exports more than PyInit_kestrum_speedups:"; echo "$exports" >&2; return 1; }
  local foreign
  foreign=$(echo "$imports" | grep -v -i -x -e "$dll" -e 'kernel32.dll' -e 'msvcrt.dll' \
    -e 'ucrtbase.dll' -e 'api-ms-win-crt-.*\.dll' || true)
  [ -z "$foreign" ] || { log "$pyd needs DLLs that Windows and Python do not have:"; echo "$foreign" >&2; return 1; }
  echo "windows-check: $compiler, $dll: $(basename "$pyd") links ($(grep -c DATA "$dir/python.def") Python symbols), exports only PyInit_kestrum_speedups, imports $(echo "$imports" | paste -sd ' ')"
}

for compiler in gcc clang; do
  for abi in "" t; do link "$compiler" "$abi" || status=1; done
done
exit $status
