#!/usr/bin/env python3
"""Writes the game's UI sprites (content/textures/ui/*.png): rounded panels and buttons with a
pressed form, bars, rings, and the icons every screen shares (coin, gem, bomb, steering
arrows, star, lock, car silhouette, restart, skip, tap, target marker).

Shapes are signed distance fields sampled once per pixel with a one-pixel soft edge, so the
output is exact, antialiased and the same on every machine. Plain shapes are drawn white (the
UI tints them with the palette of game/ui/UIStyle.h); the coin, the gem and the bomb carry
their own colours. Standard library only.

    python3 tools/uigen/make_ui_sprites.py [OUTPUT_DIR]   (default: content/textures/ui)
"""

import math
import os
import struct
import sys
import zlib


# ---------------------------------------------------------------------------- PNG output

def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) floats 0..1 (straight alpha)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((q(r), q(g), q(b), q(a)))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def q(v):
    return max(0, min(255, int(round(v * 255))))


# ---------------------------------------------------------------------------- distance fields
# Every field takes a point (x, y) in pixels, y down, and returns the signed distance: negative
# inside.

def rounded_box(cx, cy, hw, hh, r):
    def f(x, y):
        dx = abs(x - cx) - (hw - r)
        dy = abs(y - cy) - (hh - r)
        outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
        return outside + min(max(dx, dy), 0.0) - r
    return f


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def polygon(points):
    n = len(points)

    def f(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best
    return f


def capsule(ax, ay, bx, by, r):
    def f(x, y):
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        return math.hypot(wx - ex * t, wy - ey * t) - r
    return f


def arc(cx, cy, r, width, start_deg, end_deg):
    """A ring segment from start to end angle (degrees, counter-clockwise on screen, y down)."""
    def f(x, y):
        a = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        s, e = start_deg % 360, end_deg % 360
        within = (s <= a <= e) if s <= e else (a >= s or a <= e)
        if within:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = []
        for deg in (start_deg, end_deg):
            px = cx + r * math.cos(math.radians(deg))
            py = cy - r * math.sin(math.radians(deg))
            ends.append(math.hypot(x - px, y - py) - width / 2)
        return min(ends)
    return f


def union(*fields):
    return lambda x, y: min(fl(x, y) for fl in fields)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))


# ---------------------------------------------------------------------------- painting

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def fill(self, field, color):
        """Paints `field` over the canvas with `color` (a tuple, or a function of (x, y))."""
        for j in range(self.h):
            row = self.px[j]
            for i in range(self.w):
                x, y = i + 0.5, j + 0.5
                a = coverage(field(x, y))
                if a <= 0:
                    continue
                c = color(x, y) if callable(color) else color
                row[i] = over(row[i], (c[0], c[1], c[2], c[3] * a))

    def save(self, path):
        write_png(path, self.w, self.h, self.px)


def over(dst, src):
    sa = src[3]
    da = dst[3] * (1 - sa)
    a = sa + da
    if a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[k] * sa + dst[k] * da) / a for k in range(3)) + (a,)


def grey(v, a=1.0):
    return (v, v, v, a)


