#!/usr/bin/env bash
# Sets everything up and plays crashcar: installs dependencies if needed, builds Release,
# then runs the game in a window when a display is available, headless otherwise.
# Extra arguments go to crashcar (see crashcar --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release crashcar
exe="$root/build/release/app/crashcar"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" --headless --seconds "${CRASHCAR_SECONDS:-10}" "$@"
fi
exec "$exe" "$@"
