#!/usr/bin/env python3
"""Writes the gameplay scene AircraftPropeller4Axis and its ground height map into content/.

One valley for every level: low rolling land in the west, hills in the east. Each level is
a route of points flown in order, gates at the points, a goal mark at the last one and the
features of its layout. Routes are seeded random walks drawn in the level's style and kept
only when they pass the checks of `route_problems`; buildings are placed well clear of
them. Run it again after a change; the outputs are committed.
"""
import json
import math
import os
import random
import re
from collections import namedtuple

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
SCENE = "AircraftPropeller4Axis"
SAMPLES = 129
SPACING = 32.0
HEIGHT_SCALE = 60.0
ORIGIN = -SAMPLES * SPACING / 2  # the ground's corner, at [ORIGIN, 0, ORIGIN]
FAR_EDGE = ORIGIN + (SAMPLES - 1) * SPACING  # the last sample's x and z

BOUND = 1700.0         # every route point and building within x, z of +-BOUND
CLEARANCE = 110.0      # least height above the ground anywhere along a route
SAMPLE_STEP = 25.0     # clearance is checked at this spacing along each leg
ALTITUDE = (140.0, 220.0)
FIRST_LEG = 300.0
LEG = (500.0, 800.0)
MAX_TURN = 50.0
START_HEIGHT = 160.0   # start points, above the ground
OBSTACLE_GAP = 300.0   # buildings from every route leg, horizontally
OVERRUN = 600.0        # the plane flies on past the goal while the win plays out

MODE1_OBJECTIVES = [
    "Fly through every gate and reach the finish",
    "Pop the balloons on your way to the finish",
    "Collect the coins and reach the finish",
    "Wait for GO, then race the escort to the finish",
    "Keep to the gates: the wrong way is marked",
    "Pass the blimp and reach the finish",
    "Drop water when the button shows, then reach the finish",
    "Full throttle: fly the long legs to the finish",
    "Shoot the three targets",
    "Reach the signal beacon at the end of the route",
    "Fly to the drop zone",
    "Grab the coins and balloons and reach the finish",
    "Stay high, mind the tower, reach the finish",
    "Fly low along the valley to the finish",
    "Drop water, grab the coins, reach the finish",
    "Fly the whole course and reach the finish",
]
MODE2_OBJECTIVES = ["Follow the guide line to the landing mark", "Climb over the ridge to the landing mark",
                    "Weave through the gates to the landing mark", "Take the long way round to the landing mark",
                    "Dive and climb to the landing mark", "Fly the gates and reach the landing mark"]
MODE3_OBJECTIVES = ["Reach the marker, then fly on to the finish", "Reach the marker, then land on the last mark",
                    "Find the marker and carry on to the finish", "Reach the marker, then the landing mark",
                    "Fly to the marker and home to the finish"]
MODE4_OBJECTIVES = ["Cross the hills to the finish", "Ride the ridges to the finish",
                    "Thread the hill gates to the finish", "Climb over the peaks to the finish",
                    "Reach the signal beacon over the high country"]
SKIES = ["sky_dawn", "sky_noon", "sky_dusk", "sky_overcast", "sky_storm", "sky_sunset", "sky_night",
         "sky_haze", "sky_clear", "sky_cirrus", "sky_fog", "sky_golden", "sky_twilight", "sky_desert",
         "sky_arctic", "sky_aurora"]

# How a level's route is drawn: leg count and lengths, turn sizes, the altitude band, where
# its points may lie, how much it must climb and fall, how far its legs' lengths must
# spread, the least mean ground height under its points, and whether its altitudes hug the
# ground (hill routes).
Style = namedtuple("Style", "legs length turn alt xs zs relief spread ground hug",
                   defaults=((4, 6), LEG, (15.0, 50.0), (150.0, 210.0), (-BOUND, BOUND), (-BOUND, BOUND),
                             20.0, 120.0, 0.0, False))

MODE1_STYLES = [
    Style(legs=(4, 4), length=(520, 650), turn=(20, 35), alt=(165, 190), relief=12, spread=80),  # plain gates
    Style(legs=(5, 5), turn=(20, 45)),                                                           # balloons
    Style(legs=(5, 6)),                                                                          # coins
    Style(legs=(5, 5), turn=(15, 35), alt=(160, 200)),                                           # countdown, escort
    Style(legs=(5, 6), turn=(30, 50)),                                                           # wrong-way zone
    Style(legs=(5, 6), length=(550, 800)),                                                       # blimp
    Style(legs=(5, 5), alt=(150, 190), xs=(-BOUND, 300)),                                        # water
    Style(legs=(5, 6), length=(700, 800), turn=(20, 40), spread=0),                              # fast, long legs
    Style(legs=(6, 6), length=(600, 750), turn=(10, 30), alt=(165, 195)),                        # targets
    Style(legs=(4, 5), turn=(25, 50)),                                                           # signal beacon
    Style(legs=(5, 6), alt=(155, 215), relief=35),                                               # drop zone
    Style(legs=(6, 7), length=(500, 700)),                                                       # coins and balloons
    Style(legs=(5, 6), alt=(195, 220), relief=15),                                               # high, tower near
    Style(legs=(5, 6), alt=(140, 158), xs=(-BOUND, -100), relief=10),                            # low, valley
    Style(legs=(6, 7), alt=(145, 215), relief=50),                                               # water and coins
    Style(legs=(7, 7), turn=(25, 50), alt=(145, 215), relief=50, spread=200),                    # the whole course
]
MODE2_STYLES = [
    Style(legs=(4, 4), turn=(20, 40)),
    Style(legs=(5, 5), alt=(160, 215)),
    Style(legs=(5, 6), turn=(30, 50)),
    Style(legs=(4, 5), length=(650, 800), spread=80),
    Style(legs=(6, 6), alt=(145, 200), relief=35),
    Style(legs=(6, 7), length=(500, 650), spread=80),
]
MODE3_STYLES = [
    Style(legs=(5, 5)),
    Style(legs=(5, 6), alt=(160, 215)),
    Style(legs=(6, 6), turn=(25, 50)),
    Style(legs=(6, 7), length=(550, 750)),
    Style(legs=(7, 7), alt=(145, 210), relief=40),
]
# Hill routes: the points lie over the eastern hills and ride up and down with the ground.
MODE4_STYLES = [
    Style(legs=(5, 5), xs=(-200, BOUND), alt=(150, 220), relief=40, ground=22, hug=True),
    Style(legs=(5, 6), xs=(-200, BOUND), alt=(150, 220), relief=45, ground=24, hug=True),
    Style(legs=(6, 6), xs=(-200, BOUND), alt=(150, 220), relief=45, ground=24, hug=True, turn=(25, 50)),
    Style(legs=(6, 7), xs=(-200, BOUND), alt=(150, 220), relief=50, ground=26, hug=True),
    Style(legs=(7, 7), xs=(-200, BOUND), alt=(150, 220), relief=50, ground=26, hug=True),
]

Level = namedtuple("Level", "path start heading points names")


# ---- ground -------------------------------------------------------------------------------

