#!/usr/bin/env bash
# Rewrites the UI sprites under content/textures/ui (the shop's under ui/shop) and the map
# pictures under content/textures/maps from tools/uigen (deterministic: running it again on an
# unchanged generator changes no file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python3 "$root/tools/uigen/make_ui_sprites.py" "$root/content/textures/ui"
python3 "$root/tools/uigen/make_map_icons.py" "$root/content/textures/maps"
python3 "$root/tools/uigen/make_shop_sprites.py" "$root/content/textures/ui/shop"
