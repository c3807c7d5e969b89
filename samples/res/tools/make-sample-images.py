#!/usr/bin/env python3
"""Draws the sample game's small images (a 26x37 sprite, a 64x64 sheet of four
32x32 frames, and the game's 64x64 icon, which game.json names for the window and
the desktop's menu) and writes them as PNG files next to this folder. Standard library
only, so it runs anywhere: python3 make-sample-images.py"""
import math
import os

from samplepng import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "images")


def hero(x, y):
    # y = 0 is the top row. A round head over a body with two legs.
    cx = 13
    if (x - cx + 0.5) ** 2 + (y - 8 + 0.5) ** 2 <= 36:
        return (250, 210, 160, 255)
    if (x == 11 or x == 15) and y == 7:
        return (30, 30, 60, 255)
    if 15 <= y <= 27 and 6 <= x <= 19:
        return (40, 110, 220, 255)
    if 28 <= y <= 36 and (7 <= x <= 11 or 14 <= x <= 18):
        return (60, 60, 70, 255)
    return (0, 0, 0, 0)


def sheet(x, y):
    frame = (y // 32) * 2 + (x // 32)
    fx, fy = x % 32 - 15.5, y % 32 - 15.5
    colours = [(230, 60, 60), (60, 200, 90), (70, 110, 240), (240, 200, 40)]
    r, g, b = colours[frame]
    if frame == 0:
        inside = fx * fx + fy * fy <= 14 * 14
    elif frame == 1:
        inside = abs(fx) <= 12 and abs(fy) <= 12
    elif frame == 2:
        inside = abs(fx) + abs(fy) <= 14
    else:
        angle = math.atan2(fy, fx)
        radius = 8 + 6 * (0.5 + 0.5 * math.cos(5 * angle))
        inside = math.hypot(fx, fy) <= radius
    return (r, g, b, 255) if inside else (0, 0, 0, 0)


def icon(x, y):
    # The sprite's blue and skin colours: a round face on a rounded blue square.
    fx, fy = x - 31.5, y - 31.5
    if fx * fx + (fy + 4) ** 2 <= 15 * 15:
        eye = (abs(fx) - 6) ** 2 + (fy + 7) ** 2 <= 5
        return (30, 30, 60, 255) if eye else (250, 210, 160, 255)
    if max(abs(fx), abs(fy)) <= 30 and (max(abs(fx), abs(fy)) <= 22 or
                                        math.hypot(max(abs(fx) - 22, 0), max(abs(fy) - 22, 0)) <= 8):
        return (40, 110, 220, 255)
    return (0, 0, 0, 0)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "hero.png"), 26, 37, hero)
    write_png(os.path.join(OUT, "sheet.png"), 64, 64, sheet)
    write_png(os.path.join(OUT, "icon.png"), 64, 64, icon)