def smoothstep(a, b, x):
    t = min(1.0, max(0.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


def raw_height(x, z, rolling, hills):
    low = sum(a * (0.5 + 0.5 * math.sin(fx * x + fz * z + p)) for fx, fz, p, a in rolling)
    high = sum(a * (0.5 + 0.5 * math.sin(fx * x + fz * z + p)) for fx, fz, p, a in hills)
    return 0.3 * low + 0.7 * smoothstep(-500.0, 700.0, x) * high * high


class Ground:
    """The height map as the scene's ground holds it, sampled bilinearly in world x, z."""

    def __init__(self, seed=23):
        rng = random.Random(seed)

        def waves(count, wavelengths):
            out = []
            for _ in range(count):
                k = 2 * math.pi / rng.uniform(*wavelengths)
                angle = rng.uniform(0, 2 * math.pi)
                out.append((k * math.cos(angle), k * math.sin(angle), rng.uniform(0, 6.3), rng.uniform(0.5, 1.0)))
            total = sum(w[3] for w in out)
            return [(fx, fz, p, a / total) for fx, fz, p, a in out]

        rolling, hills = waves(4, (1200, 2400)), waves(3, (500, 900))
        raw = [[raw_height(ORIGIN + i * SPACING, ORIGIN + j * SPACING, rolling, hills) for i in range(SAMPLES)]
               for j in range(SAMPLES)]
        lo = min(min(r) for r in raw)
        hi = max(max(r) for r in raw)
        self.levels = [[int(round((h - lo) / (hi - lo) * 65535)) for h in row] for row in raw]

    def write(self, path):
        with open(path, "wb") as f:
            f.write(b"P5\n%d %d\n65535\n" % (SAMPLES, SAMPLES))
            for row in self.levels:
                for n in row:
                    f.write(bytes([n >> 8, n & 255]))

    def water_level(self):
        """The lake surface: low enough that only the lowest tenth of the valley floods."""
        flat = sorted(n for row in self.levels for n in row)
        return round(flat[len(flat) // 10] / 65535.0 * HEIGHT_SCALE + 0.3, 1)

    def sample(self, i, j):
        return self.levels[j][i] / 65535.0 * HEIGHT_SCALE

    def height(self, x, z):
        fx = min(max((x - ORIGIN) / SPACING, 0.0), SAMPLES - 1.0)
        fz = min(max((z - ORIGIN) / SPACING, 0.0), SAMPLES - 1.0)
        i, j = min(int(fx), SAMPLES - 2), min(int(fz), SAMPLES - 2)
        u, v = fx - i, fz - j
        return ((self.sample(i, j) * (1 - u) + self.sample(i + 1, j) * u) * (1 - v) +
                (self.sample(i, j + 1) * (1 - u) + self.sample(i + 1, j + 1) * u) * v)


def terrain():
    """The ground as drawn, from the collider's own height map. The mesh puts a pixel's row on
    x and adds the object's position to its vertices, so the object stays at the origin, a
    quarter turn with z mirrored lays rows along z, and the scale spaces the pixels as the
    collider does: every vertex lands on the collider's sample."""
    return {"name": "Terrain", "position": [0, 0, 0], "rotation": [0, -90, 0], "scale": [SPACING, 1, -SPACING],
            "components": [{"type": "MeshFromHeightMap", "HeightMap": "heightmaps/gameplay.pgm",
                            "MaxHeight": HEIGHT_SCALE},
                           {"type": "MeshRenderer", "mesh": "terrain"}]}


# ---- geometry -----------------------------------------------------------------------------

def ahead(p, heading, distance, y=None):
    h = math.radians(heading)
    return (p[0] + math.sin(h) * distance, p[1] if y is None else y, p[2] + math.cos(h) * distance)


def heading_of(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))


def turn_between(h0, h1):
    return (h1 - h0 + 180.0) % 360.0 - 180.0


def flat_length(a, b):
    return math.hypot(b[0] - a[0], b[2] - a[2])


def lerp(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


def flat_distance_to_segment(p, a, b):
    dx, dz = b[0] - a[0], b[2] - a[2]
    length2 = dx * dx + dz * dz
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[2] - a[2]) * dz) / length2))
    return math.hypot(p[0] - a[0] - t * dx, p[2] - a[2] - t * dz)


def samples_along(a, b, step=SAMPLE_STEP):
    n = max(1, int(math.ceil(flat_length(a, b) / step)))
    return [lerp(a, b, k / n) for k in range(n + 1)]


def legs_of(level):
    """The segments the plane flies: start to the first point, the legs, and the overrun."""
    path = [level.start] + level.points
    legs = list(zip(path, path[1:]))
    last = level.points[-1]
    legs.append((last, ahead(last, heading_of(level.points[-2], last), OVERRUN)))
    return legs


def rounded(p):
    return [round(c, 1) for c in p]


def yaw(heading):
    return [0, round(heading, 1), 0]


# ---- routes -------------------------------------------------------------------------------

def route_problems(ground, start, points, style=None):
    """Everything wrong with a route; empty when it may be flown."""
    problems = []
    if not 4 <= len(points) - 1 <= 7:
        problems.append("%d legs" % (len(points) - 1))
    if abs(flat_length(start, points[0]) - FIRST_LEG) > 1:
        problems.append("first point not %d m ahead" % FIRST_LEG)
    path = [start] + points
    for a, b in zip(points, points[1:]):
        if not LEG[0] - 0.5 <= flat_length(a, b) <= LEG[1] + 0.5:
            problems.append("leg of %.0f m" % flat_length(a, b))
    for a, b, c in zip(path, path[1:], path[2:]):
        if abs(turn_between(heading_of(a, b), heading_of(b, c))) > MAX_TURN + 0.05:
            problems.append("turn over %d degrees" % MAX_TURN)
    for p in points:
        if max(abs(p[0]), abs(p[2])) > BOUND:
            problems.append("point outside the play area")
        if not ALTITUDE[0] <= p[1] <= ALTITUDE[1]:
            problems.append("altitude %.0f" % p[1])
    for a, b in zip(path, path[1:]):
        if any(q[1] - ground.height(q[0], q[2]) < CLEARANCE for q in samples_along(a, b)):
            problems.append("less than %d m above the ground" % CLEARANCE)
            break
    if style:
        turns = [turn_between(heading_of(a, b), heading_of(b, c)) for a, b, c in zip(path, path[1:], path[2:])]
        if not (any(t > 5 for t in turns) and any(t < -5 for t in turns)):
            problems.append("turns only one way")
        heights = [p[1] for p in points]
        if max(heights) - min(heights) < style.relief:
            problems.append("too flat")
        lengths = [flat_length(a, b) for a, b in zip(points, points[1:])]
        if max(lengths) - min(lengths) < style.spread:
            problems.append("legs all alike")
        if sum(ground.height(p[0], p[2]) for p in points) / len(points) < style.ground:
            problems.append("not over the hills")
    return problems


def point_altitude(ground, rng, style, a, b):
    """An altitude for point b reached from a: in the band, or riding the hills."""
    if not style.hug:
        return rng.uniform(*style.alt)
    beyond = ahead(b, heading_of(a, b), 150)
    highest = max(ground.height(q[0], q[2]) for q in samples_along(a, b) + samples_along(b, beyond))
    return min(style.alt[1], max(style.alt[0], highest + CLEARANCE + rng.uniform(5, 45)))


def draw_route(ground, seed, style):
    rng = random.Random(seed)
    for _ in range(50000):
        x, z = rng.uniform(*style.xs), rng.uniform(*style.zs)
        heading = rng.uniform(-180, 180)
        start = (x, ground.height(x, z) + START_HEIGHT, z)
        flat = [ahead(start, heading, FIRST_LEG)]
        h = heading
        for _ in range(rng.randint(*style.legs)):
            h += rng.choice((-1, 1)) * rng.uniform(*style.turn)
            flat.append(ahead(flat[-1], h, rng.uniform(*style.length)))
        if max(max(abs(p[0]), abs(p[2])) for p in flat) > BOUND:
            continue  # the common miss, cheap to see
        points = []
        for a, b in zip([start] + flat, flat):
            points.append((b[0], round(point_altitude(ground, rng, style, a, b), 1), b[2]))
        if not route_problems(ground, start, points, style):
            return start, heading, points
    raise SystemExit("no route fits the style %s (seed %d)" % (style, seed))


def make_level(ground, path, seed, style, names=None):
    start, heading, points = draw_route(ground, seed, style)
    names = names or ["Point%d" % (k + 1) for k in range(len(points))]
    return Level(path, start, heading, points, names)


# ---- scene pieces -------------------------------------------------------------------------

def templates():
    trigger_box = lambda size: {"type": "BoxCollider", "isTrigger": True, "size": size}
    return {
        "Level": {"name": "Level", "tag": "Level", "active": False, "children": [
            {"name": "Route", "tag": "Route"},
            {"name": "Gates", "tag": "Checkpoint"}]},
        "Gate": {"name": "Gate", "tag": "Checkpoint",
                 "components": [trigger_box([100, 100, 8]), {"type": "CheckPointController"},
                                {"type": "MeshRenderer", "mesh": "gate_ring"}],
                 "children": [{"name": "Sound", "tag": "Checkpoint", "active": False,
                               "components": [{"type": "AudioSource", "clip": "checkpoint"}]}]},
        "GoalMark": {"name": "Goal", "tag": "Finish",
                     "components": [trigger_box([160, 160, 12]), {"type": "MeshRenderer", "mesh": "goal_arch"}]},
        "Balloon": {"name": "Balloon", "tag": "Balloon",
                    "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 12},
                                   {"type": "BaloonPickup"}, {"type": "MeshRenderer", "mesh": "balloon"}]},
        "Coin": {"name": "Coin", "tag": "Coin",
                 "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 10},
                                {"type": "MeshRenderer", "mesh": "coin"}]},
        "Building": {"name": "Building",
                     "components": [{"type": "BoxCollider", "size": [60, 120, 60]},
                                    {"type": "CrashCause", "reason": "Crashed into a tower"},
                                    {"type": "MeshRenderer", "mesh": "tower"}]},
        "Effect": {"name": "Effect", "tag": "Effect", "active": False,
                   "components": [{"type": "Effect", "lifetime": 2}, {"type": "ParticleSystem", "style": "explosion"}]},
        "Plane": {"name": "Plane", "tag": "Player", "active": False,
                  "components": [
                      {"type": "RigidBody", "mass": 1, "drag": 0.1, "angularDrag": 0.05, "useGravity": True,
                       "inertia": [15.0, 18.0, 12.0], "velocity": [0, 0, 70]},
                      {"type": "BoxCollider", "isTrigger": True, "size": [10, 3, 8]},
                      {"type": "AeroplaneController", "Throttle": 0.7},
                      {"type": "AeroplaneUserControl4Axis"},
                      {"type": "PlaneExplosionController", "GameFailPanel": "Canvas/FailPanel",
                       "GameCompletePanel": "Canvas/CompletePanel",
                       "WinningParticals": ["Effects/Win1", "Effects/Win2"],
                       "Can": "Canvas/SettingsButton", "Slide": "Canvas/Slide",
                       "FailReason": "Canvas/FailPanel/Title"},
                      # The sea is ground outside the water zones; past the terrain's edge the
                      # "Turn back" warning counts 10 s down to a fail.
                      {"type": "FlightBounds", "sea": "Water", "worldMin": [ORIGIN, ORIGIN],
                       "worldMax": [FAR_EDGE, FAR_EDGE], "warning": "Canvas/TurnBack",
                       "warningCount": "Canvas/TurnBack/Count", "turnBackSeconds": 10},
                      {"type": "WrongSideDetected", "WrongwayText": "Canvas/WrongWay"},
                      {"type": "AudioSource", "clip": "engine", "loop": True, "volume": 0.8},
                      # The model of the plane the player chose ("Player"); the mode keeps its flight model.
                      {"type": "MeshRenderer", "mesh": "plane_0"}, {"type": "PlaneLivery"}, {"type": "PropellerSpin"}],
                  "children": [
                      # Lifetime 0: the wreck keeps burning after the crash.
                      {"name": "Explosion1", "template": "Effect", "components": [{"type": "Effect", "lifetime": 0}]},
                      {"name": "Explosion2", "template": "Effect",
                       "components": [{"type": "Effect", "lifetime": 0}, {"type": "ParticleSystem", "style": "smoke"}]},
                      {"name": "WheelFront", "tag": "Wheel", "position": [0, -1.5, 3],
                       "components": [{"type": "WheelCollider"}]},
                      {"name": "WheelLeft", "tag": "Wheel", "position": [-2, -1.5, -1],
                       "components": [{"type": "WheelCollider"}]},
                      {"name": "WheelRight", "tag": "Wheel", "position": [2, -1.5, -1],
                       "components": [{"type": "WheelCollider"}]}]},
    }


