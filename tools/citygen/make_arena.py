#!/usr/bin/env python3
"""Writes the crash arena's scene files and the templates its pieces are placed with.

    python3 tools/citygen/make_arena.py        (scripts/citygen.sh runs it after citygen)

Output, all deterministic (a fixed seed per level):
  content/templates/city/*.json    one template per city piece (model, colliders, the
                                   components that make it breakable, wake up or pick its
                                   atlas cell)
  content/templates/arena/*.json   the arena's own templates (cameras, labels, emoji bubbles,
                                   the bomb's marker, the pull line)
  content/scenes/crash_arena.json  the game's main scene: three levels of a toy city
  content/scenes/crash_sample.json a small test scene: one road, a player car in a slingshot,
                                   spawners placed by hand

Layout of every level (game axes: +X right, +Y up, +Z forward, metres): an avenue runs along
X through the origin, traffic driving on the right (towards +X on the near side, z < 0); the
player's approach road comes in along Z from the slingshot at z = -62 and meets the avenue at a
junction at x = 0. Only the current level's world is active, so the three worlds share the
same ground.
"""

import json
import math
import os
import random

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

LANE = 3.5
TILE = 20.0
ROAD_TOP = 0.02

# Layers (content/layers.json).
WORLD, CAR = "World", "Car"
# The main camera sees everything but the garage's display and preview layers.
MAIN_MASK = ~((1 << 11) | (1 << 12) | (1 << 13)) & 0xFFFFFFFF
MAIN_MASK = MAIN_MASK - (1 << 32) if MAIN_MASK >= (1 << 31) else MAIN_MASK


def r(v, d=3):
    """Rounded numbers keep the files small and stable."""
    if isinstance(v, (list, tuple)):
        return [r(x, d) for x in v]
    f = round(float(v), d)
    return int(f) if f == int(f) else f


def tf(pos=None, rot=None, scale=None):
    t = {}
    if pos is not None:
        t["position"] = r(pos)
    if rot is not None and any(abs(a) > 1e-9 for a in rot):
        t["rotation"] = r(rot)
    if scale is not None:
        t["scale"] = r(scale)
    return t


def obj(name, pos=None, rot=None, scale=None, components=None, children=None, layer=None, active=None, **extra):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if layer is not None:
        o["layer"] = layer
    t = tf(pos, rot, scale)
    if t:
        o["transform"] = t
    o.update(extra)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def inst(template, name, pos=None, rot=None, scale=None, fields=None, **extra):
    o = {"template": template, "name": name}
    t = tf(pos, rot, scale)
    if t:
        o["transform"] = t
    if fields:
        o["fields"] = fields
    o.update(extra)
    return o


