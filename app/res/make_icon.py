#!/usr/bin/env python3
"""Draws Bathyra's icon, a depth sounding, and writes it as a Windows .ico.

    python3 make_icon.py <output.ico>

The drawing is a list of shapes in a unit square (x to the right, y down),
painted in order: a boat on the water sending sound pulses down to the
seabed. Each size is rendered from it with supersampling; the small sizes are
stored as 32-bit bitmaps with their transparency mask, 256 as PNG. The output
depends on nothing but this file, so the same source gives the same bytes.
Standard library only.
"""

import math
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)

SKY = (207, 232, 247, 255)
WATER = (27, 79, 138, 255)
PULSE = (127, 227, 240, 255)
SEABED = (217, 181, 107, 255)
HULL = (232, 114, 44, 255)
CABIN = (255, 255, 255, 255)

WATERLINE = 0.34
SOURCE = (0.5, 0.34)       # where the pulses leave the hull
CONE = math.radians(38)    # half the opening of the sound beam


def rounded_square(x, y, radius=0.16):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def polygon(points):
    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def pulse(radius, width):
    def inside(x, y):
        dx, dy = x - SOURCE[0], y - SOURCE[1]
        if dy <= 0 or abs(math.atan2(dx, dy)) > CONE:
            return False
        return abs(math.hypot(dx, dy) - radius) <= width / 2
    return inside


def seabed(x, y):
    return y >= 0.80 + 0.05 * math.sin(2 * math.pi * (1.3 * x + 0.1))


# Painted in this order, each over the ones before.
DRAWING = [
    (SKY, lambda x, y: y < WATERLINE),
    (WATER, lambda x, y: y >= WATERLINE),
    (PULSE, pulse(0.17, 0.055)),
    (PULSE, pulse(0.29, 0.055)),
    (PULSE, pulse(0.41, 0.055)),
    (SEABED, seabed),
    (CABIN, polygon([(0.42, 0.15), (0.58, 0.15), (0.58, 0.25), (0.42, 0.25)])),
    (HULL, polygon([(0.24, 0.24), (0.76, 0.24), (0.64, 0.36), (0.36, 0.36)])),
]


def render(size):
    """RGBA rows, top row first, of the drawing at size x size pixels."""
    samples = 4 if size <= 64 else 2
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    if not rounded_square(x, y):
                        continue
                    colour = next(c for c, shape in reversed(DRAWING) if shape(x, y))
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 255
            n = samples * samples
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                # Colour averaged over the covered samples, coverage as alpha.
                covered = a // 255
                row.append((r // covered, g // covered, b // covered, a // n))
        rows.append(row)
    return rows


def bitmap_image(rows):
    """BITMAPINFOHEADER, bottom-up BGRA pixels and the AND mask, as an .ico holds them."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def png_image(rows):
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(sizes=SIZES):
    images = [png_image(render(s)) if s >= 256 else bitmap_image(render(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = len(out) + 16 * len(images)
    for size, data in zip(sizes, images):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(icon())
    return 0


if __name__ == "__main__":
    sys.exit(main())
