#!/usr/bin/env python3
"""Draws the UI textures the scenes name into assets/textures/ (PNG, straight from zlib):
the on-screen steering wheel and the two pedals.

    python3 tools/make_textures.py
"""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "textures"


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path.write_bytes(data)


def coverage(d, inner, outer):
    """How much of a pixel at distance d lies inside the ring [inner, outer] (soft edges)."""
    return max(0.0, min(1.0, d - inner + 0.5, outer - d + 0.5))


def wheel(x, y, size=256):
    c = size / 2
    dx, dy = x + 0.5 - c, y + 0.5 - c
    d = math.hypot(dx, dy)
    ring = coverage(d, size * 0.36, size * 0.48)
    hub = coverage(d, 0, size * 0.12)
    spoke = 0.0
    if d < size * 0.40:
        for angle in (90, 210, 330):  # one spoke down, two up and out
            a = math.radians(angle)
            along = dx * math.cos(a) + dy * math.sin(a)
            across = abs(-dx * math.sin(a) + dy * math.cos(a))
            if along > 0:
                spoke = max(spoke, max(0.0, min(1.0, size * 0.045 - across + 0.5)))
    a = max(ring, hub, spoke)
    shade = 40 if ring >= hub else 70
    # A marker at the top of the rim shows how far the wheel is turned.
    if ring > 0 and abs(dx) < size * 0.04 and dy < 0:
        return (245, 197, 24, int(255 * a))
    return (shade, shade, shade + 8, int(235 * a))


def pedal(colour):
    def draw(x, y, w=128, h=192):
        r = 18
        cx = min(max(x + 0.5, r), w - r)
        cy = min(max(y + 0.5, r), h - r)
        inside = max(0.0, min(1.0, r - math.hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5))
        groove = (y // 24) % 2 == 1 and 16 < x < w - 16 and 20 < y < h - 20
        k = 0.75 if groove else 1.0
        return (int(colour[0] * k), int(colour[1] * k), int(colour[2] * k), int(230 * inside))
    return draw


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    png(OUT / "wheel.png", 256, 256, wheel)
    png(OUT / "gas_pedal.png", 128, 192, pedal((60, 170, 80)))
    png(OUT / "brake_pedal.png", 128, 192, pedal((200, 60, 55)))


if __name__ == "__main__":
    main()
