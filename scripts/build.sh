#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|debug|sanitize] [ninja targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
case "$kind" in
  release)  dir=build/release;  flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)    dir=build/debug;    flags=(-DCMAKE_BUILD_TYPE=Debug) ;;
  sanitize) dir=build/sanitize; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRASHCAR_SANITIZE=ON -DCRASHCAR_BENCH=OFF) ;;
  fuzz)     dir=build/fuzz;     flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRASHCAR_FUZZ=ON -DCRASHCAR_TESTS=OFF
                                       -DCRASHCAR_BENCH=OFF -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16) ;;
  *) echo "usage: scripts/build.sh [release|debug|sanitize|fuzz] [targets...]" >&2; exit 2 ;;
esac
cd "$root"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}"
fi
cmake --build "$dir" -- "$@"
