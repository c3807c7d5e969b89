#!/usr/bin/env python3
"""Writes the sample game's options screen: a layout document (layouts/options.json)
in the layout editor's current format, with a button, a slider and a label, and the five
small images it names (under images/, where layout documents find their images).
Standard library only: python3 make-sample-layout.py"""
import json
import os

from samplepng import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..")


def rounded(width, height, fill, edge):
    # A box with a darker one-pixel border and cut corners.
    def pixel(x, y):
        if (x in (0, width - 1)) and (y in (0, height - 1)):
            return (0, 0, 0, 0)
        if x in (0, width - 1) or y in (0, height - 1):
            return edge
        return fill
    return pixel


def ball(x, y):
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d <= 36:
        return (250, 250, 250, 255)
    if d <= 56:
        return (60, 60, 60, 255)
    return (0, 0, 0, 0)


def texture(name):
    return {"resourceType": 0, "path": name}


def document():
    button = {"classname": "TextButton", "options": {
        "name": "reset", "tag": 1, "touchAble": True, "x": 160, "y": 25,
        "normalData": texture("ui-button.png"), "pressedData": texture("ui-button-down.png"),
        "text": "Reset", "fontSize": 14, "textColorR": 255, "textColorG": 255, "textColorB": 255}}
    slider = {"classname": "Slider", "options": {
        "name": "volume", "tag": 2, "touchAble": True, "x": 60, "y": 16, "percent": 50,
        "barFileName": "ui-bar.png", "barFileNameData": texture("ui-bar.png"),
        "progressBarData": texture("ui-progress.png"), "ballNormalData": texture("ui-ball.png"),
        "ballPressedData": texture("ui-ball.png")}}
    label = {"classname": "Label", "options": {
        "name": "value", "x": 60, "y": 36, "text": "Volume 50", "fontSize": 12}}
    root = {"classname": "Panel", "options": {
        "name": "options", "width": 200, "height": 50, "anchorPointX": 0, "anchorPointY": 0, "colorType": 1, "bgColorR": 20, "bgColorG": 30,
        "bgColorB": 60, "bgColorOpacity": 200}, "children": [button, slider, label]}
    return {"version": "1.0.0.0", "designWidth": 200, "designHeight": 50, "textures": [], "widgetTree": root}


if __name__ == "__main__":
    images = os.path.join(RES, "images")
    layouts = os.path.join(RES, "layouts")
    os.makedirs(images, exist_ok=True)
    os.makedirs(layouts, exist_ok=True)
    write_png(os.path.join(images, "ui-button.png"), 64, 22, rounded(64, 22, (60, 140, 60, 255), (20, 70, 20, 255)))
    write_png(os.path.join(images, "ui-button-down.png"), 64, 22, rounded(64, 22, (40, 100, 40, 255), (20, 70, 20, 255)))
    write_png(os.path.join(images, "ui-bar.png"), 100, 6, rounded(100, 6, (90, 90, 90, 255), (40, 40, 40, 255)))
    write_png(os.path.join(images, "ui-progress.png"), 100, 6, rounded(100, 6, (230, 160, 40, 255), (150, 90, 20, 255)))
    write_png(os.path.join(images, "ui-ball.png"), 16, 16, ball)
    with open(os.path.join(layouts, "options.json"), "w") as f:
        json.dump(document(), f, indent=1, sort_keys=True)
        f.write("\n")
