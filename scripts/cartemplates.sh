#!/usr/bin/env bash
# Rewrites the car templates content/templates/cars/*.json from the vehicle kit (run it after
# scripts/kitgen.sh). Deterministic: an unchanged kit changes no file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release cartemplates
"$root/build/release/tools/cartemplates/cartemplates" "$root/content"
