#!/usr/bin/env python3
"""Writes the sample game's skeletal animation: armature/walker.png and
armature/walker.plist (a sprite sheet with the parts "torso.png", "head.png"
and "limb.png") and armature/walker.json, the armature export: a torso with a
head, two arms and two legs, and the looping movement "wave" (the torso bobs,
the arms and legs swing) and the single movement "nod". Standard library only:
python3 make-sample-armature.py

The export is the editor's JSON form at data version 0.3: bone rest values
(x, y, skews kX/kY in radians, z order), one sprite display per bone with its
own placement, and key frames at frame indices ("fi") holding values relative
to the bone's rest values. A rotation by t radians is kX = -t, kY = t.
"""
import json
import math
import os

from samplepng import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "armature")

# Parts in the sheet: name, x, width, height, colour.
PARTS = [
    ("torso.png", 0, 20, 28, (70, 130, 220)),
    ("head.png", 20, 16, 16, (250, 210, 160)),
    ("limb.png", 36, 6, 20, (60, 60, 90)),
]
SHEET_W, SHEET_H = 48, 28


def sheet_pixel(x, y):
    for _, px, w, h, (r, g, b) in PARTS:
        if px <= x < px + w and y < h:
            # A darker rim so that overlapping parts read apart.
            edge = x in (px, px + w - 1) or y in (0, h - 1)
            k = 0.6 if edge else 1.0
            return (int(r * k), int(g * k), int(b * k), 255)
    return (0, 0, 0, 0)


def plist():
    frames = ""
    for name, px, w, h, _ in PARTS:
        frames += ("<key>%s</key><dict><key>frame</key><string>{{%d,0},{%d,%d}}</string>"
                   "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                   "<key>sourceSize</key><string>{%d,%d}</string></dict>\n" % (name, px, w, h, w, h))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n'
            "<key>frames</key><dict>\n" + frames + "</dict>\n"
            "<key>metadata</key><dict><key>format</key><integer>2</integer>"
            "<key>textureFileName</key><string>walker.png</string></dict>\n</dict></plist>\n")


def bone(name, parent, x, y, z, image, dx=0.0, dy=0.0):
    data = {"name": name, "x": x, "y": y, "z": z,
            "display_data": [{"displayType": 0, "name": image, "skin_data": [{"x": dx, "y": dy}]}]}
    if parent:
        data["parent"] = parent
    return data


def turn(t):
    return {"kX": -t, "kY": t}


def frame(fi, **values):
    data = {"fi": fi, "dI": 0}
    data.update(values)
    return data


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "walker.png"), SHEET_W, SHEET_H, sheet_pixel)
    with open(os.path.join(OUT, "walker.plist"), "w") as f:
        f.write(plist())

    bones = [
        bone("torso", None, 0, 30, 1, "torso.png"),
        bone("head", "torso", 0, 22, 2, "head.png"),
        # Limbs hang from their joint: the part's centre sits 8 below it.
        bone("armL", "torso", -12, 10, 3, "limb.png", 0, -8),
        bone("armR", "torso", 12, 10, 0, "limb.png", 0, -8),
        bone("legL", "torso", -5, -14, 0, "limb.png", 0, -8),
        bone("legR", "torso", 5, -14, 0, "limb.png", 0, -8),
    ]

    swing = 0.7
    wave = {"name": "wave", "dr": 24, "to": 6, "drTW": 24, "lp": True, "twE": 10000, "mov_bone_data": [
        {"name": "torso", "frame_data": [frame(0, y=0), frame(6, y=3, twE=2), frame(12, y=0),
                                         frame(18, y=3, twE=2), frame(24, y=0)]},
        {"name": "head", "frame_data": [frame(0, **turn(-0.1)), frame(12, **turn(0.1)), frame(24, **turn(-0.1))]},
        {"name": "armL", "frame_data": [frame(0, **turn(swing)), frame(12, **turn(-swing)), frame(24, **turn(swing))]},
        {"name": "armR", "frame_data": [frame(0, **turn(-swing)), frame(12, **turn(swing)), frame(24, **turn(-swing))]},
        {"name": "legL", "frame_data": [frame(0, **turn(-0.4)), frame(12, **turn(0.4)), frame(24, **turn(-0.4))]},
        {"name": "legR", "frame_data": [frame(0, **turn(0.4)), frame(12, **turn(-0.4)), frame(24, **turn(0.4))]},
    ]}
    # A movement hides the bones it has no track for, so the body holds its rest
    # pose through the nod with a track of its own for every other bone.
    nod = {"name": "nod", "dr": 12, "to": 4, "lp": False, "twE": 10000, "mov_bone_data": [
        {"name": "head", "frame_data": [frame(0), frame(6, y=-3, **turn(0.3)), frame(12)]},
    ] + [{"name": b["name"], "frame_data": [frame(0), frame(12)]} for b in bones if b["name"] != "head"]}

    export = {
        "armature_data": [{"name": "walker", "version": 0.3, "bone_data": bones}],
        "animation_data": [{"name": "walker", "mov_data": [wave, nod]}],
        "texture_data": [{"name": name[:-4], "width": w, "height": h, "pX": 0.5, "pY": 0.5}
                         for name, _, w, h, _ in PARTS],
    }
    with open(os.path.join(OUT, "walker.json"), "w") as f:
        json.dump(export, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