def comp(type_, enabled=None, **fields):
    c = {"type": type_}
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def write(path, data):
    path = os.path.join(CONTENT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------------------------------------
# Templates of the city pieces.

def city_templates():
    t = {}
    # Road tiles and markings: looks only (the level's ground carries the cars).
    for piece in ["road_2lane", "road_4lane", "road_6lane", "junction_4lane", "junction_6lane", "crossing_2lane"]:
        t[piece] = {"name": piece, "model": "models/city/%s.glb" % piece, "layer": WORLD}
    # A curb: its colour cell from the atlas (three greys picked at random, yellow, red).
    t["curb"] = {"name": "curb", "model": "models/city/curb.glb", "layer": WORLD,
                 "components": [comp("CurbColor", materialIndex=1, curbColor=0, rendererComponent="curb")]}
    t["pavement"] = {"name": "pavement", "model": "models/city/pavement.glb", "layer": WORLD,
                     "components": [comp("SidewalkUV", materialIndex=1, stepSize=[1 / 15, 1 / 15],
                                         rendererComponent="pavement")]}
    for b in ["shop_a", "shop_b", "apartment_a", "apartment_b", "tower_a", "tower_b", "house_a", "house_b",
              "office_a", "office_b"]:
        t[b] = {"name": b, "model": "models/city/%s.glb" % b, "layer": WORLD}
    for tree in ["tree_round", "tree_fir", "tree_blossom"]:
        t[tree] = {"name": tree, "model": "models/city/%s.glb" % tree, "layer": WORLD}

    # Props that sleep until a car touches them, then fall and tumble; back in place at reset.
    def waking(name, mass):
        return {"name": name, "model": "models/city/%s.glb" % name, "layer": WORLD,
                "components": [comp("Rigidbody", mass=mass, isKinematic=True), comp("TriggerPhysicsObject")]}

    for name, mass in [("cone", 4), ("barrier", 25), ("bin", 30), ("bench", 60), ("planter", 80),
                       ("lamppost", 120)]:
        t[name] = waking(name, mass)
    # Street lamps light up at night: a glow over the lamp head.
    t["lamppost"]["children"] = [obj("Glow", pos=[1.45, 4.6, 0], components=[
        comp("MeshFilter", mesh={"primitive": "quad", "size": [2.4, 2.4]}),
        comp("MeshRenderer", materials=[{"shader": "Additive", "texture": "textures/city/glow.png",
                                         "tint": [1, 0.85, 0.55, 0.9]}]),
        comp("Billboard")])]
    # At night the lamps also throw a pool of light on the ground under their heads.
    lit = json.loads(json.dumps(t["lamppost"]))
    lit["name"] = "lamppost_lit"
    lit["children"][0]["components"][0]["fields"]["mesh"]["size"] = [3.4, 3.4]
    lit["children"].append(obj("Pool", pos=[1.45, 0.06, 0], rot=[90, 0, 0], components=[
        comp("MeshFilter", mesh={"primitive": "quad", "size": [9, 9]}),
        comp("MeshRenderer", materials=[{"shader": "Additive", "texture": "textures/city/glow.png",
                                         "tint": [1, 0.8, 0.5, 0.45]}])]))
    t["lamppost_lit"] = lit
    # A neon sign's glow that flickers, for the shop fronts at night.
    for color_name, tint in [("pink", [1, 0.35, 0.75, 0.9]), ("cyan", [0.3, 0.9, 1, 0.9])]:
        t["neon_" + color_name] = obj("neon_" + color_name, layer=WORLD, components=[
            comp("Light", type=2, intensity=2),
            comp("LightFlashing", time=0.12, min=0.5, max=5, mGlow="Glow")], children=[
            obj("Glow", components=[
                comp("MeshFilter", mesh={"primitive": "quad", "size": [6, 3]}),
                comp("MeshRenderer", materials=[{"shader": "Additive", "texture": "textures/city/glow.png", "tint": tint}]),
                comp("Billboard")])])
    # A hydrant breaks at the first knock into chunks that fly off (gone at the next reset).
    t["hydrant"] = {"name": "hydrant", "model": "models/city/hydrant.glb", "layer": WORLD,
                    "nodes": {"hydrant": {"components": [
                        comp("BreakObject", health=40, destroyed_ob={"template": "city/hydrant_broken"})]}}}
    t["hydrant_broken"] = {"name": "hydrant_broken", "model": "models/city/hydrant_broken.glb", "layer": WORLD,
                           "components": [comp("DestroyOnReset")],
                           "nodes": {n: {"components": [comp("Rigidbody", mass=15)]} for n in ["Base", "Body", "Cap"]}}
    t["slingshot"] = {"name": "slingshot", "model": "models/city/slingshot.glb", "layer": WORLD}
    for name, data in t.items():
        write("templates/city/%s.json" % name, data)


def arena_templates():
    # The camera riding with the player's car (the "Car" anchor); never renders itself.
    write("templates/arena/RideCamera.json", obj("RideCamera", pos=[0, 4.2, -9.5], rot=[14, 0, 0], components=[
        comp("Camera", enabled=False, fieldOfView=55, farClipPlane=600)]))

    def label(name, color, size):
        # A bold line on a rounded, see-through dark backing, always facing the camera, floating
        # well over the car (whose label is placed 1 unit above its origin).
        return obj(name, scale=[0.02, 0.02, 0.02], components=[
            comp("RectTransform", sizeDelta=[360, 110]),
            comp("Canvas", renderMode=2, faceCamera=True),
            comp("DestroyOnReset"),
            comp("UICarDamageMoneyDisplay", moneyText="Text")], children=[
            obj("Back", components=[
                comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0], anchoredPosition=[0, 110]),
                comp("Image", sprite={"texture": "textures/ui/rounded.png", "border": [16, 16, 16, 16]}, type=1,
                     color=[0.08, 0.1, 0.16, 0.62], raycastTarget=False)]),
            obj("Text", components=[
                comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0], anchoredPosition=[0, 110]),
                comp("Text", text="", fontSize=size, fontStyle=1, alignment=4, color=color, raycastTarget=False)])])

    # The money a wrecked car pays, over it at the crash ending; the player's name over theirs.
    write("templates/arena/MoneyLabel.json", label("MoneyLabel", [0.45, 1, 0.35, 1], 72))
    write("templates/arena/NameLabel.json", label("NameLabel", [1, 0.85, 0.2, 1], 64))
    # The bomb's blast radius around the player's car (scaled to the diameter by the bomb).
    write("templates/arena/BlastRing.json", obj("BlastRing", children=[
        obj("Ring", pos=[0, 0.15, 0], rot=[90, 0, 0], components=[
            comp("MeshFilter", mesh={"primitive": "quad", "size": [1, 1]}),
            comp("MeshRenderer", materials=[{"shader": "Transparent", "texture": "textures/city/blast_ring.png",
                                             "tint": [1, 1, 1, 0.9]}]),
            comp("MaterialAlphaPulse", minimumAlpha=0.45, maximumAlpha=1, duration=0.6, meshRenderer="Ring")])]))
    # The pull line under the car in the sling.
    write("templates/arena/DragbackLine.json", obj("DragbackLine", components=[
        comp("LineRenderer", positions=[[0, 0.05, 0], [0, 0.05, 0]], useWorldSpace=False, startWidth=1.3,
             endWidth=0.25, startColor=[1, 1, 1, 0.95], endColor=[1, 0.2, 0.25, 0.85],
             materials=[{"shader": "Transparent", "tint": [1, 1, 1, 1]}]),
        comp("DragbackIndicator", lineRenderer=".")]))
    # Emoji bubbles over wrecks.
    for mood in ["shocked", "angry", "crying", "dizzy"]:
        name = "Emoji" + mood.capitalize()
        write("templates/arena/%s.json" % name, obj(name, components=[
            comp("MeshFilter", mesh={"primitive": "quad", "size": [1.6, 1.6]}),
            comp("MeshRenderer", materials=[{"shader": "Transparent", "texture": "textures/city/emoji_%s.png" % mood,
                                             "tint": [1, 1, 1, 1]}]),
            comp("Billboard"),
            comp("DestroyOnReset")]))


# ---------------------------------------------------------------------------------------------
# Levels.

TRAFFIC = ["cars/TAXI", "cars/HATCHBACK", "cars/CITYCAR", "cars/SEDAN", "cars/POLICE", "cars/PICKUP",
           "cars/DELIVERY"]

