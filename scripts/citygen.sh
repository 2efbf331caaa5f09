#!/usr/bin/env bash
# Rebuilds the crash arena's content: builds tools/citygen and rewrites the city pieces
# (content/models/city/*.glb) and their pictures (content/textures/city/*.png), then writes the
# piece and arena templates (content/templates/city, content/templates/arena) and the scenes
# crash_arena and crash_sample with tools/citygen/make_arena.py. Deterministic: running it again
# on unchanged generators changes no file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release citygen
"$root/build/release/tools/citygen/citygen" "$root/content"
python3 "$root/tools/citygen/make_arena.py"
