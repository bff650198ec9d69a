#!/usr/bin/env python3
"""Writes the bundled game's small images (run from anywhere; the PNGs land beside this file).

Every image is drawn from a few shapes, so the files stay tiny and the output is the same on every
machine: floor and props textures in the colour and the grey look, and the UI's sprites.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x, height - 1 - y)  # y up, as the screen
            rows += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def grey(c):
    v = round(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2])
    return (v, v, v, c[3])


def tile(base, edge):
    # A floor tile: a flat face with a darker rim.
    return lambda x, y: edge if x in (0, 31) or y in (0, 31) else base


def crate(light, dark):
    # A crate's face: planks with a cross brace.
    def f(x, y):
        if x < 3 or x > 28 or y < 3 or y > 28 or abs(x - y) < 2 or abs(x + y - 31) < 2:
            return dark
        return light
    return f


def rounded(w, h, radius, fill, border=None):
    def f(x, y):
        cx = min(max(x, radius), w - 1 - radius)
        cy = min(max(y, radius), h - 1 - radius)
        d = math.hypot(x - cx, y - cy)
        if d > radius:
            return (0, 0, 0, 0)
        if border and d > radius - 2:
            return border
        if border and (x < 2 or y < 2 or x > w - 3 or y > h - 3):
            return border
        return fill
    return f


def heart(x, y):
    # Two circles over a triangle, 32 × 32.
    u, v = (x - 15.5) / 16, (y - 13) / 16
    inside = (math.hypot(u + 0.45, v - 0.35) < 0.5 or math.hypot(u - 0.45, v - 0.35) < 0.5 or
              (v <= 0.45 and abs(u) < (v + 0.85) * 0.95))
    return (226, 48, 72, 255) if inside else (0, 0, 0, 0)


def figure(colour):
    # A character's icon: a head over a body, 32 × 48.
    def f(x, y):
        if math.hypot(x - 15.5, y - 37) < 8:
            return (250, 214, 170, 255)
        if abs(x - 15.5) < 10 - (y / 6) and y < 28:
            return colour
        return (0, 0, 0, 0)
    return f


def hand(x, y):
    # A pointing hand, 32 × 48: a finger over a fist.
    skin, line = (250, 214, 170, 255), (120, 80, 60, 255)
    finger = 12 <= x <= 19 and 20 <= y <= 46
    fist = 4 <= x <= 27 and 2 <= y <= 24
    if finger or fist:
        edge = (x in (12, 19) and y > 24) or y == 46 or x in (4, 27) or y == 2
        return line if edge else skin
    return (0, 0, 0, 0)


def main():
    ground = (118, 186, 92, 255)
    props = (196, 132, 72, 255)
    png("ground_color.png", 32, 32, tile(ground, (84, 140, 64, 255)))
    png("ground_gray.png", 32, 32, tile(grey(ground), grey((84, 140, 64, 255))))
    png("props_color.png", 32, 32, crate(props, (128, 82, 40, 255)))
    png("props_gray.png", 32, 32, crate(grey(props), grey((128, 82, 40, 255))))
    png("white.png", 4, 4, lambda x, y: (255, 255, 255, 255))
    png("button_next.png", 96, 40, rounded(96, 40, 12, (88, 190, 96, 255), (44, 120, 52, 255)))
    png("button_retry.png", 96, 40, rounded(96, 40, 12, (222, 96, 80, 255), (150, 52, 44, 255)))
    png("banner_complete.png", 128, 64, rounded(128, 64, 16, (250, 200, 64, 255), (190, 130, 30, 255)))
    png("banner_fail.png", 128, 64, rounded(128, 64, 16, (160, 160, 176, 255), (96, 96, 112, 255)))
    png("slider.png", 96, 12, rounded(96, 12, 5, (255, 255, 255, 200)))
    png("hand.png", 32, 48, hand)
    png("heart.png", 32, 32, heart)
    png("boy.png", 32, 48, figure((64, 120, 220, 255)))
    png("girl.png", 32, 48, figure((232, 96, 168, 255)))


if __name__ == "__main__":
    main()