LEVELS = [
    {
        "name": "Downtown", "time": 0, "lanes": 4, "median": False, "cross": True, "seed": 101,
        "ground": [0.46, 0.76, 0.36], "ambient": [0.5, 0.52, 0.58],
        "near": ["shop_a", "shop_b", "house_a", "shop_b", "house_b"],
        "far": ["apartment_a", "tower_a", "office_b", "apartment_b", "shop_a", "tower_b"],
        "street": ["shop_a", "house_a", "shop_b", "house_b"],
        "trees": ["tree_round", "tree_round", "tree_blossom"],
        "unlockCars": [], "damageToCause": 0, "unlocked": True,
        "roadworks": False, "lamps": 40.0,
    },
    {
        "name": "Sunset Boulevard", "time": 1, "lanes": 6, "median": True, "cross": False, "seed": 202,
        "ground": [0.55, 0.7, 0.33], "ambient": [0.5, 0.42, 0.45],
        "near": ["house_a", "house_b", "shop_a", "house_a", "shop_b", "house_b"],
        "far": ["apartment_b", "office_a", "apartment_a", "house_b", "office_b", "apartment_a"],
        "street": ["house_b", "house_a", "shop_b", "house_a"],
        "trees": ["tree_blossom", "tree_fir", "tree_round"],
        "unlockCars": ["cars/VAN", "cars/BUS"], "damageToCause": 1500, "unlocked": False,
        "roadworks": False, "lamps": 30.0,
    },
    {
        "name": "Neon Night", "time": 2, "lanes": 4, "median": False, "cross": True, "seed": 303,
        "ground": [0.3, 0.5, 0.32], "ambient": [0.2, 0.22, 0.36],
        "near": ["shop_b", "shop_a", "house_b", "shop_b", "shop_a"],
        "far": ["tower_a", "tower_b", "office_a", "tower_b", "apartment_b", "tower_a"],
        "street": ["office_b", "shop_a", "shop_b", "office_a"],
        "trees": ["tree_fir", "tree_round"],
        "unlockCars": ["cars/TRUCK", "cars/SUV"], "damageToCause": 6000, "unlocked": False,
        "roadworks": True, "lamps": 20.0,
    },
]

BUILDING_SIZE = {"shop_a": (9, 9), "shop_b": (9, 9), "apartment_a": (12, 10), "apartment_b": (12, 10),
                 "tower_a": (11, 11), "tower_b": (11, 11), "house_a": (8, 8), "house_b": (8, 8),
                 "office_a": (14, 10), "office_b": (14, 10)}

AVENUE_HALF_LENGTH = 160.0
START_Z = -62.0
BUILT_HALF_LENGTH = 96.0  # pavements and buildings along this much of the avenue


def avenue_half_width(lanes):
    return lanes * LANE / 2 + 0.3


