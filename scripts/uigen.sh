#!/usr/bin/env bash
# Rewrites the UI sprites under content/textures/ui from tools/uigen (deterministic: running it
# again on an unchanged generator changes no file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python3 "$root/tools/uigen/make_ui_sprites.py" "$root/content/textures/ui"