def plane(name, at, heading, tuning, extra=(), mesh="plane_0"):
    body = dict(tuning.get("RigidBody", {}), type="RigidBody")
    aero = dict(tuning.get("AeroplaneController", {}), type="AeroplaneController")
    return {"name": name, "template": "Plane", "position": rounded(at), "rotation": yaw(heading),
            "components": [body, aero, {"type": "MeshRenderer", "mesh": mesh},
                           {"type": "PlaneExplosionController", "explosionParticles": name + "/Explosion1",
                            "explosionParticles1": name + "/Explosion2"}] + list(extra),
            "children": [{"name": name + "_target", "tag": "Player", "position": [0, 2, 0]}]}


def ui(name, anchor, position, size, components=(), children=(), active=True):
    rect = {"type": "UiRect", "anchorMin": anchor[0], "anchorMax": anchor[1],
            "anchoredPosition": position, "sizeDelta": size}
    node = {"name": name, "tag": "UI", "components": [rect] + list(components)}
    if children:
        node["children"] = list(children)
    if not active:
        node["active"] = False
    return node


def at(corner):
    return [corner, corner]


def label(text, size, align="MiddleCenter", color=(1, 1, 1, 1), outline=0):
    c = {"type": "Text", "text": text, "fontSize": size, "alignment": align, "color": list(color)}
    if outline:
        c["outline"] = outline  # flight labels over the open sky: an edge that reads on any sky
    return c


def image(color, sprite=""):
    c = {"type": "Image", "color": list(color)}
    if sprite:
        c["sprite"] = sprite
    return c


def click(target, call):
    return {"type": "Button", "onClick": [{"target": target, "call": call}]}


def clicks(*calls):
    return {"type": "Button", "onClick": [{"target": t, "call": c} for t, c in calls]}


# What each steering button does to the nose, drawn on it: "UP" pushes the nose down (a full
# pitch command aims the nose below the horizon), "Down" pulls it up.
STEERING_ICONS = {"UP": "nose_down", "Down": "nose_up", "Left": "arrow_left", "Right": "arrow_right"}


def steering_button(name, corner, center):
    """A 120-pixel steering button hugging a bottom corner, held down to steer."""
    def bind(edge):
        return [{"target": "Controls", "call": "buttonscontroller.%s_pointer%s" % (name, edge)}]
    return ui(name, at(corner), center, [120, 120],
              [{"type": "Button", "onPointerDown": bind("Down"), "onPointerUp": bind("Up")},
               image((1, 1, 1, 0.6), STEERING_ICONS[name])])


def panel_button(name, position, text, binding=None, width=190):
    components = [binding or {"type": "Button"}, image((0.2, 0.5, 0.9, 1), "button"), label(text, 34)]
    return ui(name, at([0.5, 0.5]), position, [width, 100], components)