def level_world(index, L):
    rng = random.Random(L["seed"])
    lanes = L["lanes"]
    hw = avenue_half_width(lanes)          # asphalt half width
    street_hw = avenue_half_width(2)       # the approach road's
    curb_off = hw + 0.15
    kids = []

    # Ground: one collider under everything, grass coloured per level. The lighting of the
    # level's time of day is applied when its world is switched on.
    kids.append(obj("Ground", layer=WORLD, components=[
        comp("MeshFilter", mesh={"primitive": "plane", "size": [600, 600], "subdivisions": 4}),
        comp("MeshRenderer", materials=[{"shader": "Standard", "color": L["ground"]}]),
        comp("BoxCollider", size=[600, 1, 600], center=[0, -0.5, 0]),
        comp("SceneLighting", ambientLight=L["ambient"])]))

    # --- roads ---
    road = []
    tile = "city/road_%dlane" % lanes
    junction = "city/junction_%dlane" % lanes
    n_tiles = int(AVENUE_HALF_LENGTH * 2 / TILE)
    for i in range(n_tiles):
        x = -AVENUE_HALF_LENGTH + TILE * (i + 0.5)
        if abs(x) < TILE / 2:
            continue
        road.append(inst(tile, "Avenue %d" % i, pos=[x, 0, 0], rot=[0, 90, 0]))
    # The junction square covers the middle tile (20 m of avenue) with the approach road's mouth.
    road.append(inst(junction, "Junction", pos=[0, 0, 0]))
    if lanes * LANE / 2 + 0.3 < TILE / 2:
        for s in (-1, 1):
            road.append(inst(tile, "Avenue J%d" % (s + 1), pos=[s * (hw + (TILE / 2 - hw) / 2), 0, 0],
                             rot=[0, 90, 0], scale=[1, 1, (TILE / 2 - hw) / TILE]))
    # Approach road (and across the avenue on levels with a crossing).
    z = -hw
    k = 0
    while z - TILE > START_Z - 30:
        road.append(inst("city/road_2lane", "Street %d" % k, pos=[0, 0, z - TILE / 2]))
        z -= TILE
        k += 1
    road.append(inst("city/crossing_2lane", "Crossing South", pos=[0, 0, -hw - 2.6]))
    if L["cross"]:
        z = hw
        while z + TILE < 110:
            road.append(inst("city/road_2lane", "Street %d" % k, pos=[0, 0, z + TILE / 2]))
            z += TILE
            k += 1
        road.append(inst("city/crossing_2lane", "Crossing North", pos=[0, 0, hw + 2.6], rot=[0, 180, 0]))
    kids.append(obj("Roads", children=road))

    # --- curbs, pavements ---
    curbs, slabs = [], []
    ci = 0

    def curb(x, z, yaw, color=0):
        nonlocal ci
        fields = {"CurbColor": {"curbColor": color}} if color else None
        curbs.append(inst("city/curb", "Curb %d" % ci, pos=[x, 0, z], rot=[0, yaw, 0], fields=fields))
        ci += 1

    gap = street_hw + 0.3 + 4  # leave the approach road's mouth (and its pavements) open
    for side in (-1, 1):  # side -1: near (z < 0)
        x = -BUILT_HALF_LENGTH
        while x < BUILT_HALF_LENGTH:
            cx = x + 2
            if side < 0 or L["cross"]:
                open_mouth = abs(cx) < street_hw + 2
            else:
                open_mouth = False
            if not open_mouth:
                # Red curbs by the junction (no stopping), yellow by the bus stops.
                color = 2 if abs(cx) < 18 else (1 if abs(cx - 50) < 6 else 0)
                curb(cx, side * curb_off, 90 if side < 0 else -90, color)
            if abs(cx) >= gap or (side > 0 and not L["cross"]):
                slabs.append(inst("city/pavement", "Pavement %d" % len(slabs), pos=[cx, 0, side * (hw + 0.3 + 2)]))
            x += 4
    # Along the approach road (and the far street).
    streets = [(-1, -hw - 4.3, START_Z - 26)]
    if L["cross"]:
        streets.append((1, hw + 4.3, 106))
    for direction, z0, z1 in streets:
        z = z0
        while (z > z1) if direction < 0 else (z < z1):
            cz = z + direction * 2
            for s in (-1, 1):
                curb(s * (street_hw + 0.15), cz, 180 if s < 0 else 0, 2 if abs(cz) < 20 else 0)
                slabs.append(inst("city/pavement", "Pavement %d" % len(slabs), pos=[s * (street_hw + 0.3 + 2), 0, cz]))
            z += direction * 4
    kids.append(obj("Curbs", children=curbs))
    kids.append(obj("Pavements", children=slabs))

    # --- buildings ---
    houses = []
    signs = []
    front = hw + 0.3 + 4.3  # building fronts behind the pavement

    def row(names, side, x_from, x_to, axis):
        """Buildings in a row from x_from to x_to (along the avenue, axis 'x') or along the
        approach road (axis 'z'), their fronts towards the road."""
        pos = x_from
        i = 0
        step = 1 if x_to > x_from else -1
        while (pos < x_to) if step > 0 else (pos > x_to):
            name = names[i % len(names)]
            w, d = BUILDING_SIZE[name]
            c = pos + step * w / 2
            if (step > 0 and c + w / 2 > x_to) or (step < 0 and c - w / 2 < x_to):
                break
            if axis == "x":
                p = [c, 0, side * (front + d / 2)]
                yaw = 180 if side > 0 else 0
            else:
                p = [side * (street_hw + 0.3 + 4.3 + d / 2), 0, c]
                yaw = -90 if side > 0 else 90
            houses.append(inst("city/" + name, "Building %d" % len(houses), pos=p, rot=[0, yaw, 0]))
            if name.startswith(("shop", "office")):
                # The sign board over the shop front, 3.35 m up on the side facing the road.
                if axis == "x":
                    signs.append(([c, 3.6, side * (front - 1.6)], 0))
                else:
                    signs.append(([side * (street_hw + 0.3 + 4.3 - 1.6), 3.6, c], 90))
            pos += step * (w + rng.choice([0.6, 1.2, 2.0]))
            i += 1

    near, far = list(L["near"]), list(L["far"])
    rng.shuffle(near)
    rng.shuffle(far)
    row(near, -1, gap + 1, BUILT_HALF_LENGTH, "x")
    row(list(reversed(near)), -1, -gap - 1, -BUILT_HALF_LENGTH, "x")
    if L["cross"]:
        row(far, 1, gap + 1, BUILT_HALF_LENGTH, "x")
        row(list(reversed(far)), 1, -gap - 1, -BUILT_HALF_LENGTH, "x")
    else:
        row(far + far, 1, -BUILT_HALF_LENGTH, BUILT_HALF_LENGTH, "x")
    street = list(L["street"])
    for s in (-1, 1):
        row(street if s < 0 else list(reversed(street)), s, -front - 1, START_Z - 24, "z")
        if L["cross"]:
            row(street, s, front + 1, 100, "z")
    kids.append(obj("Buildings", children=houses))
    if L["time"] == 2:
        kids.append(obj("Neon", children=[
            inst("city/neon_" + ("pink" if i % 2 else "cyan"), "Neon %d" % i, pos=p, rot=[0, yaw, 0])
            for i, (p, yaw) in enumerate(signs)]))

    # --- props on the pavements ---
    props = []

    def prop(template, p, yaw=0, name=None):
        props.append(inst("city/" + template, name or "%s %d" % (template.capitalize(), len(props)),
                          pos=p, rot=[0, yaw, 0]))

    walk = hw + 0.3  # where the pavement starts
    lamp = "lamppost_lit" if L["time"] == 2 else "lamppost"
    lamp_step = L["lamps"]
    for side in (-1, 1):
        if side > 0 and not L["cross"]:
            pass
        x = -BUILT_HALF_LENGTH + 6
        i = 0
        while x < BUILT_HALF_LENGTH - 4:
            if abs(x) > gap + 1 or (side > 0 and not L["cross"]):
                z = side * (walk + 0.9)
                kind = i % 4
                if kind == 0:
                    # Lamp arms reach out over the road.
                    prop(lamp, [x, 0.2, side * (walk + 0.5)], 90 if side < 0 else -90)
                elif kind == 1:
                    prop(rng.choice(L["trees"]), [x, 0.2, side * (walk + 2.2)], rng.choice([0, 60, 120]))
                elif kind == 2:
                    prop(rng.choice(["bench", "bin", "planter", "hydrant"]), [x, 0.2, side * (walk + 1.2)],
                         0 if side < 0 else 180)
                else:
                    prop(rng.choice(L["trees"]), [x, 0.2, side * (walk + 2.2)], rng.choice([0, 45, 90]))
            x += lamp_step / 4
            i += 1
    # Hydrants and bins near the junction corners, where the wrecks pile up.
    for sx in (-1, 1):
        prop("hydrant", [sx * (gap + 1.5), 0.2, -(walk + 1.0)], 0)
        prop("bin", [sx * (gap + 3.2), 0.2, -(walk + 1.0)], 0)
    # Along the approach road: lamps and trees.
    z = -front - 6
    i = 0
    while z > START_Z - 20:
        for s in (-1, 1):
            if i % 2 == 0:
                prop(lamp, [s * (street_hw + 0.8), 0.2, z], 0 if s < 0 else 180)
            else:
                prop(rng.choice(L["trees"]), [s * (street_hw + 2.3), 0.2, z], rng.choice([0, 90]))
        z -= 10
        i += 1
    if L["roadworks"]:
        # Roadworks in the middle of the avenue: a fenced patch of cones and barriers.
        for j in range(5):
            prop("cone", [28 + j * 2.2, 0.02, 1.2], 0)
            prop("cone", [28 + j * 2.2, 0.02, -1.2], 0)
        for j in range(3):
            prop("barrier", [-34 + j * 2.1, 0.02, 0.3], 0)
    else:
        for j in range(4):
            prop("cone", [-30 - j * 2.5, 0.02, 0], 0)
    kids.append(obj("Props", children=props))

    # --- traffic ---
    spawners, destroyers = [], []
    per_side = lanes // 2
    for side in (-1, 1):
        for lane in range(per_side):
            z = side * LANE * (lane + 0.5)
            heading_x = 1 if side < 0 else -1  # drive on the right
            x = -heading_x * (AVENUE_HALF_LENGTH - 6)
            spawners.append(obj("Spawner %s%d" % ("E" if heading_x > 0 else "W", lane + 1), pos=[x, 0.3, z],
                                rot=[0, 90 if heading_x > 0 else -90, 0], components=[
                comp("CarSpawner", damageDisplayTemplate={"template": "arena/MoneyLabel"},
                     distanceToRoadEnd=AVENUE_HALF_LENGTH * 2 - 14)]))
    for side in (-1, 1):
        destroyers.append(obj("Road End %s" % ("East" if side > 0 else "West"), pos=[side * (AVENUE_HALF_LENGTH + 2), 1.5, 0],
                              layer=WORLD, components=[
            comp("BoxCollider", isTrigger=True, size=[4, 3, hw * 2 + 2]),
            comp("Rigidbody", isKinematic=True),
            comp("CarDestroyer", collider="Level %d/World/Traffic/Road End %s" % (index, "East" if side > 0 else "West"))]))
    kids.append(obj("Traffic", children=spawners + destroyers))

    # A player car that misses the traffic and lands on the far pavement (or flies on up the far
    # street) is offered a retry.
    kids.append(obj("Fail Zone", pos=[0, 2, hw + 3], layer=WORLD, components=[
        comp("BoxCollider", isTrigger=True, size=[BUILT_HALF_LENGTH * 2, 6, 5]),
        comp("Rigidbody", isKinematic=True),
        comp("TriggerFail")]))

    # --- the player's start ---
    kids.append(obj("Slingshot", pos=[0, 0, START_Z], components=[comp("Slingshot")], children=[
        inst("city/slingshot", "Model")]))
    kids.append(obj("Spawn", pos=[0, 0.4, START_Z + 3]))

    # --- crash cameras (anchors: the manager copies their pose to the main camera) ---
    # The near side has only low buildings, so that the crash cameras over the side street and
    # the pan over the near pavement see the avenue.
    base = "Level %d/World/Cameras/" % index
    cams = [
        obj("Crash Camera", pos=[-4, 11, -hw - 18], components=[
            comp("Camera", enabled=False, fieldOfView=58, farClipPlane=600), comp("CrashCamera")]),
        obj("Dynamic Crash Camera", pos=[0, 7.5, -hw - 10], rot=[22, 0, 0], components=[
            comp("Camera", enabled=False, fieldOfView=58, farClipPlane=600),
            comp("DynamicCrashCamera", camera=base + "Dynamic Crash Camera",
                 roadCenterStart=base + "Near Curb West", roadCenterEnd=base + "Near Curb East",
                 distance=12)]),
        obj("Post Crash Camera", pos=[0, 16, -hw - 16], rot=[35, 0, 0], components=[
            comp("Camera", enabled=False, fieldOfView=55, farClipPlane=600),
            comp("PostCrashCamera", camera=base + "Post Crash Camera",
                 startPoint=base + "Road Centre West", endPoint=base + "Road Centre East",
                 startPointCamera=base + "Pan West", endPointCamera=base + "Pan East")]),
        obj("Road Centre West", pos=[-AVENUE_HALF_LENGTH, 0, 0]),
        obj("Road Centre East", pos=[AVENUE_HALF_LENGTH, 0, 0]),
        # The dynamic camera's cuts stand on this line, at its own height, behind the wreck.
        obj("Near Curb West", pos=[-AVENUE_HALF_LENGTH, 0, -hw - 1]),
        obj("Near Curb East", pos=[AVENUE_HALF_LENGTH, 0, -hw - 1]),
        obj("Pan West", pos=[-AVENUE_HALF_LENGTH, 14, -hw - 3]),
        obj("Pan East", pos=[AVENUE_HALF_LENGTH, 14, -hw - 3]),
    ]
    kids.append(obj("Cameras", children=cams))
    return obj("World", children=kids)


