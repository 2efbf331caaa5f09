#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer tree (clang, with address and undefined-behaviour
# sanitizers; nothing to do when the tree is built already) and runs each for a short while from
# its seed corpus: scripts/fuzz.sh [seconds per target, default 15].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-${CRASHCAR_FUZZ_SECONDS:-15}}
scripts/build.sh fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
targets=0
total=0
while IFS='|' read -r name corpus; do
  [ -n "$name" ] || continue
  exe=$(find "$root/build/sanitize" -type f -name "$name" -perm -u+x | head -n 1)
  mkdir -p "$work/$name"
  dirs=("$work/$name")
  [ -d "$corpus" ] && dirs+=("$corpus")
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "${dirs[@]}" > "$work/$name.log" 2>&1); then
    echo "fuzz: $name FAILED" >&2
    tail -n 60 "$work/$name.log" >&2
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -n 1)
  runs=${runs:-0}
  echo "fuzz: $name made $runs runs"
  targets=$((targets + 1))
  total=$((total + runs))
done < build/sanitize/fuzz-targets.txt
if [ "$status" -eq 0 ]; then
  echo "fuzz: $targets targets, $total runs in all, no failure"
else
  echo "fuzz: $targets targets, $total runs in all, FAILURES above" >&2
fi
exit $status
