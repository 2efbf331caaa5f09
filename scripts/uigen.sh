#!/usr/bin/env bash
# Rewrites the UI sprites under content/textures/ui (and ui/shop) from tools/uigen (deterministic: running it
# again on an unchanged generator changes no file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python3 "$root/tools/uigen/make_ui_sprites.py" "$root/content/textures/ui"
python3 "$root/tools/uigen/make_shop_sprites.py" "$root/content"