# Player vehicles of the garage: the kit's ten, with their unlock steps and paint.
VEHICLES = [
    # type name, enum value, car template, steps, scale, primary, secondary
    ("BASE", 0, "cars/BASE", 0, 1.0, [0.2, 0.6, 0.95, 1], [0.96, 0.96, 0.96, 1]),
    ("ESTATE", 1, "cars/ESTATE", 2, 1.0, [0.2, 0.55, 0.85, 1], [0.96, 0.96, 0.96, 1]),
    ("SPORT", 2, "cars/SPORT", 3, 1.0, [0.98, 0.8, 0.1, 1], [0.12, 0.12, 0.14, 1]),
    ("SEDAN", 4, "cars/SEDAN", 3, 1.0, [0.85, 0.1, 0.15, 1], [0.96, 0.96, 0.96, 1]),
    ("CLASSIC", 11, "cars/CLASSIC", 4, 1.0, [0.45, 0.8, 0.75, 1], [0.98, 0.95, 0.88, 1]),
    ("MUSCLE", 16, "cars/MUSCLE", 4, 1.0, [0.55, 0.1, 0.75, 1], [1.0, 0.85, 0.2, 1]),
    ("SUV", 20, "cars/SUV", 5, 1.0, [0.15, 0.6, 0.35, 1], [0.12, 0.12, 0.14, 1]),
    ("VAN", 24, "cars/VAN", 5, 1.1, [0.95, 0.95, 0.95, 1], [0.2, 0.6, 0.9, 1]),
    ("TRUCK", 22, "cars/TRUCK", 6, 1.2, [0.2, 0.35, 0.8, 1], [0.95, 0.95, 0.92, 1]),
    ("BUS", 3, "cars/BUS", 6, 1.2, [1.0, 0.75, 0.1, 1], [0.96, 0.96, 0.96, 1]),
]


