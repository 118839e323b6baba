#!/usr/bin/env python3
"""Writes fuzz/corpus/font/tiny.ttf: a TrueType font of a few hundred bytes for the font
fuzz target to start from (a real font is too large for the fuzzer to mutate well).

It holds what the UI's glyph baker walks, each kind once: the seven tables it reads, a
character map of segments (some by an index delta, some through a list of glyph numbers),
simple glyphs with one and two contours, curves, short and long coordinate steps, repeated
flags, an empty glyph (the space) and a composite glyph of three parts placed by offsets,
one scaled, one turned by a 2 x 2 matrix. Plain Python; the same bytes every time.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fuzz", "corpus", "font", "tiny.ttf")

ON = 0x01  # a point on the curve; off it, a quadratic control point


def simple_glyph(contours):
    """contours: lists of (x, y, on) points. Returns the outline's bytes."""
    points = [p for c in contours for p in c]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    flags, xdata, ydata = [], b"", b""
    px = py = 0
    for x, y, on in points:
        f = ON if on else 0
        for delta, short, same, is_x in ((x - px, 0x02, 0x10, True), (y - py, 0x04, 0x20, False)):
            if delta == 0:
                f |= same
                data = b""
            elif abs(delta) < 256:
                f |= short | (same if delta > 0 else 0)
                data = struct.pack(">B", abs(delta))
            else:
                data = struct.pack(">h", delta)
            if is_x:
                xdata += data
            else:
                ydata += data
        flags.append(f)
        px, py = x, y
    packed = b""
    i = 0
    while i < len(flags):  # runs of one flag as the flag, "repeat" and the count
        run = 1
        while i + run < len(flags) and flags[i + run] == flags[i] and run < 255:
            run += 1
        packed += struct.pack(">BB", flags[i] | 0x08, run - 1) if run > 1 else struct.pack(">B", flags[i])
        i += run
    return out + packed + xdata + ydata


def composite_glyph(box, parts):
    """parts: (glyph, dx, dy, transform) with transform None, a scale or a 2 x 2 matrix."""
    out = struct.pack(">hhhhh", -1, *box)
    for k, (glyph, dx, dy, transform) in enumerate(parts):
        words = not (-128 <= dx < 128 and -128 <= dy < 128)
        flags = 0x0002 | (0x0001 if words else 0) | (0x0020 if k + 1 < len(parts) else 0)
        extra = b""
        if isinstance(transform, float):
            flags |= 0x0008
            extra = struct.pack(">h", round(transform * 16384))
        elif transform is not None:
            flags |= 0x0080
            extra = struct.pack(">hhhh", *(round(v * 16384) for v in transform))
        out += struct.pack(">HH", flags, glyph)
        out += struct.pack(">hh", dx, dy) if words else struct.pack(">bb", dx, dy)
        out += extra
    return out


GLYPHS = [
    # 0: the missing glyph, a hollow box
    simple_glyph([[(50, 0, 1), (50, 700, 1), (450, 700, 1), (450, 0, 1)],
                  [(100, 50, 1), (400, 50, 1), (400, 650, 1), (100, 650, 1)]]),
    b"",  # 1: the space
    # 2: a triangle, its flags one repeated run
    simple_glyph([[(0, 0, 1), (300, 700, 1), (600, 0, 1)]]),
    # 3: a round shape of curves, short steps
    simple_glyph([[(300, 0, 1), (80, 0, 0), (80, 200, 1), (80, 400, 0), (300, 400, 1),
                   (520, 400, 0), (520, 200, 1), (520, 0, 0)]]),
    # 4: three parts: the triangle, the round shape at half size, the triangle slanted
    composite_glyph((0, 0, 1500, 700), [(2, 0, 0, None), (3, 700, -40, 0.5), (2, 900, 0, (1.0, 0.0, 0.25, 1.0))]),
]
ADVANCE = [500, 300, 650, 600, 1550]

# Codes to glyphs: ' ' -> 1, 'A'..'C' -> 2..4 by an index delta, 'a'..'c' -> 4, 3, 2 through
# a list, and the closing segment at 0xFFFF every map of segments ends with.
SEGMENTS = [(32, 32, 1 - 32, None), (65, 67, 2 - 65, None), (97, 99, 0, [4, 3, 2]), (0xFFFF, 0xFFFF, 1, None)]


def cmap():
    n = len(SEGMENTS)
    search = 2 * 2 ** (n.bit_length() - 1)
    ends = b"".join(struct.pack(">H", s[1]) for s in SEGMENTS)
    starts = b"".join(struct.pack(">H", s[0]) for s in SEGMENTS)
    deltas = b"".join(struct.pack(">h", s[2]) for s in SEGMENTS)
    offsets, ids = b"", b""
    for k, s in enumerate(SEGMENTS):
        if s[3] is None:
            offsets += struct.pack(">H", 0)
        else:  # from this offset's own place to its first glyph number
            offsets += struct.pack(">H", 2 * (n - k) + len(ids))
            ids += b"".join(struct.pack(">H", g) for g in s[3])
    body = struct.pack(">HHHH", 2 * n, search, (search // 2).bit_length() - 1, 2 * n - search)
    body += ends + struct.pack(">H", 0) + starts + deltas + offsets + ids
    sub = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def pad(b):
    return b + b"\0" * (-len(b) % 4)


def checksum(b):
    b = pad(b)
    return sum(struct.unpack(">%dI" % (len(b) // 4), b)) & 0xFFFFFFFF


def font():
    glyf, loca = b"", []
    for g in GLYPHS:
        loca.append(len(glyf) // 2)
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf) // 2)
    n = len(GLYPHS)
    tables = {
        b"cmap": cmap(),
        b"glyf": glyf,
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -40, 1500, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, max(ADVANCE), 0, 0, 1500,
                             1, 0, 0, 0, 0, 0, 0, 0, n),
        b"hmtx": b"".join(struct.pack(">Hh", a, 0) for a in ADVANCE),
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"maxp": struct.pack(">IH", 0x00005000, n),
    }
    count = len(tables)
    search = 16 * 2 ** (count.bit_length() - 1)
    out = struct.pack(">IHHHH", 0x00010000, count, search, (search // 16).bit_length() - 1, 16 * count - search)
    at = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, checksum(data), at + len(body), len(data))
        body += pad(data)
    whole = out + body
    # The head's check adjustment makes the whole file sum to the magic number.
    head_at = at + body.index(tables[b"head"])
    adjust = (0xB1B0AFBA - checksum(whole)) & 0xFFFFFFFF
    return whole[:head_at + 8] + struct.pack(">I", adjust) + whole[head_at + 12:]


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(font())
