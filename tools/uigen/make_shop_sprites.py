#!/usr/bin/env python3
"""Writes the sprites of the shop and garage screens, with the shape and PNG helpers of
make_ui_sprites.py (deterministic, standard library only):

    content/textures/ui/shop/video.png         the "watch a video" badge of upgrade and claim buttons
    content/textures/ui/shop/map_<level>.png   the level thumbnails of the map screen (day, dusk, night)

    python3 tools/uigen/make_shop_sprites.py [CONTENT_DIR]   (default: content)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, circle, grey, polygon, rounded_box, subtract, union, vertical  # noqa: E402


def video(out):
    # A film camera: a rounded body with a lens cut out, and a play triangle on the body.
    body = rounded_box(54, 64, 42, 32, 12)
    lens = polygon([(100, 64), (122, 44), (122, 84)])
    play = polygon([(42, 46), (72, 64), (42, 82)])
    c = Canvas(128, 128)
    c.fill(subtract(union(body, lens), play), grey(1))
    c.save(os.path.join(out, "video.png"))


def rgb(hexcode, a=1.0):
    return tuple(int(hexcode[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (a,)


def thumbnail(out, name, sky_top, sky_bottom, ground, shapes):
    # 192 x 128 with rounded corners: a sky gradient, the scene's shapes, a road across the front.
    w, h = 192, 128
    frame = rounded_box(w / 2, h / 2, w / 2 - 1, h / 2 - 1, 18)
    c = Canvas(w, h)
    c.fill(frame, vertical(rgb(sky_top), rgb(sky_bottom), 0, h * 0.7))
    for field, colour in shapes:
        c.fill(lambda x, y, f=field: max(f(x, y), frame(x, y)), rgb(colour) if isinstance(colour, str) else colour)
    c.fill(lambda x, y: max(rounded_box(w / 2, 112, w, 18, 0)(x, y), frame(x, y)), rgb(ground))
    c.fill(lambda x, y: max(rounded_box(w / 2, 108, w, 8, 0)(x, y), frame(x, y)), rgb("3b3f4f"))
    for i in range(5):
        c.fill(lambda x, y, i=i: max(rounded_box(20 + i * 40, 108, 9, 1.5, 1.5)(x, y), frame(x, y)), rgb("ffe066"))
    c.save(os.path.join(out, "map_%s.png" % name))


def towers(spec):
    return union(*[rounded_box(x, 96 - hgt / 2, wid / 2, hgt / 2, 3) for x, wid, hgt in spec])


def windows(spec):
    fields = []
    for x, wid, hgt in spec:
        for row in range(int(hgt // 14) - 1):
            fields.append(rounded_box(x, 96 - hgt + 10 + row * 14, wid / 2 - 5, 3, 1.5))
    return union(*fields)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content")
    out = os.path.join(content, "textures", "ui", "shop")
    os.makedirs(out, exist_ok=True)
    video(out)

    city = [(18, 26, 58), (48, 30, 80), (80, 24, 48), (110, 34, 70), (144, 26, 88), (174, 30, 56)]
    thumbnail(out, "downtown", "5aa8ff", "bfe3ff", "7bc96f",
              [(circle(160, 26, 13), "fff3b0"), (towers(city), "5b6bd6"), (windows(city), "cfe1ff")])
    harbour_water = rounded_box(96, 94, 100, 8, 0)
    crane = union(rounded_box(40, 60, 4, 36, 1), rounded_box(60, 28, 28, 3, 1), rounded_box(84, 44, 1.5, 14, 1))
    boxes = union(rounded_box(120, 86, 14, 8, 2), rounded_box(150, 86, 14, 8, 2), rounded_box(135, 72, 14, 7, 2))
    thumbnail(out, "harbour", "ff8a5c", "ffd29a", "8f8f9f",
              [(circle(150, 44, 18), "ffb347"), (harbour_water, "2f7fd1"), (crane, "f2b134"), (boxes, "e2493b")])
    dunes = union(circle(40, 130, 52), circle(130, 140, 62), circle(190, 126, 40))
    cactus = union(rounded_box(70, 78, 4, 16, 4), rounded_box(62, 76, 3, 7, 3), rounded_box(78, 72, 3, 6, 3))
    stars = union(*[circle(x, y, 1.6) for x, y in [(20, 20), (52, 14), (84, 30), (120, 12), (176, 40), (100, 44)]])
    thumbnail(out, "desert", "1d1f4f", "5a3f8f", "d9a45b",
              [(stars, "ffffff"), (circle(150, 28, 14), "fff6d5"), (dunes, "e9b96e"), (cactus, "3f9a52")])


if __name__ == "__main__":
    main()
