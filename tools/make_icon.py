#!/usr/bin/env python3
"""Draws the Korvaria client icon and writes it as a Windows .ico file.

The icon group holds seven images: 16x16 in 16 colours; 48, 32 and 16 in
256 colours; 48, 32 and 16 in 32-bit colour. Usage: make_icon.py OUT.ico
"""
import struct
import sys

BLUE = (0x1E, 0x6F, 0xD9)
DARK = (0x10, 0x3A, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)


def pixel(x, y, n):
    """Colour (r, g, b, a) of the icon at pixel (x, y) of an n x n image."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    r = 0.18  # corner radius of the rounded square
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r or not (0.02 < u < 0.98 and 0.02 < v < 0.98):
        return (0, 0, 0, 0)
    # The letter K: a stem and two strokes meeting at its middle.
    stem = 0.28 <= u <= 0.42 and 0.2 <= v <= 0.8
    d_up = abs((u - 0.42) - (0.5 - v) * 0.75)
    d_down = abs((u - 0.42) - (v - 0.5) * 0.75)
    arm = 0.2 <= v <= 0.8 and u >= 0.38 and u <= 0.76 and min(d_up, d_down) < 0.075
    if stem or arm:
        return WHITE + (255,)
    t = v
    return tuple(int(BLUE[i] * (1 - t) + DARK[i] * t) for i in range(3)) + (255,)


def palette_for(bits):
    if bits == 4:
        cols = [(0, 0, 0), BLUE, DARK, WHITE] + [(0x18, 0x55, 0xAD)] * 12
    else:
        cols = [(0, 0, 0), WHITE]
        for i in range(254):
            t = i / 253
            cols.append(tuple(int(BLUE[k] * (1 - t) + DARK[k] * t) for k in range(3)))
    return cols


def nearest(pal, c):
    return min(range(1, len(pal)), key=lambda i: sum((pal[i][k] - c[k]) ** 2 for k in range(3)))


def dib(n, bits):
    rows = []
    mask_rows = []
    pal = palette_for(bits) if bits < 32 else None
    for y in reversed(range(n)):  # bottom-up rows
        px = [pixel(x, y, n) for x in range(n)]
        if bits == 32:
            row = b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3]) for p in px)
        else:
            idx = [nearest(pal, p) if p[3] else 0 for p in px]
            if bits == 8:
                row = bytes(idx)
            else:
                row = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, n, 2))
        row += b"\0" * ((-len(row)) % 4)
        rows.append(row)
        mbits = 0
        mask = bytearray()
        for x, p in enumerate(px):
            mbits = (mbits << 1) | (0 if p[3] else 1)
            if x % 8 == 7:
                mask.append(mbits)
                mbits = 0
        mask += b"\0" * ((-len(mask)) % 4)
        mask_rows.append(bytes(mask))
    colours = 0 if bits == 32 else (1 << bits)
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, bits, 0, 0, 0, 0, colours, 0)
    pal_bytes = b"".join(struct.pack("BBBB", c[2], c[1], c[0], 0) for c in pal) if pal else b""
    return header + pal_bytes + b"".join(rows) + b"".join(mask_rows)


def main(out):
    images = [(16, 4), (48, 8), (32, 8), (16, 8), (48, 32), (32, 32), (16, 32)]
    blobs = [dib(n, b) for n, b in images]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (n, bits), blob in zip(images, blobs):
        colours = 16 if bits == 4 else 0
        data += struct.pack("<BBBBHHII", n, n, colours, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    data += b"".join(blobs)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