def vertical(top, bottom, y0, y1):
    def c(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(top[k] + (bottom[k] - top[k]) * t for k in range(4))
    return c


# ---------------------------------------------------------------------------- sprites

def panel(out):
    # A rounded panel, white with a faint fall-off to the bottom; sliced with 32-pixel borders.
    c = Canvas(96, 96)
    c.fill(rounded_box(48, 48, 47, 47, 28), vertical(grey(1), grey(0.93), 0, 96))
    c.save(os.path.join(out, "panel.png"))


def panel_outline(out):
    # The rim of a panel, drawn over a panel for a framed look.
    c = Canvas(96, 96)
    c.fill(subtract(rounded_box(48, 48, 47, 47, 28), rounded_box(48, 48, 42, 42, 23)), grey(1))
    c.save(os.path.join(out, "panel_outline.png"))


def button(out, name, lip):
    # A chunky button: a lighter face over a darker lip. Pressed, the face sinks onto the lip.
    c = Canvas(96, 96)
    c.fill(rounded_box(48, 50, 46, 45, 24), grey(0.62))
    top = 1 + (10 - lip)
    c.fill(rounded_box(48, top + (94 - lip - top) / 2, 46, (94 - lip - top) / 2, 24),
           vertical(grey(1), grey(0.86), top, 94 - lip))
    # A soft shine along the top of the face.
    c.fill(rounded_box(48, top + 14, 36, 7, 7), grey(1, 0.35))
    c.save(os.path.join(out, name))


def pill(out):
    c = Canvas(64, 64)
    c.fill(rounded_box(32, 32, 31, 31, 31), grey(1))
    c.save(os.path.join(out, "pill.png"))


def ring_sprite(out):
    c = Canvas(128, 128)
    c.fill(ring(64, 64, 56, 14), grey(1))
    c.save(os.path.join(out, "ring.png"))


def disc(out):
    c = Canvas(128, 128)
    c.fill(circle(64, 64, 63), grey(1))
    c.save(os.path.join(out, "disc.png"))


def glow(out):
    # A soft round light for backdrops behind icons and titles.
    c = Canvas(128, 128)
    for j in range(128):
        for i in range(128):
            d = math.hypot(i + 0.5 - 64, j + 0.5 - 64) / 64
            a = max(0.0, 1 - d) ** 2
            c.px[j][i] = (1.0, 1.0, 1.0, a)
    c.save(os.path.join(out, "glow.png"))


def shade(out):
    # A vertical fade (opaque at the bottom) for the readable band behind a screen's buttons.
    c = Canvas(8, 128)
    for j in range(128):
        a = (j / 127) ** 1.6
        for i in range(8):
            c.px[j][i] = (1.0, 1.0, 1.0, a)
    c.save(os.path.join(out, "shade.png"))


def coin(out):
    gold_top, gold_bottom = (1.0, 0.86, 0.3, 1), (0.95, 0.62, 0.08, 1)
    c = Canvas(128, 128)
    c.fill(circle(64, 66, 60), (0.72, 0.42, 0.05, 1))
    c.fill(circle(64, 62, 60), vertical(gold_top, gold_bottom, 2, 122))
    c.fill(ring(64, 62, 44, 6), (0.85, 0.52, 0.06, 1))
    # An embossed dollar sign: an S of two arcs and a bar.
    s = union(arc(64, 48, 14, 9, 20, 270), arc(64, 76, 14, 9, 210, 90),
              capsule(64, 26, 64, 98, 3.5))
    c.fill(lambda x, y: s(x + 1, y + 2), (0.78, 0.45, 0.04, 1))
    c.fill(s, (1.0, 0.97, 0.8, 1))
    c.fill(arc(64, 62, 52, 6, 110, 160), (1, 1, 1, 0.55))
    c.save(os.path.join(out, "coin.png"))


def gem(out):
    c = Canvas(128, 128)
    outline = [(30, 40), (50, 18), (78, 18), (98, 40), (64, 112)]
    c.fill(polygon(outline), (0.05, 0.45, 0.7, 1))
    facets = [
        ([(34, 41), (51, 22), (58, 41)], (0.55, 0.95, 1.0, 1)),
        ([(58, 41), (51, 22), (77, 22), (70, 41)], (0.75, 1.0, 1.0, 1)),
        ([(70, 41), (77, 22), (94, 41)], (0.4, 0.85, 0.98, 1)),
        ([(34, 44), (58, 44), (64, 104)], (0.25, 0.75, 0.95, 1)),
        ([(58, 44), (70, 44), (64, 104)], (0.45, 0.9, 1.0, 1)),
        ([(70, 44), (94, 44), (64, 104)], (0.12, 0.58, 0.85, 1)),
    ]
    for pts, col in facets:
        c.fill(polygon(pts), col)
    c.save(os.path.join(out, "gem.png"))


def bomb(out):
    c = Canvas(128, 128)
    c.fill(arc(84, 30, 16, 5, 100, 200), (0.55, 0.4, 0.25, 1))  # fuse
    c.fill(rounded_box(78, 40, 11, 9, 3), (0.3, 0.32, 0.38, 1))  # cap
    c.fill(circle(58, 74, 42), vertical((0.3, 0.32, 0.4, 1), (0.08, 0.08, 0.12, 1), 32, 116))
    c.fill(circle(44, 60, 10), (1, 1, 1, 0.45))
    spark = []
    for k in range(16):
        r = 15 if k % 2 == 0 else 6
        a = math.radians(k * 22.5)
        spark.append((70 + r * math.cos(a), 15 + r * math.sin(a)))
    c.fill(polygon(spark), (1.0, 0.78, 0.15, 1))
    c.fill(circle(70, 15, 4), (1, 1, 0.85, 1))
    c.save(os.path.join(out, "bomb.png"))


def arrows(out):
    left = union(polygon([(16, 64), (62, 22), (62, 106)]), rounded_box(80, 64, 32, 17, 8))
    c = Canvas(128, 128)
    c.fill(left, grey(1))
    c.save(os.path.join(out, "arrow_left.png"))
    c = Canvas(128, 128)
    c.fill(lambda x, y: left(128 - x, y), grey(1))
    c.save(os.path.join(out, "arrow_right.png"))


def star(out):
    pts = []
    for k in range(10):
        r = 58 if k % 2 == 0 else 25
        a = math.radians(-90 + k * 36)
        pts.append((64 + r * math.cos(a), 68 + r * math.sin(a)))
    c = Canvas(128, 128)
    c.fill(polygon(pts), grey(1))
    c.save(os.path.join(out, "star.png"))


def lock(out):
    body = rounded_box(64, 82, 40, 32, 10)
    shackle = arc(64, 50, 24, 12, 0, 180)
    legs = union(capsule(40, 50, 40, 60, 6), capsule(88, 50, 88, 60, 6))
    hole = union(circle(64, 76, 9), rounded_box(64, 92, 4, 12, 3))
    c = Canvas(128, 128)
    c.fill(subtract(union(body, shackle, legs), hole), grey(1))
    c.save(os.path.join(out, "lock.png"))


def car(out):
    # A side view: a low body, a cabin, two wheels with a gap around them.
    body = rounded_box(128, 78, 118, 26, 18)
    cabin = polygon([(64, 56), (96, 18), (168, 18), (204, 56)])
    wheels = union(circle(66, 102, 22), circle(190, 102, 22))
    gaps = union(circle(66, 102, 28), circle(190, 102, 28))
    windows = union(polygon([(82, 52), (102, 28), (128, 28), (128, 52)]),
                    polygon([(136, 52), (136, 28), (164, 28), (188, 52)]))
    c = Canvas(256, 128)
    c.fill(union(subtract(subtract(union(body, cabin), gaps), windows), wheels), grey(1))
    c.save(os.path.join(out, "car.png"))


def restart(out):
    c = Canvas(128, 128)
    c.fill(arc(64, 66, 38, 16, 120, 0), grey(1))
    head = polygon([(32, 14), (68, 34), (30, 56)])
    c.fill(lambda x, y: head(x - 2, y - 2), grey(1))
    c.save(os.path.join(out, "restart.png"))


def skip(out):
    c = Canvas(128, 128)
    chevron = polygon([(18, 20), (40, 20), (78, 64), (40, 108), (18, 108), (56, 64)])
    c.fill(union(chevron, lambda x, y: chevron(x - 36, y)), grey(1))
    c.save(os.path.join(out, "skip.png"))


def tap(out):
    c = Canvas(128, 128)
    c.fill(circle(64, 64, 22), grey(1))
    c.fill(ring(64, 64, 46, 8), grey(1, 0.8))
    c.save(os.path.join(out, "tap.png"))


def marker(out):
    # The target marker over a bar: a rounded downward triangle on a stem.
    c = Canvas(64, 96)
    tri = polygon([(8, 8), (56, 8), (32, 48)])
    c.fill(union(lambda x, y: tri(x, y) - 4, rounded_box(32, 66, 5, 26, 4)), grey(1))
    c.save(os.path.join(out, "marker.png"))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "textures", "ui")
    os.makedirs(out, exist_ok=True)
    panel(out)
    panel_outline(out)
    button(out, "button.png", 10)
    button(out, "button_pressed.png", 3)
    pill(out)
    ring_sprite(out)
    disc(out)
    glow(out)
    shade(out)
    coin(out)
    gem(out)
    bomb(out)
    arrows(out)
    star(out)
    lock(out)
    car(out)
    restart(out)
    skip(out)
    tap(out)
    marker(out)


if __name__ == "__main__":
    main()
