#!/usr/bin/env python3
"""Writes the program file's icon: six images, 16, 32 and 48 pixels each in 16 and in 256
colours (palette bitmaps with a transparency mask, as the old program's icon had), from the
PNG drawings. Needs ImageMagick's convert for the PNGs' pixels.
    make-ico.py OUT.ico 16.png 32.png 48.png
"""
import struct
import subprocess
import sys

# The 16 colours of the system's standard palette.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# 256 colours: those 16, a 6 x 6 x 6 colour cube and 24 greys.
CUBE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
GREYS = [(v, v, v) for v in range(8, 248, 10)]
PALETTE_256 = VGA + CUBE + GREYS


def pixels(png, side):
    raw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    assert len(raw) == side * side * 4, png
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def nearest(colour, palette, cache):
    if colour not in cache:
        cache[colour] = min(range(len(palette)), key=lambda i: sum(
            (a - b) ** 2 for a, b in zip(colour, palette[i])))
    return cache[colour]


def image(rgba, side, palette, bits):
    cache = {}
    indices = [nearest(p[:3], palette, cache) if p[3] >= 128 else 0 for p in rgba]
    row_bytes = ((side * bits + 31) // 32) * 4
    mask_bytes = ((side + 31) // 32) * 4
    colour_rows, mask_rows = [], []
    # Bitmaps are stored from the bottom row up.
    for y in reversed(range(side)):
        row = indices[y * side:(y + 1) * side]
        if bits == 4:
            packed = bytes((row[x] << 4) | (row[x + 1] if x + 1 < side else 0)
                           for x in range(0, side, 2))
        else:
            packed = bytes(row)
        colour_rows.append(packed.ljust(row_bytes, b"\0"))
        mask = bytearray(mask_bytes)
        for x in range(side):
            if rgba[y * side + x][3] < 128:
                mask[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(mask))
    count = 1 << bits
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, bits, 0,
                         (row_bytes + mask_bytes) * side, 0, 0, count, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette[:count])
    colours = colours.ljust(4 * count, b"\0")
    return header + colours + b"".join(colour_rows) + b"".join(mask_rows)


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = []
    for png, side in zip(pngs, (16, 32, 48)):
        rgba = pixels(png, side)
        images.append((side, 16, 4, image(rgba, side, VGA, 4)))
        images.append((side, 0, 8, image(rgba, side, PALETTE_256, 8)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for side, colours, bits, bitmap in images:
        data += struct.pack("<BBBBHHII", side, side, colours, 0, 1, bits, len(bitmap), offset)
        offset += len(bitmap)
        body += bitmap
    with open(out, "wb") as stream:
        stream.write(data + body)


main()
