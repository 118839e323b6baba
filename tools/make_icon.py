#!/usr/bin/env python3
"""Draws the game's icon for the web page's manifest: a plane banking over green hills in
an evening sky. Writes web/icons/icon-192.png and icon-512.png (plain Python, no libraries).
The picture keeps its subject inside the middle 80% so that a launcher's round mask
does not cut it."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "web", "icons")


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# The plane in unit coordinates (0..1, y down), seen from behind and banking left.
def turned(points, angle, cx, cy):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


BANK = -0.35
WING = turned([(0.16, 0.47), (0.84, 0.47), (0.84, 0.52), (0.16, 0.52)], BANK, 0.5, 0.5)
TAILPLANE = turned([(0.38, 0.36), (0.62, 0.36), (0.62, 0.39), (0.38, 0.39)], BANK, 0.5, 0.5)
FIN = turned([(0.485, 0.25), (0.515, 0.25), (0.52, 0.40), (0.48, 0.40)], BANK, 0.5, 0.5)
BODY_C = turned([(0.5, 0.46)], BANK, 0.5, 0.5)[0]


def colour(x, y):
    sky = mix((0.10, 0.22, 0.52), (0.98, 0.66, 0.38), min(1.0, max(0.0, y / 0.75)))
    sun = math.hypot(x - 0.72, y - 0.62)
    if sun < 0.11:
        sky = mix((1.0, 0.93, 0.62), sky, sun / 0.11 * 0.3)
    hill1 = 0.70 + 0.05 * math.sin(x * 7.0 + 0.8)
    hill2 = 0.78 + 0.04 * math.sin(x * 11.0 + 2.1)
    if y > hill2:
        sky = mix((0.16, 0.42, 0.20), (0.10, 0.30, 0.14), min(1.0, (y - hill2) / 0.2))
    elif y > hill1:
        sky = (0.24, 0.55, 0.28)
    white = (0.97, 0.97, 1.0)
    red = (0.85, 0.18, 0.16)
    if inside(WING, x, y) or inside(TAILPLANE, x, y):
        return white
    if inside(FIN, x, y):
        return red
    dx, dy = x - BODY_C[0], y - BODY_C[1]
    if (dx / 0.055) ** 2 + (dy / 0.075) ** 2 < 1.0:  # the fuselage seen end-on, a little tall
        return white if (dx / 0.03) ** 2 + (dy / 0.04) ** 2 > 1.0 else (0.25, 0.27, 0.33)
    return sky


def png(size):
    rows = []
    samples = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sx, sy in samples:
                c = colour((px + sx) / size, (py + sy) / size)
                for i in range(3):
                    acc[i] += c[i]
            row += bytes(int(max(0, min(255, round(a / len(samples) * 255)))) for a in acc)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in (192, 512):
        path = os.path.join(OUT, "icon-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png(size))
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    main()
