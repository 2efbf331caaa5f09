#!/usr/bin/env python3
"""Writes the sprites of the shop and garage screens (content/textures/ui/shop/*.png) with the
shape and PNG helpers of make_ui_sprites.py (deterministic, standard library only):

    video.png   the "watch a video" badge of the upgrade buttons' free offer

    python3 tools/uigen/make_shop_sprites.py [OUTPUT_DIR]   (default: content/textures/ui/shop)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, grey, polygon, rounded_box, subtract, union  # noqa: E402


def video(out):
    # A film camera: a rounded body with a lens, and a play triangle cut out of the body.
    body = rounded_box(54, 64, 42, 32, 12)
    lens = polygon([(100, 64), (122, 44), (122, 84)])
    play = polygon([(42, 46), (72, 64), (42, 82)])
    c = Canvas(128, 128)
    c.fill(subtract(union(body, lens), play), grey(1))
    c.save(os.path.join(out, "video.png"))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "textures", "ui", "shop")
    os.makedirs(out, exist_ok=True)
    video(out)


if __name__ == "__main__":
    main()
