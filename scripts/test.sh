#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: installs dependencies if needed, builds
# Release and runs every test, then does the same with the address+undefined sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

jobs=$(nproc)
# The software rasteriser takes every core by default; tests run side by side.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 600

if [ "${CRASHCAR_SKIP_SANITIZE:-0}" != "1" ]; then
  scripts/build.sh sanitize
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 900
fi

# A short run of every fuzz target over the parsers of outside input.
if [ "${CRASHCAR_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh "${CRASHCAR_FUZZ_SECONDS:-10}"
fi
