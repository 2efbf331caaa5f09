#!/usr/bin/env python3
"""Writes what the assets server offers the assets sample scene (deterministic, no inputs):

  content/remote/assets/v1/sample_crate.png   the crate texture (a configured texture)
  content/remote/assets/v1/sample_props.zip   the "sample_props" bundle: a template and its texture

Run from anywhere:  python3 tools/assets_sample/make_assets_sample.py
"""
import json
import os
import struct
import zipfile
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "content", "remote", "assets", "v1")


def png(width, height, pixel):
    """A PNG of RGBA pixels; pixel(x, y) gives (r, g, b, a) with y = 0 at the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def crate(x, y):
    """Warm orange planks with a dark frame, a diagonal brace and a little grain."""
    size = 128
    frame = x < 12 or y < 12 or x >= size - 12 or y >= size - 12
    brace = abs(x - y) < 9 or abs(x - (size - 1 - y)) < 9
    grain = ((x * 7 + y * 3) % 17) * 2 + ((y // 21) % 2) * 10
    if frame:
        return (122 - grain // 3, 64, 26, 255)
    if brace:
        return (196 - grain // 2, 112, 44, 255)
    seam = (y % 29) < 2
    if seam:
        return (150, 84, 34, 255)
    return (244 - grain, 160 - grain // 2, 62, 255)


def stripes(x, y):
    """Bright toy stripes: yellow and teal bands."""
    band = ((x + y) // 16) % 2
    return (255, 206, 40, 255) if band else (30, 180, 190, 255)


PROP_TEMPLATE = {
    "name": "AssetsSampleProp",
    "layer": "World",
    "children": [
        {"name": "Base", "transform": {"position": [0, 0.5, 0]},
         "components": [
             {"type": "MeshFilter", "fields": {"mesh": {"primitive": "box", "size": [2.4, 1, 2.4]}}},
             {"type": "MeshRenderer", "fields": {"materials": [
                 {"shader": "Standard", "texture": "textures/assets_sample_stripes.png"}]}}]},
        {"name": "Tower", "transform": {"position": [0, 1.6, 0], "rotation": [0, 30, 0]},
         "components": [
             {"type": "MeshFilter", "fields": {"mesh": {"primitive": "box", "size": [1.3, 1.2, 1.3]}}},
             {"type": "MeshRenderer", "fields": {"materials": [{"shader": "Standard", "color": [0.95, 0.3, 0.35]}]}},
             {"type": "Rotator", "fields": {"degreesPerSecond": [0, 40, 0]}}]},
        {"name": "Ball", "transform": {"position": [0, 2.7, 0]},
         "components": [
             {"type": "MeshFilter", "fields": {"mesh": {"primitive": "sphere", "radius": 0.5}}},
             {"type": "MeshRenderer", "fields": {"materials": [{"shader": "Standard", "color": [0.3, 0.55, 1.0]}]}}]},
    ],
}


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "sample_crate.png"), "wb") as f:
        f.write(png(128, 128, crate))
    write_zip(os.path.join(OUT, "sample_props.zip"), [
        ("bundle.json", json.dumps({"name": "sample_props"}, indent=2) + "\n"),
        ("templates/AssetsSampleProp.json", json.dumps(PROP_TEMPLATE, indent=2) + "\n"),
        ("textures/assets_sample_stripes.png", png(64, 64, stripes)),
    ])


if __name__ == "__main__":
    main()
