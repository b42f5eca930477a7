#!/usr/bin/env python3
"""Draws the 1024 x 1024 application image (App Store-512@2x.png) with the standard library only."""
import math, struct, zlib, os

SIZE = 1024

def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))

def pixel(x, y):
    # Rounded square with a violet gradient.
    r, m = 220, 64
    cx = min(max(x, m + r), SIZE - m - r)
    cy = min(max(y, m + r), SIZE - m - r)
    d = math.hypot(x - cx, y - cy)
    if d > r + 0.5:
        return (0, 0, 0, 0)
    alpha = 255 if d < r - 0.5 else int(255 * (r + 0.5 - d))
    t = (x + y) / (2 * SIZE)
    rgb = mix((204, 153, 255), (92, 46, 190), t)
    # A quill: a slanted white leaf with a dark spine.
    u = (x - 512) * 0.7071 + (y - 512) * 0.7071
    v = -(x - 512) * 0.7071 + (y - 512) * 0.7071
    if -330 < u < 300:
        half = 110 * math.sin(math.pi * (u + 330) / 630)
        if abs(v) < half:
            rgb = (250, 248, 255) if abs(v) > 10 else (70, 40, 140)
    # Two subtitle bars at the bottom.
    if 760 < y < 800 and 230 < x < 700 or 830 < y < 870 and 300 < x < 790:
        rgb = (255, 230, 140)
    return rgb + (alpha,)

rows = []
for y in range(SIZE):
    row = bytearray(b"\x00")
    for x in range(SIZE):
        row.extend(pixel(x, y))
    rows.append(bytes(row))

def chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "App Store-512@2x.png")
with open(out, "wb") as f:
    f.write(png)