# The result and pause panels stand at the right of the screen: the medium rectangle that
# opens with them takes the bottom left (600 x 500), and on a 16:9 screen 1280 units wide
# the panel starts right of it. Nothing of theirs reaches the top banner's strip either.
RESULT_PANEL_SIZE = [640, 450]
RESULT_PANEL_AT = [-RESULT_PANEL_SIZE[0] // 2 - 16, -20]


# The pause panel opens while the objective may still be typing at the top: it stands lower
# and shorter, its top below the objective's bottom edge at every screen shape (the canvas
# matches the screen's height, so the gap holds however wide the screen is).
PAUSE_PANEL_SIZE = [640, 420]
PAUSE_PANEL_AT = [RESULT_PANEL_AT[0], -95]


def result_panel(name, components, children, at_=RESULT_PANEL_AT, size=RESULT_PANEL_SIZE):
    return ui(name, at([1, 0.5]), at_, size, components, children, active=False)


# The complete panel is taller than the others: the stars, the time and best, and the coins
# counted into the balance stand between its title and its buttons.
COMPLETE_PANEL_SIZE = [RESULT_PANEL_SIZE[0], 520]


def complete_panel_children():
    """The win screen: "Level complete", three stars lit for how the level was flown, the
    time and the best so far, the coins the win paid running into the balance, then the
    rewarded coins and Next, Replay and Home. `WinRewards` (the Results object) fills it."""
    star = lambda k: ui("Star%d" % (k + 1), at([0.5, 0.5]), [(k - 1) * 100, 148], [84, 84],
                        [dict(image((0.12, 0.13, 0.18, 0.75), "star"), raycastTarget=False)])
    return [ui("Title", at([0.5, 1]), [0, -44], [600, 70], [label("Level complete", 52)]),
            ui("Stars", at([0.5, 0.5]), [0, 0], [0, 0], [], [star(k) for k in range(3)]),
            ui("NewBest", at([0.5, 0.5]), [226, 150], [170, 50], [label("New best!", 32, color=(1, 0.85, 0.25, 1))],
               active=False),
            ui("Time", at([0.5, 0.5]), [-150, 92], [280, 50], [label("Time 0:00.0", 32)]),
            ui("Best", at([0.5, 0.5]), [150, 92], [280, 50], [label("Best 0:00.0", 32, color=(1, 0.9, 0.6, 1))]),
            ui("Earned", at([0.5, 0.5]), [-110, 38], [200, 56], [label("+0", 40, "MiddleRight", color=(1, 0.85, 0.25, 1))]),
            ui("CoinIcon", at([0.5, 0.5]), [20, 38], [48, 48], [dict(image((1, 0.8, 0.2, 1), "coin"), raycastTarget=False)]),
            ui("Balance", at([0.5, 0.5]), [150, 38], [200, 56], [label("0", 40, "MiddleLeft")]),
            panel_button("CoinsButton", [0, -45], "+500 coins",
                         click("GameManager", "GameManager.Rewarded_Coins"), width=280),
            panel_button("NextButton", [-205, -150], "Next", click("GameManager", "GameManager.NextBtn")),
            panel_button("ReplayButton", [0, -150], "Replay",
                         clicks(("GameManager", "GameManager.ReStartBtn_GamePlay"),
                                ("Canvas/CompletePanel", "PanelSwitch.Close"),
                                ("Canvas/LoadingPanel", "PanelToggle.Show"),
                                ("Loader", "ZebAsync_Loading.loadButton"))),
            panel_button("HomeButton", [205, -150], "Home", click("GameManager", "GameManager.HomeBtn")),
            idle_ad("Canvas/CompletePanel")[1]]


def results():
    """The win's rewards, worked out when the complete panel opens; the celebration of a new
    best flies in front of the camera."""
    panel = "Canvas/CompletePanel/"
    return {"name": "Results", "tag": "GameController",
            "components": [{"type": "WinRewards", "panel": "Canvas/CompletePanel",
                            "stars": [panel + "Stars/Star%d" % k for k in (1, 2, 3)],
                            "timeText": panel + "Time", "bestText": panel + "Best",
                            "earnedText": panel + "Earned", "balanceText": panel + "Balance",
                            "newBest": panel + "NewBest", "celebration": "CameraRig/BestCelebration",
                            "tick": "Results"},
                           {"type": "AudioSource", "clip": "coin", "playOnAwake": False, "volume": 0.7}]}


def best_celebration():
    return {"name": "BestCelebration", "position": [0, 2, 40], "active": False,
            "components": [{"type": "ParticleSystem", "style": "celebration", "size": 0.6, "count": 96, "duration": 3},
                           {"type": "AudioSource", "clip": "best", "volume": 0.9}]}


def cover(*paths):
    """One panel at a time: what this panel hides while it is open."""
    return {"type": "PanelCover", "covers": list(paths)}


def scheme_mark():
    return ui("Mark", at([1, 1]), [-18, -18], [44, 44], [image((0.3, 1, 0.4, 1), "check")], active=False)


# What flies the plane: the steering buttons, the throttle, the fire and water buttons. A
# pause or result panel puts them away (nothing flies then), so none shows through the
# panel or beside it; closing the pause panel brings back those it put away.
FLIGHT_CONTROLS = ["Canvas/UP", "Canvas/Down", "Canvas/Left", "Canvas/Right", "Canvas/Slide",
                   "Canvas/FireButton", "Canvas/WaterButton"]

# The outcome panels take away what could open a panel over them, and the flight's controls.
OUTCOME_COVERS = cover("Canvas/PauseButton", "Canvas/SettingsButton", "Canvas/PausePanel", "Canvas/ControlPanel",
                       *FLIGHT_CONTROLS)


def idle_ad(panel):
    """What a result panel carries for ads: the banner at the top, the medium rectangle while
    it is open, and the idle-touch interstitial with its warning (a player looking at a
    result panel touches nothing only when idle; no flight is ever cut into)."""
    warning = panel + "/IdleWarning"
    components = [{"type": "ShowBanner"}, {"type": "ShowMediumBanner"},
                  {"type": "TouchDetector", "Showing_ad": warning, "fill": warning + "/Fill",
                   "text": warning + "/Text"}]
    # Inside the panel's bottom strip, under its buttons: it covers no button of the panel
    # nor the steering buttons beside it.
    child = ui("IdleWarning", at([0.5, 0]), [0, 30], [420, 48], [image((0, 0, 0, 0.6), "panel")],
               [ui("Fill", [[0, 0], [1, 1]], [0, 0], [0, 0],
                   [{"type": "Image", "fillAmount": 0, "color": [1, 0.8, 0.2, 0.8]}]),
                ui("Text", [[0, 0], [1, 1]], [0, 0], [0, 0], [label("SHOWING AD IN 5", 30)], active=False)],
               active=False)
    return components, child


MAP_ICONS = 10  # more than any mode-2 level's gates and finish


def mini_map(map_gates, map_finishes):
    """Mode 2's map, framed on the level: its gates (rings), its finish (a star) and the plane's
    heading (the marker turns), drawn over the icons."""
    icons = [ui("Mark%d" % i, at([0.5, 0.5]), [0, 0], [16, 16], [image((1, 1, 1, 0.95), "ring")], active=False)
             for i in range(MAP_ICONS)]
    return ui("MiniMap", at([0, 1]), [130, -340], [200, 200],
              [image((0, 0, 0, 0.4), "map"),
               {"type": "MiniMap", "target": "Player1", "marker": "Canvas/MiniMap/Marker",
                "worldMin": [ORIGIN, ORIGIN], "worldMax": [-ORIGIN, -ORIGIN], "gates": map_gates,
                "finishes": map_finishes, "icons": ["Canvas/MiniMap/Mark%d" % i for i in range(MAP_ICONS)],
                "fitToMarks": True}],
              icons + [ui("Marker", at([0.5, 0.5]), [0, 0], [22, 22], [image((1, 0.85, 0.1, 1), "plane_marker")])],
              active=False)


def canvas(water_zones, map_gates=(), map_finishes=()):
    stretch = [[0, 0], [1, 1]]
    back_key = {"type": "BackKey", "buttons": ["Canvas/PauseButton"], "pauseOnFocusLoss": True,
                "blockers": ["Canvas/PausePanel", "Canvas/FailPanel", "Canvas/CompletePanel",
                             "Canvas/ControlPanel", "Canvas/LoadingPanel"]}
    return {"name": "Canvas", "tag": "UI", "components": [{"type": "Canvas", "matchWidthOrHeight": 1}, back_key],
            "children": [
                steering_button("UP", [1, 0], [-120, 280]),
                steering_button("Down", [1, 0], [-120, 100]),
                steering_button("Left", [0, 0], [100, 160]),
                steering_button("Right", [0, 0], [260, 160]),
                ui("FireButton", at([1, 0]), [-300, 190], [140, 140],
                   [{"type": "Button",
                     "onPointerDown": [{"target": "Player1", "call": "PlaneGun.StartFiring"}],
                     "onPointerUp": [{"target": "Player1", "call": "PlaneGun.StopFiring"}]},
                    image((1, 0.3, 0.2, 0.8), "fire")], active=False),
                ui("WaterButton", at([1, 0]), [-300, 370], [140, 140],
                   [{"type": "Button", "onClick": [{"target": z, "call": "WaterTrigger.WaterOn"} for z in water_zones]},
                    image((0.2, 0.6, 1, 0.9), "water")], active=False),
                ui("SettingsButton", at([1, 1]), [-60, -60], [80, 80],
                   [click("Director", "DidaHandler.Settingbutton"), image((1, 1, 1, 0.8), "gear")]),
                ui("LevelText", at([0, 1]), [160, -40], [280, 60], [label("Level  1", 36, "MiddleLeft", outline=2)]),
                # The top centre belongs to the banner ad: the coins sit under the pause and
                # settings buttons, the throttle at the bottom centre between the arrows.
                ui("CoinText", at([1, 1]), [-190, -140], [180, 50], [label("0", 36, "MiddleRight", outline=2)]),
                ui("CoinIcon", at([1, 1]), [-70, -140], [44, 44], [image((1, 0.8, 0.2, 1), "coin")]),
                ui("Slide", at([0.5, 0]), [0, 64], [420, 64],
                   [{"type": "Slider", "minValue": 0, "maxValue": 1, "value": 1}, image((1, 1, 1, 0.5), "bar")]),
                ui("Objective", at([0.5, 1]), [0, -172], [880, 100], [image((0, 0, 0, 0.55), "banner")],
                   [ui("Text", stretch, [0, 0], [0, 0],
                       [label("", 34), {"type": "TypingStyle", "typingDelay": 0.1, "startdelay": 1}])],
                   active=False),
                # Right of the plane and below the objective: the digits cover neither.
                ui("CountdownText", at([0.5, 0.5]), [330, 20], [220, 180], [label("", 140, outline=3)]),
                ui("WrongWay", at([0.5, 0.5]), [0, 90], [500, 80], [label("WRONG WAY", 56, color=(1, 0.2, 0.1, 1), outline=2)],
                   active=False),
                ui("TurnBack", at([0.5, 0.5]), [0, 90], [560, 96], [image((0, 0, 0, 0.55), "banner")],
                   [ui("Title", at([0.5, 0.5]), [-60, 0], [380, 90], [label("Turn back", 56, color=(1, 0.25, 0.15, 1), outline=2)]),
                    ui("Count", at([0.5, 0.5]), [190, 0], [120, 90], [label("10", 64, outline=2)])],
                   active=False),
                mini_map(list(map_gates), list(map_finishes)),
                progress_hud(),
                ui("ControlPanel", at([0.5, 0.5]), [0, 0], [640, 360],
                   [image((0, 0, 0, 0.75), "panel"),
                    {"type": "TiltStatus", "notice": "Canvas/ControlPanel/TiltUnavailable",
                     "tiltButton": "Canvas/ControlPanel/TiltButton"},
                    {"type": "SteerWithPanel", "buttonsMark": "Canvas/ControlPanel/ButtonsButton/Mark",
                     "tiltMark": "Canvas/ControlPanel/TiltButton/Mark"},
                    cover("Canvas/PauseButton")],
                   [ui("Title", at([0.5, 1]), [0, -50], [600, 60], [label("Steer with", 40)]),
                    dict(panel_button("ButtonsButton", [-150, -30], "Buttons",
                                      click("Director", "DidaHandler.ControlsButton")), children=[scheme_mark()]),
                    dict(panel_button("TiltButton", [150, -30], "Tilt", click("Director", "DidaHandler.ControlsTilt")),
                         children=[scheme_mark()]),
                    ui("CloseButton", at([1, 1]), [-50, -50], [80, 80],
                       [click("Canvas/ControlPanel", "SteerWithPanel.Close"), image((1, 1, 1, 0.85), "close")]),
                    ui("TiltUnavailable", at([0.5, 0]), [0, 50], [620, 50],
                       [label("Tilt is unavailable on this device", 28)], active=False)],
                   active=False),
                result_panel("FailPanel", [image((0.3, 0, 0, 0.85), "panel"), OUTCOME_COVERS, {"type": "PanelSwitch"}] + idle_ad("Canvas/FailPanel")[0],
                             [ui("Title", at([0.5, 1]), [0, -70], [620, 80], [label("Crashed!", 50)]),
                              panel_button("RestartButton", [-140, -100], "Restart",
                                           clicks(("GameManager", "GameManager.ReStartBtn"),
                                                  ("Canvas/FailPanel", "PanelSwitch.Close"),
                                                  ("Canvas/LoadingPanel", "PanelToggle.Show"),
                                                  ("Loader", "ZebAsync_Loading.loadButton"))),
                              panel_button("HomeButton", [140, -100], "Home",
                                           click("GameManager", "GameManager.HomeBtn")),
                              idle_ad("Canvas/FailPanel")[1]]),
                result_panel("CompletePanel", [image((0, 0.3, 0, 0.85), "panel"),
                                               # its own balance stands in for the flight's coin counter
                                               cover(*OUTCOME_COVERS["covers"], "Canvas/CoinText", "Canvas/CoinIcon"), {"type": "PanelSwitch"}]
                             + idle_ad("Canvas/CompletePanel")[0], complete_panel_children(),
                             size=COMPLETE_PANEL_SIZE),
                ui("PauseButton", at([1, 1]), [-160, -60], [80, 80],
                   [clicks(("GameManager", "GameManager.GamePause"), ("Canvas/PausePanel", "PanelSwitch.Open")),
                    image((1, 1, 1, 0.8), "pause")]),
                result_panel("PausePanel",
                             [image((0, 0, 0, 0.8), "panel"), {"type": "PanelSwitch"}, {"type": "ShowMediumBanner"},
                              {"type": "TiltStatus", "tiltButton": "Canvas/PausePanel/RecentreButton"},
                              cover("Canvas/SettingsButton", *FLIGHT_CONTROLS)],
                             [ui("Title", at([0.5, 1]), [0, -70], [600, 80], [label("Paused", 60)]),
                              panel_button("RecentreButton", [0, 20], "Re-centre",
                                           click("Canvas/PausePanel", "TiltStatus.Recentre")),
                              panel_button("ResumeButton", [-205, -100], "Resume",
                                           clicks(("GameManager", "GameManager.ReSumeBtn"),
                                                  ("Canvas/PausePanel", "PanelSwitch.Close"))),
                              panel_button("RestartButton", [0, -100], "Restart",
                                           clicks(("GameManager", "GameManager.ReStartBtn"),
                                                  ("Canvas/PausePanel", "PanelSwitch.Close"),
                                                  ("Canvas/LoadingPanel", "PanelToggle.Show"),
                                                  ("Loader", "ZebAsync_Loading.loadButton"))),
                              panel_button("HomeButton", [205, -100], "Home",
                                           clicks(("GameManager", "GameManager.HomeBtn"),
                                                  ("Canvas/PausePanel", "PanelSwitch.Close")))],
                             PAUSE_PANEL_AT, PAUSE_PANEL_SIZE),
                # The loader's panel as in the menu: the logo over a bar that fills with its percentage.
                # Restart shows it as Next and Home do, so nothing under it is tapped during the load.
                ui("LoadingPanel", [[0, 0], [1, 1]], [0, 0], [0, 0], [image((0.05, 0.1, 0.2, 1)), {"type": "PanelToggle"}],
                   [ui("Logo", at([0.5, 0.62]), [0, 0], [760, 190], [dict(image((1, 1, 1, 1), "logo"), raycastTarget=False)]),
                    ui("Track", at([0.5, 0.2]), [0, 0], [812, 42], [image((1, 1, 1, 0.18), "bar")]),
                    ui("Bar", at([0.5, 0.2]), [0, 0], [800, 30],
                       [{"type": "Image", "fillAmount": 0, "color": [1, 0.8, 0.2, 1], "sprite": "bar"}]),
                    ui("Percent", at([0.5, 0.2]), [0, 130], [500, 170], [label("<size=150>0%</size>", 40)])],
                   active=False),
            ]}


PROGRESS_BLOCKERS = ["Canvas/PausePanel", "Canvas/FailPanel", "Canvas/CompletePanel", "Canvas/ControlPanel",
                     "Canvas/LoadingPanel"]


def progress_hud():
    """The goal's counters under the level's number, the pointer to the next objective (moved
    by `MissionProgress` over the mark or to the screen's edge) and the zone notice."""
    gold = (1, 0.85, 0.2, 1)
    return ui("Progress", [[0, 0], [1, 1]], [0, 0], [0, 0], [], [
        # A passed gate lights the screen for a moment: the ring itself is around the camera then.
        ui("Flash", [[0, 0], [1, 1]], [0, 0], [0, 0], [dict(image((1, 0.9, 0.45, 0.28), "glow"), raycastTarget=False)],
           active=False),
        ui("Counter1", at([0, 1]), [160, -92], [280, 44], [label("", 32, "MiddleLeft", outline=2)], active=False),
        ui("Counter2", at([0, 1]), [160, -136], [280, 44], [label("", 32, "MiddleLeft", outline=2)], active=False),
        ui("Pointer", at([0, 0]), [640, 360], [100, 100], [], [
            ui("Arrow", at([0.5, 0.5]), [0, 8], [64, 64], [dict(image(gold, "pointer"), raycastTarget=False)]),
            ui("Distance", at([0.5, 0.5]), [0, -44], [180, 36], [label("", 26, outline=2)])], active=False),
        ui("Notice", at([0.5, 0.5]), [0, -130], [900, 56], [label("", 34, color=(0.75, 0.95, 1, 1), outline=2)],
           active=False),
    ])


def progress():
    return {"name": "Progress", "tag": "GameController", "components": [{
        "type": "MissionProgress", "group": "Canvas/Progress",
        "counters": ["Canvas/Progress/Counter1", "Canvas/Progress/Counter2"],
        "pointer": "Canvas/Progress/Pointer", "arrow": "Canvas/Progress/Pointer/Arrow",
        "distance": "Canvas/Progress/Pointer/Distance", "notice": "Canvas/Progress/Notice",
        "flash": "Canvas/Progress/Flash",
        "blockers": PROGRESS_BLOCKERS, "keepClear": ["Canvas/Objective"],
        "wrongWaySign": "Canvas/WrongWay", "waterButton": "Canvas/WaterButton",
        "bursts": ["Feedback/Burst%d" % k for k in (1, 2, 3)],
        "sparkles": ["Feedback/Sparkle%d" % k for k in (1, 2, 3, 4)]}]}


def feedback_effects():
    """What bursts where a balloon pops and sparkles where a coin is picked, taken in turn."""
    def effect(name, style, lifetime, count, size):
        return {"name": name, "template": "Effect",
                "components": [{"type": "Effect", "lifetime": lifetime},
                               {"type": "ParticleSystem", "style": style, "size": size, "count": count,
                                "duration": lifetime}]}
    return {"name": "Feedback", "tag": "Effect",
            "children": [effect("Burst%d" % k, "burst", 1.2, 40, 1.5) for k in (1, 2, 3)] +
                        [effect("Sparkle%d" % k, "sparkle", 0.9, 24, 1.0) for k in (1, 2, 3, 4)]}


def director(mode1, mode2, mode3, mode4):
    steering = ["Canvas/UP", "Canvas/Down", "Canvas/Left", "Canvas/Right"]

    def records(levels, objectives, extra):
        out = []
        for k, (level, text) in enumerate(zip(levels, objectives)):
            r = {"name": "Level %d" % (k + 1), "LevelObjective": text, "Level": level.path,
                 "Startpoint": level.path + "/Start"}
            r.update(extra(k, level))
            out.append(r)
        return out

    mode2_records = records(mode2, MODE2_OBJECTIVES, lambda k, l: {
        "FinishPoint": l.path + "/Finish2", "cutScene": l.path + "/Closing"})
    mode3_records = records(mode3, MODE3_OBJECTIVES, lambda k, l: dict(
        {"FinishPoint": l.path + "/" + mode3_goal(k), "cutScene": l.path + "/MidScene",
         "NewPosition": l.path + "/NewPosition"},
        **({"Finish_cutScene": l.path + "/Closing"} if mode3_goal(k) == "Finish2" else {})))
    mode4_records = records(mode4, MODE4_OBJECTIVES, lambda k, l: {
        "FinishPoint": l.path + ("/Beacon" if k == MODE4_BEACON else "/Finish")})
    all_objectives = [{"Levelobj": l.path, "MissionStatement": t} for l, t in zip(mode1, MODE1_OBJECTIVES)]
    all_objectives[8]["All"] = [{"type": "Kill", "AsociatedObjects": [
        {"AObject": "Mode1/L8/Targets/Target%d" % k} for k in (1, 2, 3)]}]
    return {"name": "Director", "tag": "GameController", "components": [{
        "type": "DidaHandler",
        "Mode1": "Mode1", "Mode2": "Mode2", "Mode3": "Mode3", "Mode4": "Mode4",
        "AllObjectives": all_objectives,
        "otherskybox": SKIES,
        "Playerlist": ["Player1", "Player2", "Player3"],
        "Player1": "Player1", "Player1_target": "Player1/Player1_target",
        "Player2": "Player2", "Player2_target": "Player2/Player2_target",
        "Player3": "Player3", "Player3_target": "Player3/Player3_target",
        "_slider": "Canvas/Slide",
        "PlayerSpawnPiont": ["Spawns/S%d" % k for k in range(16)],
        "PlaneLevel4": "Mode1/L3/PlaneLevel4",
        "ControlCanvas": steering + ["Canvas/SettingsButton"],
        "LevelText": "Canvas/LevelText",
        "Camera": "CameraRig",
        "ControlPanel": "Canvas/ControlPanel",
        "ButtonsControl": steering,
        "TypingText_Parent": "Canvas/Objective",
        "TypingText": "Canvas/Objective/Text",
        "objectives": MODE1_OBJECTIVES,
        "earntextmissionsuccess": "Canvas/CoinText",
        "firebutton": "Canvas/FireButton",
        "mode2levels": mode2_records,
        "mode3levels": mode3_records,
        "mode4levels": mode4_records,
        "MiniMap": "Canvas/MiniMap",
        "_autocam": "CameraRig",
    }]}


def mode3_goal(k):
    return "Finish2" if k in (1, 3) else "Finish"


# ---- level features -----------------------------------------------------------------------

def route_node(level):
    return {"name": "Route", "children": [{"name": n, "tag": "Route", "position": rounded(p)}
                                          for n, p in zip(level.names, level.points)]}


def incoming_heading(level, k):
    before = level.start if k == 0 else level.points[k - 1]
    return heading_of(before, level.points[k])


def gates(level, skip=()):
    """A gate at every route point but the last and those in `skip`, facing the plane's way in."""
    out = []
    for k, p in enumerate(level.points[:-1]):
        if k in skip:
            continue
        name = "Gate%d" % (len(out) + 1)
        out.append({"name": name, "template": "Gate", "position": rounded(p),
                    "rotation": yaw(incoming_heading(level, k)),
                    "components": [{"type": "CheckPointController",
                                    "SoundControll": "%s/Gates/%s/Sound" % (level.path, name)}]})
    return {"name": "Gates", "children": out}


def goal(level, name, tag):
    return {"name": name, "template": "GoalMark", "tag": tag, "position": rounded(level.points[-1]),
            "rotation": yaw(incoming_heading(level, len(level.points) - 1))}


def on_leg(level, k, t):
    """The point a fraction t along leg k (from route point k-1 to k) and the leg's heading."""
    a, b = level.points[k - 1], level.points[k]
    return lerp(a, b, t), heading_of(a, b)


def straightest_legs(level, count, first=1):
    """The legs entered with the smallest turns: the plane has settled on them soonest."""
    path = [level.start] + level.points
    turn = lambda k: abs(turn_between(heading_of(path[k - 1], path[k]), heading_of(path[k], path[k + 1])))
    return sorted(sorted(range(first, len(level.points)), key=turn)[:count])


def balloons(rng, level, count):
    out = []
    for n, k in enumerate(straightest_legs(level, count)):
        p, _ = on_leg(level, k, rng.uniform(0.7, 0.85))
        out.append({"name": "Balloon%d" % (n + 1), "template": "Balloon", "position": rounded(p)})
    return {"name": "Balloons", "tag": "Balloon", "children": out}


def coins(rng, level, count, per_leg=5):
    out = []
    for k in straightest_legs(level, count, first=2):
        first = rng.uniform(0.5, 0.6)
        for n in range(per_leg):
            p, _ = on_leg(level, k, first + 0.06 * n)
            out.append({"name": "Coin%d" % (len(out) + 1), "template": "Coin", "position": rounded(p)})
    return {"name": "Coins", "tag": "Coin", "children": out}


def buildings(ground, rng, level, count=1, near=False, keep_clear=()):
    """Towers standing on the ground at least OBSTACLE_GAP from every leg; `near` ones just
    outside that gap. The first is the crash test's: the nearest to the start, within a short
    flight of it, on a straight course from the start that misses the goal and `keep_clear`."""
    legs = legs_of(level)
    keep_clear = [level.points[-1]] + list(keep_clear)
    reach = (OBSTACLE_GAP + 5, OBSTACLE_GAP + 40) if near else (OBSTACLE_GAP + 20, OBSTACLE_GAP + 400)
    out = []
    for n in range(count):
        for _ in range(200000):
            p = (rng.uniform(-BOUND + 50, BOUND - 50), 0.0, rng.uniform(-BOUND + 50, BOUND - 50))
            gap = min(flat_distance_to_segment(p, a, b) for a, b in legs)
            from_start = flat_length(level.start, p)
            apart = all(flat_length(p, q["position"]) > 150 for q in out)
            if n == 0:
                fits = from_start <= 1100 and all(
                    flat_distance_to_segment(m, level.start, p) > 200 for m in keep_clear)
            else:
                fits = from_start > flat_length(level.start, out[0]["position"]) + 50
            if reach[0] <= gap <= reach[1] and apart and fits:
                break
        else:
            raise SystemExit("no room for a building in " + level.path)
        y = ground.height(p[0], p[2]) + 60
        out.append({"name": "Building" if n == 0 else "Building%d" % (n + 1), "template": "Building",
                    "position": rounded((p[0], y, p[2])), "rotation": yaw(rng.uniform(0, 90))})
    return out


def effects(names, lifetime, style="explosion"):
    return [{"name": n, "template": "Effect",
             "components": [{"type": "Effect", "lifetime": lifetime}, {"type": "ParticleSystem", "style": style}]}
            for n in names]


def water_zone(level, k, name="Water"):
    p, h = on_leg(level, k, 0.5)
    path = "%s/%s" % (level.path, name)
    return {"name": name, "tag": "Water", "position": rounded(p), "rotation": yaw(h),
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [300, 300, 300]},
                           {"type": "WaterTrigger", "waterButton": "Canvas/WaterButton",
                            "waterParticals": [path + "/Splash1", path + "/Splash2"]}],
            "children": [dict(e, position=pos) for e, pos in
                         zip(effects(["Splash1", "Splash2"], 3, "splash"), ([-40, -60, 0], [40, -60, 0]))]}


