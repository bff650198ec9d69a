#!/usr/bin/env python3
"""Draws the web app's icons from the game: level 12's board as the desktop build draws it offscreen,
cropped square and scaled to 192 and 512 pixels (app/web/icon-192.png, icon-512.png).

    scripts/web_icons.py [TESSLAR]      (default: build/release/app/tesslar, else build/ci/app/tesslar)
"""
import os
import subprocess
import sys
import tempfile

from png_rows import read_png, write_png

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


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
