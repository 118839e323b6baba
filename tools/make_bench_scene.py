#!/usr/bin/env python3
"""Writes the renderer's bench scene into a content folder of its own: OUT/build_list.json,
OUT/scenes/bench_flight.json and OUT/heightmaps/bench_flight.pgm (usage:
make_bench_scene.py OUT; then `skyward --content OUT ...`).

The scene is the shape the renderer is measured on: an island of 257 x 257 height samples
(131 072 triangles) in a sea, 40 rings on a closed route, 20 towers beside it, one plane
flying the route under a path mover with the camera behind it, and a flight HUD. Nothing in
it depends on chance: the same folder comes out every time. The outputs are made where the
bench runs and are not committed (the height map alone is 130 KB).
"""
import json
import math
import os
import sys

SAMPLES = 257
SPACING = 16.0
HEIGHT_SCALE = 420.0
ORIGIN = -(SAMPLES - 1) * SPACING / 2  # the ground's corner, at [ORIGIN, 0, ORIGIN]
WATER_LEVEL = 20.0
RINGS = 40
TOWERS = 20
ROUTE_RADIUS = 1250.0


def smoothstep(a, b, x):
    t = min(max((x - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def height01(x, z):
    """The island: a shore all round, rolling land, a ridge of peaks in the north-east."""
    r = math.hypot(x, z) / (-ORIGIN)
    land = 1.0 - smoothstep(0.62, 0.98, r)
    rolling = 0.08 + 0.05 * math.sin(x * 0.004 + 1.3) * math.cos(z * 0.0035 - 0.4) \
        + 0.025 * math.sin(x * 0.013 + z * 0.011)
    peaks = 0.0
    for px, pz, s, h in ((900, 900, 520, 0.85), (400, 1300, 380, 0.6), (1300, 300, 420, 0.7),
                         (-1100, -700, 450, 0.35), (-300, -1350, 300, 0.3)):
        d = math.hypot(x - px, z - pz) / s
        peaks += h * math.exp(-d * d)
    ridges = 0.04 * abs(math.sin(x * 0.009 - z * 0.007))
    return max(0.0, land * (rolling + peaks + ridges * (peaks > 0.1)) - 0.02 * (1 - land))


def height_map(path):
    values = []
    for j in range(SAMPLES):          # rows run along z
        for i in range(SAMPLES):      # columns along x
            values.append(height01(ORIGIN + i * SPACING, ORIGIN + j * SPACING))
    top = max(values)
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n65535\n" % (SAMPLES, SAMPLES))
        for h in values:
            n = int(round(min(h / top, 1.0) * 65535))
            f.write(bytes([n >> 8, n & 255]))
    return top


def route_point(k, count, top):
    """The route: a closed loop round the island with a swing over the hills."""
    a = 2 * math.pi * k / count
    r = ROUTE_RADIUS * (1.0 + 0.25 * math.sin(3 * a))
    x, z = r * math.cos(a), r * math.sin(a)
    ground = height01(x, z) / top * HEIGHT_SCALE
    return [round(x, 1), round(max(ground, WATER_LEVEL) + 110.0 + 40.0 * math.sin(2 * a), 1), round(z, 1)]


def ui(name, anchor, position, size, components=(), children=()):
    return {"name": name, "tag": "UI",
            "components": [{"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor,
                            "anchoredPosition": position, "sizeDelta": size}] + list(components),
            "children": list(children)}


def label(text, size, align="MiddleCenter"):
    return {"type": "Text", "text": text, "fontSize": size, "alignment": align, "color": [1, 1, 1, 1]}


def image(color, sprite=""):
    c = {"type": "Image", "color": list(color)}
    if sprite:
        c["sprite"] = sprite
    return c


def hud():
    return {"name": "Canvas", "tag": "UI", "components": [{"type": "Canvas", "matchWidthOrHeight": 1}],
            "children": [
                ui("LevelText", [0.5, 1], [0, -40], [600, 60], [label("LEVEL 3", 40)]),
                ui("Objective", [0.5, 1], [0, -100], [900, 50], [image((0, 0, 0, 0.45), "panel")],
                   [ui("Text", [0.5, 0.5], [0, 0], [880, 44], [label("Fly through the rings, reach the finish", 28)])]),
                ui("RingText", [0, 1], [150, -40], [260, 50], [label("Rings 12/40", 30, "MiddleLeft")]),
                ui("CoinText", [1, 1], [-150, -40], [240, 50], [label("$ 1250", 30, "MiddleRight")]),
                ui("Speed", [0, 0], [150, 60], [260, 50], [label("182 km/h", 30, "MiddleLeft")]),
                ui("PauseButton", [1, 1], [-50, -110], [70, 70], [image((1, 1, 1, 0.9), "pause"), {"type": "Button"}]),
                ui("MiniMap", [0, 0], [120, 210], [200, 200], [image((0, 0, 0, 0.4), "panel")],
                   [ui("Marker", [0.5, 0.5], [0, 0], [24, 24], [image((1, 0.9, 0.2, 1), "arrow_up")])]),
                ui("UP", [1, 0], [-120, 280], [120, 120], [image((1, 1, 1, 0.5), "arrow_up"), {"type": "Button"}]),
                ui("Down", [1, 0], [-120, 120], [120, 120], [image((1, 1, 1, 0.5), "arrow_down"), {"type": "Button"}]),
                ui("Left", [0, 0], [360, 110], [120, 120], [image((1, 1, 1, 0.5), "arrow_left"), {"type": "Button"}]),
                ui("Right", [0, 0], [520, 110], [120, 120], [image((1, 1, 1, 0.5), "arrow_right"), {"type": "Button"}]),
            ]}


def scene(top):
    points = [route_point(k, RINGS, top) for k in range(RINGS)]
    objects = [
        # Rows of the map run along z, columns along x: the mesh puts a pixel's row on x, so a
        # quarter turn with a mirrored z lays it out as the map reads.
        {"name": "Terrain", "position": [0, 0, 0], "rotation": [0, -90, 0], "scale": [SPACING, 1, -SPACING],
         "components": [{"type": "MeshFromHeightMap", "HeightMap": "heightmaps/bench_flight.pgm",
                         "MaxHeight": HEIGHT_SCALE},
                        {"type": "MeshRenderer", "mesh": "terrain"}]},
        {"name": "Water", "position": [0, WATER_LEVEL, 0], "components": [{"type": "MeshRenderer", "mesh": "water"}]},
    ]
    route = {"name": "Route", "children": []}
    for k, p in enumerate(points):
        route["children"].append({"name": "P%02d" % k, "position": p})
        q = points[(k + 1) % RINGS]
        yaw = math.degrees(math.atan2(q[0] - p[0], q[2] - p[2]))
        mesh = "goal_arch" if k == RINGS - 1 else "gate_ring"
        objects.append({"name": "Ring%02d" % k, "position": p, "rotation": [0, round(yaw, 1), 0],
                        "components": [{"type": "MeshRenderer", "mesh": mesh}]})
    objects.append(route)
    for k in range(TOWERS):
        a = 2 * math.pi * (k + 0.5) / TOWERS
        r = ROUTE_RADIUS * (1.0 + 0.25 * math.sin(3 * a)) + (260.0 if k % 2 else -260.0)
        x, z = r * math.cos(a), r * math.sin(a)
        ground = max(height01(x, z) / top * HEIGHT_SCALE, WATER_LEVEL)
        objects.append({"name": "Tower%02d" % k, "position": [round(x, 1), round(ground + 55.0, 1), round(z, 1)],
                        "rotation": [0, round(math.degrees(a), 1), 0],
                        "components": [{"type": "MeshRenderer", "mesh": "tower"}]})
    p0, p1 = points[0], points[1]
    objects.append({
        "name": "Plane", "tag": "Player", "position": p0,
        "rotation": [0, round(math.degrees(math.atan2(p1[0] - p0[0], p1[2] - p0[2])), 1), 0],
        "components": [{"type": "MeshRenderer", "mesh": "plane_0"},
                       {"type": "PathMover", "path": "Route", "speed": 70, "loop": True}],
        "children": [{"name": "Camera", "tag": "MainCamera", "position": [0, 6, -18], "rotation": [8, 0, 0],
                      "components": [{"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5,
                                      "farClipPlane": 9000}]}]})
    objects.append(hud())
    return {"comment": "Written by tools/make_bench_scene.py.", "objects": objects}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bench_scene.py OUT")
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "scenes"), exist_ok=True)
    os.makedirs(os.path.join(out, "heightmaps"), exist_ok=True)
    top = height_map(os.path.join(out, "heightmaps", "bench_flight.pgm"))
    with open(os.path.join(out, "build_list.json"), "w") as f:
        f.write('["bench_flight"]\n')
    with open(os.path.join(out, "scenes", "bench_flight.json"), "w") as f:
        json.dump(scene(top), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