def wrong_way_zone(level, k):
    p, h = on_leg(level, k, 0.5)
    return {"name": "WrongWay", "tag": "wrongway", "position": rounded(p), "rotation": yaw(h),
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [200, 200, 20]}]}


def side_offset(p, heading, right, up=0.0):
    h = math.radians(heading)
    return (p[0] + math.cos(h) * right, p[1] + up, p[2] - math.sin(h) * right)


def escort(level):
    """The pace plane of the countdown layout: it waits off the right wing and flies the
    route 60 m to the right once the countdown says GO."""
    points = []
    for k, p in enumerate(level.points):
        points.append({"name": "E%d" % (k + 1), "tag": "Escort",
                       "position": rounded(side_offset(p, incoming_heading(level, k), 60, 15))})
    start = side_offset(ahead(level.start, level.heading, 40), level.heading, 60, 15)
    return [
        {"name": "PlaneLevel4", "tag": "Escort", "position": rounded(start), "rotation": yaw(level.heading),
         "components": [{"type": "PathMover", "enabled": False, "path": level.path + "/EscortPath", "speed": 60},
                        {"type": "MeshRenderer", "mesh": "escort_plane"}]},
        {"name": "EscortPath", "tag": "Escort", "children": points},
    ]


def cut_scene(path, name, length, call, track_from, track_to, complete, look_at=None):
    """An inactive cut-scene that moves its camera prop (placed by the track when it plays)
    and calls `call` on itself at the end."""
    return {"name": name, "tag": "CutScene", "active": False,
            "components": [{"type": "CutScenePlayer", "length": length,
                            "tracks": [{"object": "%s/%s/Camera" % (path, name), "from": rounded(track_from),
                                        "to": rounded(track_to)}],
                            "onEnd": [{"target": "%s/%s" % (path, name), "call": call}]},
                           dict(complete, type="CompleteLevel")],
            "children": [{"name": "Camera", "tag": "CutScene",
                          "components": [{"type": "Camera", "depth": 1, "farClipPlane": 9000,
                                          "lookAt": look_at or complete["collider"]}]}]}