def garage():
    kids = []
    for name, value, template, steps, scale, primary, secondary in VEHICLES:
        kids.append(obj(name, components=[comp(
            "VehicleUnlock", vehicleType=value, defaultUnlock=(steps == 0), carData={"template": template},
            scaleFactor=scale, shouldRecolour=True, vehicleColour={"primary": primary, "secondary": secondary},
            levelsToUnlock=steps)]))
    # The display cars the garage screens show (one per vehicle), parked out of the main
    # camera's sight on their own layers, never driven; all on one spot in front of the preview
    # camera, which sees only the one being pictured (at most two are switched on at a time).
    shows = []
    for i, (name, value, template, steps, scale, primary, secondary) in enumerate(VEHICLES):
        shows.append(inst(template, "Display " + name, pos=[0, 0, 0], layer="NextUnlock", fields={
            "Rigidbody": {"isKinematic": True}, "CarController": {"isDisplayCar": True}}))
    kids.append(obj("Display Cars", pos=[0, -200, 0], children=shows + [
        obj("Display Floor", pos=[0, -0.5, 0], components=[comp("BoxCollider", size=[20, 1, 20])])]))
    kids.append(obj("Preview Camera", pos=[-9, -196.5, 9], rot=[12, 135, 0], layer="ShopPreview", components=[
        comp("Camera", enabled=False, fieldOfView=40, cullingMask=1 << 13, clearFlags=2,
             backgroundColor=[0, 0, 0, 0],
             targetTexture={"renderTexture": "ShopPreview", "width": 256, "height": 256})]))
    fields = dict(
        playerCarCameraTemplate={"template": "arena/RideCamera"},
        damageDisplayTemplate={"template": "arena/NameLabel"},
        explosionIndicatorTemplate={"template": "arena/BlastRing"},
        dragbackIndicatorTemplate={"template": "arena/DragbackLine"},
        shopPreview="CrashArena/Garage/Preview Camera",
        silhouetteVehicles=["CrashArena/Garage/Display Cars/Display " + v[0] for v in VEHICLES])
    return obj("Garage", components=[comp("GarageManager", **fields)], children=kids)


def upgrades(root="CrashArena"):
    specs = [
        ("bomb", "Bomb", [1, 0.35, 0.2, 1], 10, 150, 1.45, "textures/ui/bomb.png"),
        ("money", "Money", [0.3, 0.85, 0.35, 1], 20, 120, 1.35, "textures/ui/coin.png"),
        ("car", "Traffic", [0.2, 0.6, 1, 1], 10, 100, 1.5, "textures/ui/car.png"),
    ]
    kids = []
    for n, (uid, title, color, max_level, cost, expo, icon) in enumerate(specs, 1):
        kids.append(obj("Upgrade " + title, components=[comp(
            "Upgrade", id=uid, displayName=title, color=color, maxLevel=max_level, baseCost=cost, baseExpo=expo,
            baseAffect=0, affectMultiplier=10 if uid == "money" else 100, uiElement=upgrade_button(n),
            icon=icon)]))
    return obj("Upgrades", components=[comp("UpgradeManager", upgrades=[
        root + "/Upgrades/Upgrade " + s[1] for s in specs])], children=kids)


