#!/usr/bin/env python3
"""Writes the sample game's frame animation: anims/spark.png (a 24x24 four-pointed
star) and anims/spark.anim, three sparks circling a point for two seconds, in
the game's binary animation format. Standard library only, so it runs anywhere:
python3 make-sample-animation.py

The format, all numbers little-endian:
  header     fps, play-count limit (0: none), frame count, resource count,
             image count, layer count: one byte each
  resources  u16 name length, name (".png": an image whose sprite frame is
             registered under its file name, ".plist": a sprite sheet)
  images     u16 name length, sprite-frame name, f32 anchor x, f32 anchor y
  frames     for each layer, for each frame: u8 image index (254 keep the
             image, 255 hide the layer and end the record), then f32 x, y,
             scale x, scale y, rotation x, rotation y (degrees) and u8
             opacity, red, green, blue
"""
import math
import os
import struct

from samplepng import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "anims")

FPS = 12
FRAMES = 24
RADIUS = 40.0
KEEP, HIDDEN = 254, 255


def spark(x, y):
    # White, so that every frame's colour tints it; brightest at the centre.
    fx, fy = abs(x - 11.5), abs(y - 11.5)
    if fx * fy <= 9.0 and fx + fy <= 12.0:
        alpha = max(0, min(255, int(255 * (1.2 - (fx + fy) / 13.0))))
        return (255, 255, 255, alpha)
    return (0, 0, 0, 0)


def name(text):
    data = text.encode("utf-8")
    return struct.pack("<H", len(data)) + data


def record(x, y, scale, rotation, opacity, colour):
    return struct.pack("<B6f4B", 0, x, y, scale, scale, rotation, rotation, opacity, *colour)


def animation():
    colours = [(255, 230, 90), (255, 150, 60), (255, 255, 255)]
    out = bytearray(struct.pack("<6B", FPS, 0, FRAMES, 1, 1, len(colours)))
    out += name("anims/spark.png")
    out += name("spark.png") + struct.pack("<2f", 0.5, 0.5)
    for layer, colour in enumerate(colours):
        for frame in range(FRAMES):
            turn = frame / FRAMES
            angle = 2 * math.pi * (turn + layer / len(colours))
            pulse = 0.5 + 0.5 * math.sin(2 * math.pi * (2 * turn + layer / 3.0))
            if layer == 2 and frame % 6 == 5:
                out += struct.pack("<B", HIDDEN)  # the white spark blinks
                continue
            out += record(RADIUS * math.cos(angle), RADIUS * math.sin(angle), 1.0 + 0.8 * pulse,
                          math.degrees(angle), int(150 + 105 * pulse), colour)
    return bytes(out)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "spark.png"), 24, 24, spark)
    with open(os.path.join(OUT, "spark.anim"), "wb") as f:
        f.write(animation())