def drop_zone(level):
    mark = goal(level, "DropZone", "DropZone")
    p = level.points[-1]
    h = incoming_heading(level, len(level.points) - 1)
    decoration = [{"name": n, "tag": "DropZone", "active": False, "position": pos,
                   "components": [{"type": "MeshRenderer", "mesh": mesh}]}
                  for n, mesh, pos in (("Flare", "flare", [0, -20, 0]), ("Crate", "crate", [0, -40, 0]))]
    scene = cut_scene(level.path + "/DropZone", "DropCutScene", 2, "CompleteLevel.Level_Success",
                      side_offset(p, h, -120, 40), side_offset(p, h, 120, 10),
                      {"collider": level.path + "/DropZone"})
    mark["children"] = decoration + [scene]  # the drop reaction shows its last child
    return mark


def waypoint_chain(level):
    """The blimp's chain: beside the route's early legs, 150 m to the left and a little higher."""
    chain = []
    for k in range(1, 6):
        p = side_offset(level.points[k], incoming_heading(level, k), -150, 30)
        chain.append({"name": "W%d" % k, "tag": "Waypoint", "position": rounded(p),
                      "components": [{"type": "Waypoint"}]})
    blimp_at = side_offset(level.points[0], incoming_heading(level, 0), -150, 30)
    return ({"name": "Waypoints", "tag": "Waypoint", "children": chain},
            {"name": "Blimp", "tag": "Escort", "position": rounded(blimp_at),
             "components": [{"type": "WaypointRider", "movementSpeed": 12},
                            {"type": "MeshRenderer", "mesh": "blimp"}]})