def sky(top, horizon, ground):
    return {"shader": "Skybox", "colors": {"_SkyColor": top, "_HorizonColor": horizon, "_GroundColor": ground}}


def crash_arena():
    levels = []
    for i, L in enumerate(LEVELS):
        levels.append(obj("Level %d" % i, components=[comp(
            "Level", number=i, mapName=L["name"], icon="textures/city/level_%s.png" % ["day", "dusk", "night"][L["time"]],
            isUnlocked=L["unlocked"], damageToCause=L["damageToCause"],
            unlockCars=[{"template": c} for c in L["unlockCars"]],
            world="CrashArena/Levels/Level %d/World" % i, timeOfDay=L["time"],
            carSpawnPoint="CrashArena/Levels/Level %d/World/Spawn" % i)],
            # The level manager shows the current level's world at every reset; the others
            # never wake up until they are chosen.
            children=[dict(fix_paths(level_world(i, L), "Level %d/World/" % i, "CrashArena/Levels/Level %d/World/" % i),
                           active=False)]))

    arena = obj("CrashArena", children=[
        obj("GameManager", components=[comp("GameManager", useSlingshot=True, moneyPerCar=100, playerName="You")]),
        upgrades(),
        obj("Levels", components=[comp("LevelManager")], children=levels),
        obj("Traffic", components=[comp("TrafficManager", cars=[{"template": c} for c in TRAFFIC], maxCars=40,
                                        upgrade="CrashArena/Upgrades/Upgrade Traffic")]),
        obj("CrashManager", components=[comp("CrashManager", targetIdleTime=3)]),
        obj("CarEmojiManager", components=[comp("CarEmojiManager", emojis=[
            {"template": "arena/Emoji" + m} for m in ["Shocked", "Angry", "Crying", "Dizzy"]])]),
        obj("Lighting", components=[comp(
            "LightingManager", lightSource="Sun",
            daytimeConfig={"skyboxMat": sky([0.28, 0.58, 0.96, 1], [0.78, 0.9, 1, 1], [0.5, 0.62, 0.45, 1]),
                           "color": [1, 0.96, 0.86, 1], "intensity": 1.15, "angle": [50, -35, 0]},
            sunsetConfig={"skyboxMat": sky([0.32, 0.3, 0.62, 1], [1, 0.62, 0.38, 1], [0.45, 0.38, 0.4, 1]),
                          "color": [1, 0.7, 0.45, 1], "intensity": 1.05, "angle": [18, -60, 0]},
            nightConfig={"skyboxMat": sky([0.03, 0.05, 0.16, 1], [0.16, 0.18, 0.36, 1], [0.08, 0.1, 0.14, 1]),
                         "color": [0.55, 0.65, 1, 1], "intensity": 0.45, "angle": [60, 30, 0]})]),
        obj("Cameras", components=[comp("CameraManager", mainCamera="Main Camera", cameras=[
            {"id": "Car", "camera": None}, {"id": "Crash", "camera": None},
            {"id": "DynamicCrash", "camera": None}, {"id": "PostCrash", "camera": None}])]),
        garage(),
    ])
    scene = {"objects": [
        obj("Main Camera", pos=[0, 6, START_Z - 12], rot=[15, 0, 0], components=[
            comp("Camera", fieldOfView=55, clearFlags=1, mainCamera=True, farClipPlane=600, cullingMask=MAIN_MASK),
            # The shots are framed for landscape; a phone held upright keeps part of their width.
            comp("AspectFieldOfView", referenceAspect=16 / 9, match=0.65)]),
        obj("Sun", rot=[50, -35, 0], components=[comp("Light", color=[1, 0.96, 0.86], intensity=1.15)]),
        arena,
    ] + screens()}
    write("scenes/crash_arena.json", scene)


def screens(shops=True):
    """The screens over the game (content/templates/ui) on a canvas that scales as a phone UI
    does, with the event system that feeds them the pointer and the ad placement controllers
    the result screens call: the HUD at the bottom, then the main screen, the result screens
    and, when the scene has upgrades and a garage to sell, the shops, the last drawn on top.
    Upgrade buttons sit in the main screen's upgrades panel ("UpgradeButton 1" to 3)."""
    shop = [inst("ui/VehicleUnlockScreen", "VehicleUnlockScreen"),
            inst("ui/VehicleShopScreen", "VehicleShopScreen"),
            inst("ui/LevelShopScreen", "LevelShopScreen")] if shops else []
    return [
        inst("sdk/KavloControllers", "KavloControllers"),
        obj("EventSystem", components=[comp("EventSystem")]),
        obj("Canvas", components=[
            comp("RectTransform"),
            comp("Canvas", renderMode=0, sortingOrder=0),
            comp("CanvasScaler", uiScaleMode=1, referenceResolution=[1080, 720], screenMatchMode=1)], children=[
            inst("ui/UIHudScreen", "UIHudScreen"),
            inst("ui/UIMainScreen", "UIMainScreen"),
            inst("ui/CompleteScreen", "CompleteScreen"),
            inst("ui/NewMapOffer", "NewMapOffer"),
            inst("ui/NewLevelScreen", "NewLevelScreen")] + shop + [
            inst("ui/RatingScreen", "RatingScreen"),
            # the developer panel, opened from the menu corner
            inst("ui/DebugScreen", "DebugScreen")]),
    ]


def upgrade_button(n):
    return "Canvas/UIMainScreen/Panel/UpgradesPanel/UpgradeButton %d" % n


