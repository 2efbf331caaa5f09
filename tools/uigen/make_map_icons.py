#!/usr/bin/env python3
"""Writes the crash-arena map pictures (content/textures/maps/*.png) that the level shop and
the new-map offer show: a small postcard of each map, drawn as flat shapes in the UI's toy
colours (sky, skyline, road with a lane line, a car), inside a rounded frame. Deterministic;
standard library only; shares the shape code of make_ui_sprites.py.

    python3 tools/uigen/make_map_icons.py [OUTPUT_DIR]   (default: content/textures/maps)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, circle, polygon, rounded_box, union, vertical  # noqa: E402

W, H = 320, 200


def postcard(out, name, sky_top, sky_bottom, ground, skyline, skyline_color, sun, car_color):
    c = Canvas(W, H)
    frame = rounded_box(W / 2, H / 2, W / 2, H / 2, 26)
    c.fill(frame, vertical(sky_top, sky_bottom, 0, H * 0.62))
    if sun:
        c.fill(lambda x, y: max(circle(*sun)(x, y), frame(x, y)), (1.0, 0.93, 0.55, 1))
    c.fill(lambda x, y: max(skyline(x, y), frame(x, y)), skyline_color)
    road_top = H * 0.66
    c.fill(lambda x, y: max(road_top - y, frame(x, y)), ground)
    road = polygon([(0, H * 0.74), (W, H * 0.74), (W, H * 0.94), (0, H * 0.94)])
    c.fill(lambda x, y: max(road(x, y), frame(x, y)), (0.2, 0.2, 0.28, 1))
    dashes = union(*[rounded_box(20 + 56 * k, H * 0.84, 14, 2.5, 2.5) for k in range(6)])
    c.fill(dashes, (1.0, 0.84, 0.22, 1))
    body = union(rounded_box(170, 150, 34, 11, 6), rounded_box(164, 137, 18, 9, 6))
    c.fill(body, car_color)
    c.fill(union(circle(148, 162, 7), circle(192, 162, 7)), (0.09, 0.07, 0.2, 1))
    c.save(os.path.join(out, name + ".png"))


def towers(specs):
    return union(*[rounded_box(x, 132 - h / 2, w / 2, h / 2, 3) for x, w, h in specs])


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "textures", "maps")
    os.makedirs(out, exist_ok=True)
    postcard(out, "downtown", (0.36, 0.62, 0.93, 1), (0.7, 0.86, 1.0, 1), (0.33, 0.82, 0.3, 1),
             towers([(40, 36, 70), (86, 30, 104), (128, 40, 60), (214, 34, 92), (258, 44, 120), (296, 30, 66)]),
             (0.27, 0.31, 0.6, 1), (150, 52, 20), (1.0, 0.55, 0.12, 1))
    postcard(out, "harbour", (0.95, 0.55, 0.4, 1), (1.0, 0.82, 0.55, 1), (0.22, 0.6, 1.0, 1),
             union(towers([(46, 26, 46), (250, 50, 40)]),
                   polygon([(120, 132), (200, 132), (190, 112), (130, 112)]),
                   rounded_box(160, 100, 6, 14, 2), rounded_box(292, 96, 4, 38, 2)),
             (0.16, 0.18, 0.4, 1), (96, 70, 24), (0.35, 0.9, 1.0, 1))
    postcard(out, "desert", (1.0, 0.7, 0.3, 1), (1.0, 0.9, 0.62, 1), (0.95, 0.76, 0.42, 1),
             union(polygon([(10, 132), (80, 70), (150, 132)]), polygon([(120, 132), (210, 84), (300, 132)]),
                   rounded_box(270, 112, 5, 22, 4), rounded_box(258, 108, 8, 4, 4)),
             (0.85, 0.45, 0.25, 1), (230, 46, 22), (0.95, 0.27, 0.3, 1))


if __name__ == "__main__":
    main()
