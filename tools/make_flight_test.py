#!/usr/bin/env python3
"""Writes the flight test scene and its ground height map into content/.

The scene: a plane already flying north over hills, 20 counting gates on its
straight-ahead route and 20 beside it, and the four steering buttons on screen.
Run it again after changing the layout; the outputs are committed.
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
SAMPLES = 129
SPACING = 32.0


def height_map(path, seed=7):
    rng = random.Random(seed)
    waves = [(rng.uniform(0.5, 3.0), rng.uniform(0.5, 3.0), rng.uniform(0, 6.3), rng.uniform(0.3, 1.0))
             for _ in range(6)]
    values = []
    for z in range(SAMPLES):
        for x in range(SAMPLES):
            u, v = x / (SAMPLES - 1), z / (SAMPLES - 1)
            h = sum(a * (0.5 + 0.5 * math.sin(fx * u * 6.28 + fz * v * 6.28 + p)) for fx, fz, p, a in waves)
            values.append(h)
    lo, hi = min(values), max(values)
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n65535\n" % (SAMPLES, SAMPLES))
        for h in values:
            n = int(round((h - lo) / (hi - lo) * 65535))
            f.write(bytes([n >> 8, n & 255]))


def button(name, corner, center, down, up):
    """A 120-pixel steering button; `center` is its middle relative to the screen `corner`
    it is anchored to ([0, 0] bottom left, [1, 0] bottom right), so it hugs that corner
    on screens of any shape."""
    return {
        "name": name, "tag": "UI",
        "components": [
            {"type": "UiRect", "anchorMin": corner, "anchorMax": corner,
             "anchoredPosition": center, "sizeDelta": [120, 120]},
            {"type": "Button",
             "onPointerDown": [{"target": "Plane", "call": "buttonscontroller." + down}],
             "onPointerUp": [{"target": "Plane", "call": "buttonscontroller." + up}]},
        ],
    }


def scene():
    half = SAMPLES * SPACING / 2
    objects = [
        {"name": "Rig", "tag": "GameController",
         "components": [{"type": "FlightTestRig", "plane": "Plane", "reportEvery": 2}]},
        {"name": "Ground", "tag": "Ground", "position": [-half, 0, -half],
         "components": [{"type": "HeightFieldCollider", "heightMap": "heightmaps/flight_test.pgm",
                         "spacing": SPACING, "heightScale": 60}]},
        {"name": "Plane", "tag": "Player", "position": [0, 150, -600],
         "components": [
             {"type": "RigidBody", "mass": 1, "drag": 0.1, "angularDrag": 0.05, "useGravity": True,
              "inertia": [15.0, 18.0, 12.0], "velocity": [0, 0, 60]},
             {"type": "BoxCollider", "isTrigger": True, "size": [10, 3, 8]},
             {"type": "AeroplaneController", "Throttle": 0.6},
             {"type": "AeroplaneUserControl4Axis"},
             {"type": "buttonscontroller"},
         ],
         "children": [
             {"name": "WheelFront", "tag": "Wheel", "position": [0, -1.5, 3],
              "components": [{"type": "WheelCollider"}]},
             {"name": "Gear", "tag": "Wheel", "position": [0, -1.5, -1], "children": [
                 {"name": "WheelLeft", "tag": "Wheel", "position": [-2, 0, 0], "components": [{"type": "WheelCollider"}]},
                 {"name": "WheelRight", "tag": "Wheel", "position": [2, 0, 0], "components": [{"type": "WheelCollider"}]},
             ]},
         ]},
        {"name": "Canvas", "tag": "UI",
         "components": [{"type": "Canvas", "matchWidthOrHeight": 1}],
         "children": [
            # On the 1280 x 720 reference screen: UP at x 1100..1220, y 220..340, Down below
            # it at y 40..160, Left at x 40..160 and Right at x 200..320, both y 100..220.
            button("UP", [1, 0], [-120, 280], "UP_pointerDown", "UP_pointerUp"),
            button("Down", [1, 0], [-120, 100], "Down_pointerDown", "Down_pointerUp"),
            button("Left", [0, 0], [100, 160], "Left_pointerDown", "Left_pointerUp"),
            button("Right", [0, 0], [260, 160], "Right_pointerDown", "Right_pointerUp"),
        ]},
    ]
    gates = {"name": "Gates", "tag": "Checkpoint", "children": []}
    for i in range(20):
        gates["children"].append({"name": "Route%02d" % (i + 1), "template": "Gate",
                                  "position": [0, 150, -450 + 60 * i]})
    for i in range(20):
        side = -1 if i % 2 == 0 else 1
        gates["children"].append({"name": "Side%02d" % (i + 1), "template": "Gate",
                                  "position": [side * 400, 150, -450 + 120 * (i // 2)]})
    objects.append(gates)
    return {
        "comment": "Written by tools/make_flight_test.py.",
        "templates": {
            "Gate": {"name": "Gate", "tag": "Checkpoint", "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [80, 80, 6]},
                {"type": "TriggerCounter"}]},
        },
        "objects": objects,
    }


def main():
    height_map(os.path.join(ROOT, "heightmaps", "flight_test.pgm"))
    with open(os.path.join(ROOT, "scenes", "flight_test.json"), "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
