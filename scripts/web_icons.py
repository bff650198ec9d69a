#!/usr/bin/env python3
"""Draws the web app's icons from the game: level 12's board as the desktop build draws it offscreen,
cropped square and scaled to 192 and 512 pixels (app/web/icon-192.png, icon-512.png).

    scripts/web_icons.py [TESSLAR]      (default: build/release/app/tesslar, else build/ci/app/tesslar)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_png(path):
    data = open(path, "rb").read()
    at, idat, w, h = 8, b"", 0, 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), "an 8-bit RGB or RGBA picture"
            channels = 4 if color == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, rows, prev = zlib.decompress(idat), [], bytearray(w * channels)
    stride = w * channels
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(w)])
        prev = line
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    chunk = lambda k, d: struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(rows, x0, y0, side, size):  # a box filter over each target pixel's square
    out = []
    for ty in range(size):
        ya, yb = y0 + ty * side // size, max(y0 + (ty + 1) * side // size, y0 + ty * side // size + 1)
        line = []
        for tx in range(size):
            xa, xb = x0 + tx * side // size, max(x0 + (tx + 1) * side // size, x0 + tx * side // size + 1)
            px = [rows[y][x] for y in range(ya, yb) for x in range(xa, xb)]
            line.append(tuple(sum(p[i] for p in px) // len(px) for i in range(3)))
        out.append(line)
    return out


def main():
    tesslar = sys.argv[1] if len(sys.argv) > 1 else next(
        (p for p in (f"{ROOT}/build/release/app/tesslar", f"{ROOT}/build/ci/app/tesslar") if os.path.exists(p)), None)
    if not tesslar:
        sys.exit("web_icons: no desktop build; build one (cmake --build --preset ci) or name its tesslar")
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "level12.png")
        subprocess.run([tesslar, "run", f"{ROOT}/assets", "--scene", "12", "--screen", "512x640", "--frames", "60",
                        "--screenshot", shot], check=True, capture_output=True)
        rows = read_png(shot)
    # The board and a few pixels of sky round it.
    for size in (192, 512):
        write_png(f"{ROOT}/app/web/icon-{size}.png", scaled(rows, 70, 118, 372, size))


if __name__ == "__main__":
    main()
