#!/usr/bin/env bash
# Sets everything up and plays crashcar: installs dependencies if needed, builds Release,
# then runs the game in a window when a display is available, headless otherwise. It plays the
# crash arena unless the arguments name another scene (or a recording to replay).
# Extra arguments go to crashcar (see crashcar --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release crashcar
exe="$root/build/release/app/crashcar"
scene=(--scene crash_arena)
for arg in "$@"; do
  case "$arg" in --scene|--scene=*|--replay|--replay=*) scene=() ;; esac
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" --headless --seconds "${CRASHCAR_SECONDS:-10}" "${scene[@]}" "$@"
fi
exec "$exe" "${scene[@]}" "$@"
