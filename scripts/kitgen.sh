#!/usr/bin/env bash
# Rebuilds the vehicle kit: builds tools/kitgen and rewrites content/models/*.glb,
# content/models/kit.json and content/textures/kit/broken_glass.png. Deterministic: running it
# again on an unchanged generator changes no file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release kitgen
"$root/build/release/tools/kitgen/kitgen" "$root/content"
