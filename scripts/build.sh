#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|debug|sanitize|fuzz] [ninja targets...]
# The sanitizer tree (clang, address and undefined-behaviour sanitizers) holds the tests and the
# libFuzzer targets; "fuzz" builds only the fuzz targets there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
instrumented=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRASHCAR_SANITIZE=ON -DCRASHCAR_FUZZ=ON -DCRASHCAR_BENCH=OFF
              -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16)
case "$kind" in
  release)  dir=build/release;  flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)    dir=build/debug;    flags=(-DCMAKE_BUILD_TYPE=Debug) ;;
  sanitize) dir=build/sanitize; flags=("${instrumented[@]}") ;;
  fuzz)     dir=build/sanitize; flags=("${instrumented[@]}"); [ $# -gt 0 ] || set -- fuzz_targets ;;
  *) echo "usage: scripts/build.sh [release|debug|sanitize|fuzz] [targets...]" >&2; exit 2 ;;
esac
cd "$root"
if [ "$dir" = build/sanitize ] && [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CRASHCAR_FUZZ:BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "build/sanitize is an older gcc tree without the fuzz targets: remove it (and build/fuzz) and build again" >&2
  exit 2
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}"
fi
cmake --build "$dir" -- "$@"
