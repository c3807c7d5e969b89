#!/usr/bin/env python3
"""Draws the sample game's character map: the digits 0 to 9 as seven-segment
figures, each in a 16x24 cell, side by side in one 160x24 PNG
(../fonts/digits.png). A character-map label shows text with it:
CCLabelAtlas:create("42", "fonts/digits.png", 16, 24, string.byte("0")).
Standard library only, so it runs anywhere: python3 make-sample-fonts.py"""
import os

from samplepng import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fonts")
CELL_W, CELL_H = 16, 24

# Segments a..g of each digit: top, top right, bottom right, bottom, bottom
# left, top left, middle.
DIGITS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]


def lit(segments, x, y):
    # y = 0 is the top row; a 2-pixel margin around a 12x20 figure, strokes 2 wide.
    left, right, top, middle, bottom = 2, 13, 2, 11, 21
    horizontal = left <= x <= right
    upper = top <= y <= middle
    lower = middle <= y <= bottom
    return (("a" in segments and horizontal and top <= y <= top + 1)
            or ("g" in segments and horizontal and middle <= y <= middle + 1)
            or ("d" in segments and horizontal and bottom - 1 <= y <= bottom)
            or ("f" in segments and left <= x <= left + 1 and upper)
            or ("b" in segments and right - 1 <= x <= right and upper)
            or ("e" in segments and left <= x <= left + 1 and lower)
            or ("c" in segments and right - 1 <= x <= right and lower))


def digits(x, y):
    segments = DIGITS[x // CELL_W]
    return (255, 255, 255, 255) if lit(segments, x % CELL_W, y) else (0, 0, 0, 0)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "digits.png"), CELL_W * 10, CELL_H, digits)


if __name__ == "__main__":
    main()