def level_node(level, children):
    name = level.path.split("/")[-1]
    return {"name": name, "template": "Level", "children": [route_node(level)] + children}


def start_node(level):
    return {"name": "Start", "tag": "Spawn", "position": rounded(level.start), "rotation": yaw(level.heading)}


# ---- the modes ----------------------------------------------------------------------------

def mode1(ground):
    levels = [make_level(ground, "Mode1/L%d" % k, 100 + k, s,
                         ["Point1", "Point2", "Shoot1", "Point3", "Shoot2", "Point4", "Shoot3"] if k == 8 else None)
              for k, s in enumerate(MODE1_STYLES)]
    nodes, water = [], []
    for k, level in enumerate(levels):
        rng = random.Random(1000 + k)
        kids = [gates(level, skip=(2, 4) if k == 8 else ())]
        if k in (1, 11, 13, 15):
            kids.append(balloons(rng, level, 3 if k != 15 else 4))
        if k in (2, 11, 12, 14, 15):
            kids.append(coins(rng, level, 2 if k in (2, 15) else 1))
        if k == 3:
            kids += escort(level)
        if k in (4, 13):
            kids.append(wrong_way_zone(level, 3))
        if k in (6, 14):
            kids.append(water_zone(level, 2))
            water.append(level.path + "/Water")
        if k == 8:
            kids.append(targets(level))
        # Layout 9's signal beacon is a finish mark: in mode 1 only a win opens the next level,
        # and the timed completion records none (it lives in mode 4, see `mode4_goal`).
        if k == 10:
            kids.append(drop_zone(level))
        elif k != 8:
            kids.append(goal(level, "Finish", "Finish"))
        kids += buildings(ground, rng, level, count=2 if k in (12, 15) else 1, near=k in (12, 15))
        nodes.append(level_node(level, kids))
    spawns = {"name": "Spawns", "tag": "Spawn",
              "children": [{"name": "S%d" % k, "tag": "Spawn", "position": rounded(l.start), "rotation": yaw(l.heading)}
                           for k, l in enumerate(levels)]}
    return levels, {"name": "Mode1", "tag": "Level", "active": False, "children": nodes}, spawns, water


def targets(level):
    out = []
    for k, name in enumerate(level.names):
        if name.startswith("Shoot"):
            n = name[len("Shoot"):]
            out.append({"name": "Target" + n, "tag": "Target", "position": rounded(level.points[k]),
                        "rotation": yaw(incoming_heading(level, k)),
                        "components": [{"type": "BoxCollider", "isTrigger": True, "size": [30, 30, 30]},
                                       {"type": "TargetCount", "targetUpdate": 3,
                                        "Explosion": "%s/Targets/Target%s/Explosion" % (level.path, n)},
                                       {"type": "MeshRenderer", "mesh": "target_drone"}],
                        "children": effects(["Explosion"], 2)})
    return {"name": "Targets", "tag": "Target", "children": out}


def closing_track(level):
    p = level.points[-1]
    h = incoming_heading(level, len(level.points) - 1)
    return side_offset(ahead(p, h, -200), h, -80, 30), side_offset(ahead(p, h, 150), h, 60, -20)


def mode2(ground):
    levels = [make_level(ground, "Mode2/L%d" % k, 200 + k, s) for k, s in enumerate(MODE2_STYLES)]
    nodes = []
    for k, level in enumerate(levels):
        rng = random.Random(2000 + k)
        kids = [start_node(level), gates(level), goal(level, "Finish2", "Finish2"),
                cut_scene(level.path, "Closing", 3, "CompleteLevel.Level_Success", *closing_track(level),
                          {"collider": level.path + "/Finish2"})]
        if k in (1, 4):
            kids.append(coins(rng, level, 1))
        if k in (2, 5):
            kids.append(balloons(rng, level, 2))
        kids += buildings(ground, rng, level, near=k == 3)
        nodes.append(level_node(level, kids))
    guide = {"name": "Guide", "tag": "Effect",
             "components": [{"type": "LineRenderer", "positionCount": 2, "width": 2, "color": [1, 0.9, 0.2, 0.8]},
                            {"type": "LineRendererController", "player": "Player1", "lineRenderer": "Mode2/Guide"}]}
    return levels, {"name": "Mode2", "tag": "Level", "active": False, "children": [guide] + nodes}


def mode3(ground):
    levels = [make_level(ground, "Mode3/L%d" % k, 300 + k, s) for k, s in enumerate(MODE3_STYLES)]
    nodes = []
    for k, level in enumerate(levels):
        rng = random.Random(3000 + k)
        mid = len(level.points) // 2
        mark = {"name": "CutScene", "template": "GoalMark", "tag": "CutScene", "position": rounded(level.points[mid]),
                "rotation": yaw(incoming_heading(level, mid))}
        # After the cut-scene the plane goes on from 150 m down the next leg, facing along it.
        on, h = on_leg(level, mid + 1, 150.0 / flat_length(level.points[mid], level.points[mid + 1]))
        scene = cut_scene(level.path, "MidScene", 3, "CompleteLevel.OnCutScene_Closed",
                          side_offset(level.points[mid], h, -150, 40), side_offset(on, h, -60, 10), {},
                          look_at=level.path + "/CutScene")
        finish = dict(goal(level, mode3_goal(k), mode3_goal(k)), active=False)
        kids = [start_node(level), gates(level, skip=(mid,)), mark, scene,
                {"name": "NewPosition", "tag": "Spawn", "position": rounded(on), "rotation": yaw(h)}, finish]
        if mode3_goal(k) == "Finish2":
            kids.append(cut_scene(level.path, "Closing", 3, "CompleteLevel.Level_Success", *closing_track(level),
                                  {"collider": level.path + "/Finish2"}))
        if k in (2, 4):
            kids.append(coins(rng, level, 1))
        kids += buildings(ground, rng, level, keep_clear=[level.points[mid]])
        nodes.append(level_node(level, kids))
    return levels, {"name": "Mode3", "tag": "Level", "active": False, "children": nodes}


MODE4_BEACON = 4  # the mode-4 layout that ends with the timed completion


def mode4_goal(level, k):
    """A finish mark; on one layout a signal beacon whose volume starts the director's timed
    completion. Outside mode 1 a completion opens the newest level without a pending win."""
    if k != MODE4_BEACON:
        return goal(level, "Finish", "Finish")
    return dict(goal(level, "Beacon", "Checkpoint"),
                components=[{"type": "TriggerEvent",
                             "onEnter": [{"target": "Director", "call": "DidaHandler.wait"}]}])


def mode4(ground):
    levels = [make_level(ground, "Mode4/L%d" % k, 400 + k, s) for k, s in enumerate(MODE4_STYLES)]
    nodes = []
    for k, level in enumerate(levels):
        rng = random.Random(4000 + k)
        kids = [start_node(level), gates(level), mode4_goal(level, k)]
        if k in (1, 3):
            kids.append(balloons(rng, level, 2))
        kids += buildings(ground, rng, level, count=2)
        nodes.append(level_node(level, kids))
    return levels, {"name": "Mode4", "tag": "Level", "active": False, "children": nodes}


# ---- checks and output --------------------------------------------------------------------

def calls_of(node):
    """Every binding call of a node and its descendants."""
    out = []
    for c in node.get("components", []):
        for key in ("onEnter", "onEnd"):
            out += [b["call"] for b in c.get(key, [])]
    for child in node.get("children", []):
        out += calls_of(child)
    return out


def tags_of(node):
    return {node.get("tag")} | set().union(*[tags_of(c) for c in node.get("children", [])])


def win_problems(roots):
    """Every layout must have a goal that records a win in its mode, so that winning it as
    the newest open level opens the next: in mode 1 a finish mark, the targets or a cut-scene
    ending in the success call (the timed completion records no win there); in modes 2 to 4
    also the timed completion."""
    problems = []
    for root in roots:
        if root["name"] not in ("Mode1", "Mode2", "Mode3", "Mode4"):
            continue
        for level in root["children"]:
            if level.get("template") != "Level":
                continue
            path, tags, calls = root["name"] + "/" + level["name"], tags_of(level), calls_of(level)
            wins = ("Finish" in tags and root["name"] != "Mode2") or "Target" in tags or \
                "CompleteLevel.Level_Success" in calls
            if root["name"] == "Mode1" and "DidaHandler.wait" in calls:
                problems.append(path + ": the timed completion opens no level in mode 1")
            elif not wins and not (root["name"] != "Mode1" and "DidaHandler.wait" in calls):
                problems.append(path + ": no goal that records a win")
    return problems