def fix_paths(o, old, new):
    """References inside a level's world are written relative to the level; in the scene they
    are paths from the root."""
    if isinstance(o, dict):
        return {k: fix_paths(v, old, new) for k, v in o.items()}
    if isinstance(o, list):
        return [fix_paths(v, old, new) for v in o]
    if isinstance(o, str) and o.startswith(old):
        return new + o[len(old):]
    return o


def crash_sample():
    """One straight road with two lanes of traffic each way, a slingshot, the player's spawn
    point and four spawners placed by hand, and the managers the crash flow needs. The player's
    car removes itself at every reset, so it is built at each level load from the one vehicle
    of a small garage (without display cars)."""
    hw = avenue_half_width(4)
    base = "Sample/Levels/Level 0/World/"
    road = [inst("city/road_4lane", "Road %d" % i, pos=[-90 + 20 * i, 0, 0], rot=[0, 90, 0]) for i in range(10)]
    road += [inst("city/road_2lane", "Approach %d" % i, pos=[0, 0, -hw - 10 - 20 * i]) for i in range(2)]
    spawners = []
    for side in (-1, 1):
        for lane in range(2):
            heading = 1 if side < 0 else -1
            spawners.append(obj("Spawner %s%d" % ("E" if heading > 0 else "W", lane + 1),
                                pos=[-heading * 92, 0.3, side * LANE * (lane + 0.5)], rot=[0, 90 * heading, 0],
                                components=[comp("CarSpawner", damageDisplayTemplate={"template": "arena/MoneyLabel"},
                                                 distanceToRoadEnd=170)]))
    ends = [obj("Road End %s" % n, pos=[s * 100, 1.5, 0], components=[
        comp("BoxCollider", isTrigger=True, size=[4, 3, 16]), comp("Rigidbody", isKinematic=True),
        comp("CarDestroyer", collider=base + "Traffic/Road End %s" % n)]) for s, n in ((1, "East"), (-1, "West"))]
    world = obj("World", children=[
        obj("Ground", layer=WORLD, components=[
            comp("MeshFilter", mesh={"primitive": "plane", "size": [300, 300], "subdivisions": 2}),
            comp("MeshRenderer", materials=[{"shader": "Standard", "color": [0.46, 0.76, 0.36]}]),
            comp("BoxCollider", size=[300, 1, 300], center=[0, -0.5, 0]),
            comp("SceneLighting", ambientLight=[0.5, 0.52, 0.58])]),
        obj("Road", children=road),
        obj("Traffic", children=spawners + ends),
        obj("Slingshot", pos=[0, 0, -36], components=[comp("Slingshot")], children=[inst("city/slingshot", "Model")]),
        obj("Spawn", pos=[0, 0.4, -33]),
        obj("Crash Camera", pos=[-14, 8, -20], components=[
            comp("Camera", enabled=False, fieldOfView=58, farClipPlane=400), comp("CrashCamera")]),
        obj("Post Crash Camera", pos=[0, 14, -20], rot=[35, 0, 0], components=[
            comp("Camera", enabled=False, fieldOfView=55, farClipPlane=400),
            comp("PostCrashCamera", camera=base + "Post Crash Camera", startPoint=base + "West",
                 endPoint=base + "East", startPointCamera=base + "Pan West", endPointCamera=base + "Pan East")]),
        obj("West", pos=[-95, 0, 0]), obj("East", pos=[95, 0, 0]),
        obj("Pan West", pos=[-95, 14, -18]), obj("Pan East", pos=[95, 14, -18]),
    ])
    sample = obj("Sample", children=[
        obj("GameManager", components=[comp("GameManager", useSlingshot=True, moneyPerCar=100)]),
        upgrades("Sample"),
        obj("Levels", components=[comp("LevelManager")], children=[
            obj("Level 0", components=[comp("Level", number=0, mapName="Sample Road", isUnlocked=True,
                                            world=base[:-1], carSpawnPoint=base + "Spawn")], children=[world])]),
        obj("Traffic", components=[comp("TrafficManager", cars=[{"template": c} for c in TRAFFIC[:4]], maxCars=16)]),
        obj("CrashManager", components=[comp("CrashManager")]),
        obj("Cameras", components=[comp("CameraManager", mainCamera="Main Camera", cameras=[
            {"id": "Car", "camera": None}, {"id": "Crash", "camera": None}, {"id": "PostCrash", "camera": None}])]),
        obj("Garage", components=[comp(
            "GarageManager", playerCarCameraTemplate={"template": "arena/RideCamera"},
            damageDisplayTemplate={"template": "arena/NameLabel"},
            explosionIndicatorTemplate={"template": "arena/BlastRing"},
            dragbackIndicatorTemplate={"template": "arena/DragbackLine"})], children=[
            obj("BASE", components=[comp("VehicleUnlock", vehicleType=0, defaultUnlock=True,
                                         carData={"template": "cars/BASE"}, shouldRecolour=False)])]),
    ])
    scene = {"objects": [
        obj("Main Camera", pos=[0, 7, -46], rot=[16, 0, 0], components=[
            comp("Camera", fieldOfView=55, clearFlags=1, mainCamera=True, farClipPlane=400),
            comp("AspectFieldOfView", referenceAspect=16 / 9, match=0.65)]),
        obj("Sun", rot=[50, -35, 0], components=[comp("Light", color=[1, 0.96, 0.86], intensity=1.15)]),
        sample,
    ] + screens(shops=False)}
    write("scenes/crash_sample.json", scene)


def main():
    city_templates()
    arena_templates()
    crash_arena()
    crash_sample()


if __name__ == "__main__":
    main()