def check(ground, levels, roots):
    """Refuses to write a scene whose routes or towers break the rules the game relies on."""
    problems = win_problems(roots)
    by_path = {}

    def walk(node, path):
        by_path[path] = node
        for c in node.get("children", []):
            walk(c, path + "/" + c["name"])

    for r in roots:
        walk(r, r["name"])
    for level in levels:
        problems += ["%s: %s" % (level.path, p) for p in route_problems(ground, level.start, level.points)]
        legs = legs_of(level)
        for path, node in by_path.items():
            if not path.startswith(level.path + "/") or node.get("template") != "Building":
                continue
            p = node["position"]
            if min(flat_distance_to_segment(p, a, b) for a, b in legs) < OBSTACLE_GAP:
                problems.append("%s is within %d m of the route" % (path, OBSTACLE_GAP))
            if abs(p[1] - 60 - ground.height(p[0], p[2])) > 0.1 or max(abs(p[0]), abs(p[2])) > BOUND:
                problems.append("%s does not stand on the ground of the play area" % path)
    if problems:
        raise SystemExit("\n".join(problems))


def scene(ground):
    levels1, root1, spawns, water = mode1(ground)
    levels2, root2 = mode2(ground)
    levels3, root3 = mode3(ground)
    levels4, root4 = mode4(ground)
    s0 = levels1[0]
    waypoints, blimp = waypoint_chain(levels1[5])
    zones = {"type": "FlightBounds", "waterZones": water}
    faster = {"RigidBody": {"velocity": [0, 0, 80]},
              "AeroplaneController": {"m_MaxEnginePower": 48, "m_RollEffect": 1.2, "m_ZeroLiftSpeed": 340,
                                      "Throttle": 0.75}}
    heavier = {"RigidBody": {"mass": 1.2, "inertia": [18.0, 22.0, 15.0], "velocity": [0, 0, 65]},
               "AeroplaneController": {"m_MaxEnginePower": 48, "m_Lift": 0.0024, "m_RollEffect": 0.85}}
    roots = [
        director(levels1, levels2, levels3, levels4),
        {"name": "Ground", "position": [ORIGIN, 0, ORIGIN],
         "components": [{"type": "HeightFieldCollider", "heightMap": "heightmaps/gameplay.pgm",
                         "spacing": SPACING, "heightScale": HEIGHT_SCALE},
                        {"type": "CrashCause", "reason": "Crashed into the ground"}]},
        terrain(),
        {"name": "Water", "position": [0, ground.water_level(), 0],
         "components": [{"type": "MeshRenderer", "mesh": "water"}]},
        plane("Player1", s0.start, s0.heading, {}, [{"type": "PlaneGun", "muzzle": [0, 0, 9]}, zones]),
        plane("Player2", s0.start, s0.heading, faster, [zones], mesh="plane_1"),
        plane("Player3", s0.start, s0.heading, heavier, [zones], mesh="plane_2"),
        {"name": "CameraRig", "tag": "Camera", "position": rounded(s0.start),
         # Leads a little into turns; stays out of the ground, the towers and the sea.
         "components": [{"type": "AutoCam", "offset": [0, 6, -18], "lookAhead": 15, "maxLookAhead": 8,
                         "clearance": 1.5, "minHeight": ground.water_level()},
                        {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5, "farClipPlane": 9000}],
         "children": [best_celebration()]},
        {"name": "Controls", "tag": "GameController", "components": [{"type": "buttonscontroller"}]},
        {"name": "GameManager", "tag": "GameController",
         "components": [{"type": "GameManager", "LoadingPanel": "Canvas/LoadingPanel"}]},
        {"name": "Loader", "tag": "GameController",
         "components": [{"type": "ZebAsync_Loading", "loadingSlider": "Canvas/LoadingPanel/Bar",
                         "loadingText": "Canvas/LoadingPanel/Percent"}]},
        spawns,
        {"name": "Effects", "tag": "Effect", "children": effects(["Win1", "Win2"], 2, "celebration")},
        feedback_effects(),
        progress(),
        results(),
        {"name": "Countdown", "tag": "GameController",
         "components": [{"type": "CountdownController", "countdownTime": 3,
                         "countdownDisplay": "Canvas/CountdownText"}]},
        waypoints,
        blimp,
        canvas(water, ["%s/Gates/Gate%d" % (l.path, g + 1) for l in levels2 for g in range(len(l.points) - 1)],
               [l.path + "/Finish2" for l in levels2]),
        root1, root2, root3, root4,
    ]
    check(ground, levels1 + levels2 + levels3 + levels4, roots)
    return {"comment": "Written by tools/make_gameplay_scene.py.", "templates": templates(), "objects": roots}


# ---- sound -------------------------------------------------------------------------------

def with_sounds(doc):
    """The scene's sound equipment: the listener at the camera, the engine note on the planes,
    the explosion (of a crash and of a target hit), balloon, coin, checkpoint, countdown and win
    sounds, and a click on every
    button that does something when clicked."""
    def source(clip, **settings):
        return dict({"type": "AudioSource", "clip": clip}, **settings)

    t = doc["templates"]
    placed = {"spatialBlend": 1, "minDistance": 40}
    t["Balloon"]["components"].append(source("balloon", playOnAwake=False, **placed))
    t["Coin"]["components"].append(source("coin", playOnAwake=False, volume=0.7, **placed))
    t["Gate"]["children"][0]["components"] = [source("checkpoint", **placed)]
    plane = t["Plane"]
    for c in plane["components"]:
        if c["type"] == "AudioSource":
            c.update(placed)
    plane["components"].append({"type": "EngineSound"})
    for child in plane["children"]:
        if child["name"] == "Explosion1":
            child["components"].append(source("explosion", **placed))

    def walk(node, visit):
        visit(node)
        for child in node.get("children", []):
            walk(child, visit)

    def add_click(node):
        for c in node.get("components", []):
            if c["type"] == "Button" and c.get("onClick"):
                c["onClick"].append({"target": "UiSound", "call": "AudioSource.Play"})

    roots = doc["objects"]
    for root in roots:
        walk(root, add_click)
        if root["name"] == "CameraRig":
            root["components"].append({"type": "AudioListener"})
        if root["name"] == "Effects":
            root["children"][0]["components"].append(source("win"))
        if root["name"] == "Countdown":
            root["children"] = [{"name": "Beep", "components": [source("countdown", playOnAwake=False)]},
                                {"name": "Go", "components": [source("go", playOnAwake=False)]}]
            root["components"][0].update({"tickSound": "Countdown/Beep", "goSound": "Countdown/Go"})
    def add_target_boom(node):
        if node.get("tag") == "Target":
            for child in node.get("children", []):
                if child["name"] == "Explosion":
                    child["components"].append(source("explosion", **placed))

    for root in roots:
        walk(root, add_target_boom)
    roots.append({"name": "UiSound", "tag": "GameController",
                  "components": [source("click", playOnAwake=False, volume=0.6)]})
    # The player's sound switch applies from the first frame of a run that starts here.
    roots.insert(0, {"name": "SoundSetting", "tag": "GameController", "components": [{"type": "SoundSetting"}]})
    return doc


NUMBERS = re.compile(r'\[\s+([-0-9.eE,\s]+?)\s+\]')
FLAT_OBJECT = re.compile(r'\{\n\s*((?:"[^"\n]*": (?:"[^"\n]*"|[-0-9.eEtruefalsn]+|\[[^\[\]\n]*\]),?\n\s*)+)\}')


def scene_text(doc):
    """The scene as indented JSON with a list of numbers, and an object of plain values, on one
    line each: a diff still shows each object, and the file stays small."""
    text = json.dumps(doc, indent=1)
    text = NUMBERS.sub(lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
    text = FLAT_OBJECT.sub(lambda m: "{" + " ".join(line.strip() for line in m.group(1).strip().split("\n")) + "}",
                           text)
    if json.loads(text) != doc:
        raise SystemExit("the compact scene text does not read back as the scene")
    return text + "\n"


def main():
    ground = Ground()
    ground.write(os.path.join(ROOT, "heightmaps", "gameplay.pgm"))
    with open(os.path.join(ROOT, "scenes", SCENE + ".json"), "w") as f:
        f.write(scene_text(with_sounds(scene(ground))))
    build_list = os.path.join(ROOT, "build_list.json")
    with open(build_list) as f:
        names = json.load(f)
    if SCENE not in names:
        names.insert(names.index("flight_test") + 1 if "flight_test" in names else len(names), SCENE)
        with open(build_list, "w") as f:
            json.dump(names, f)
            f.write("\n")


if __name__ == "__main__":
    main()
