#!/usr/bin/env python3
"""Generates the car prefabs, the on-screen driving controls and the scenes that hold them:
scenes/cars/carN.json, scenes/ui/driving_controls.json, scenes/gameplay.json and
scenes/playground.json. The levels are written by hand in scenes/levels/ (scenes/README.md); their
scenery and the prefabs they place come from tools/make_levels.py. tools/make_content.py runs this
with every other generator, in order.

The cars' tuning is the car table of tools/content_data.py, one entry per garage car, so the six
cars drive differently; their look is tools/car_looks.py's, which the garage shares.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from car_looks import HEAD_OFF, TAIL_OFF, car_body  # noqa: E402
from content_data import CARS, RIDE, ROOT, WHEEL_RADIUS, level_count, wheel_positions  # noqa: E402
from content_kit import write  # noqa: E402

TOOL = "make_scenes.py"


# CarLights: brake lights while braking; headlights below this light level (about 1.4 by day).
LIGHTS = {"tailLights": "./TailLights", "headLights": "./HeadLights", "beams": "./Beams",
          "tailColor": TAIL_OFF, "tailEmission": 0.3, "brakeColor": "#ff1f14ff",
          "brakeEmission": 1, "headOffColor": HEAD_OFF, "headOffEmission": 0.2,
          "headOnColor": "#fff5d0ff", "headOnEmission": 1, "darkBelow": 0.7,
          "brakingAbove": 0.05}


def look_at(eye, target):
    """Euler angles (pitch, yaw, 0) that turn an object at `eye` to face `target` (+Z forward)."""
    dx, dy, dz = (t - e for t, e in zip(target, eye))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


# The pick-up and drop-off shot, in the car's frame (+Z ahead, +X the kerb side where passengers
# board): from behind the car, where the driving view was, round to the front on the far side
# and up, looking across the car at the pavement beside its door, then drifting a little while
# the passengers walk. PlayerCollision plays it as "playerPickupCam".
SHOT_FROM = (0, 3.2, -7.5)
SHOT_TO = (-5.5, 5.8, 6.5)
SHOT_DRIFT = (-6.8, 6.3, 3.0)
SHOT_LOOK = (2.8, 0.4, -1.0)


def pickup_camera():
    keys = [{"t": 0, "position": list(SHOT_FROM), "rotation": look_at(SHOT_FROM, (0, 1, 3))},
            {"t": 2.2, "position": list(SHOT_TO), "rotation": look_at(SHOT_TO, SHOT_LOOK)},
            {"t": 7.0, "position": list(SHOT_DRIFT), "rotation": look_at(SHOT_DRIFT, SHOT_LOOK)}]
    return {"name": "PickupCam", "active": False,
            "transform": {"position": list(SHOT_FROM)},
            "components": [
                {"type": "Camera", "fields": {"fieldOfView": 58, "nearClip": 0.2,
                                              "farClip": 600, "backgroundColor": "#9fd3f0ff"}},
                {"type": "Animator", "enabled": False, "fields": {
                    "entry": "playerPickupCam",
                    "states": [{"name": "playerPickupCam", "tracks": [
                        {"target": "", "ease": "inOutSine", "keys": keys}]}]}},
                # The shot swings wide of the car; beside a building it is pulled in, between
                # the car and the wall, rather than looking out through a roof or a facade.
                {"type": "ShotClearance", "fields": {"pivotHeight": 1.0, "radius": 0.3}}]}


def taxi_point(c):
    """Where boarding passengers walk to and where passengers get out: by the car's right-hand
    side, on the road (the car's origin is the wheel centres' plane), facing the kerb."""
    w, _, _ = c["size"]
    return {"name": "TaxiPoint", "transform": {"position": [round(w / 2 + 0.7, 2),
                                                            -WHEEL_RADIUS + 0.04, 0],
                                               "rotation": [0, 90, 0]}}


# How the cars are put back (CarRecovery): only on the level's roads (tools/make_levels.py tags
# their strips "Road"), and after 4 s of being asked to move without getting a metre away.
RECOVERY = {"roadTag": "Road", "stuckSeconds": 4, "stuckDistance": 1, "stuckClearance": 1,
            "stuckBackoff": 6}


# Every car's sounds (CarAudio): its engine note rises from idle to topPitch at its own top speed;
# the tyres squeal past squealSlip m/s sideways or squealTurn m/s² of cornering;
# contacts from bumpImpulse N·s make a bump, from crashImpulse a crash. Clips: tools/make_sounds.
CAR_AUDIO = {"idlePitch": 0.7, "topPitch": 1.9, "throttlePitch": 0.15, "idleVolume": 0.35,
             "fullVolume": 0.8, "squealSlip": 3.5, "squealTurn": 13, "squealSpeed": 25,
             "bumpImpulse": 150, "crashImpulse": 3000}
CAR_SOUNDS = [("Engine", "engine.wav", 0.35, True), ("Squeal", "squeal.wav", 0.6, True),
              ("Bump", "bump.wav", 0.8, False), ("Crash", "crash.wav", 1.0, False),
              ("Horn", "horn.wav", 0.9, False)]


def car_sounds():
    """The CarAudio component and the Sounds object holding its sources."""
    fields = {f"{name.lower()}Sound": f"./Sounds/{name}" for name, *_ in CAR_SOUNDS}
    sounds = {"name": "Sounds", "children": [
        {"name": name, "components": [{"type": "AudioSource", "fields": {
            "clip": f"sounds/{clip}", "volume": volume, "loop": loop}}]}
        for name, clip, volume, loop in CAR_SOUNDS]}
    return {"type": "CarAudio", "fields": {**fields, **CAR_AUDIO}}, sounds


def car(c):
    w, h, l = c["size"]
    audio, sounds = car_sounds()
    ride = RIDE
    # The solid reaches down to the wheel centres' plane, the body's origin and centre of mass,
    # not just the painted body above the wheels: a post or a wall then meets the car at the
    # height of its centre of mass, rather than only above it, which pitched the nose up and stood
    # the car on its tail against a lamp post, its front wheels in the air.
    top = ride + h + 0.6
    return {"objects": [{
        "name": c["name"], "tag": "Player",
        "components": [
            {"type": "RigidBody", "fields": {"mass": c["mass"], "angularDrag": 0.5}},
            {"type": "Collider", "fields": {"shape": "box", "size": [w, round(top, 3), l],
                                            "center": [0, round(top / 2, 3), 0]}},
            {"type": "CarController", "fields": {
                "engineForce": c["engineForce"], "brakeForce": c["brakeForce"],
                "topSpeed": c["topSpeed"], "maxSteerAngle": c["maxSteerAngle"],
                "grip": c["grip"], "drive": c["drive"],
                "wheelPositions": [list(p) for p in wheel_positions(c)],
                "wheelObjects": [f"./Wheels/Wheel{i}" for i in range(4)],
                "wheelRadius": WHEEL_RADIUS}},
            {"type": "PlayerCollision", "fields": {"taxiPoint": "./TaxiPoint",
                                                   "camanim": "./PickupCam",
                                                   "maincamera": "CameraRig"}},
            {"type": "CarRecovery", "fields": dict(RECOVERY)},
            audio,
            {"type": "CarLights", "fields": dict(LIGHTS)},
        ],
        "children": car_body(c) + [taxi_point(c), pickup_camera(), sounds],
    }]}


def rect(amin, amax, omin, omax):
    return {"type": "UIRect", "fields": {"anchorMin": amin, "anchorMax": amax,
                                         "offsetMin": omin, "offsetMax": omax}}


def widget(name, r, colour, text=None, size=28, children=None, texture=None):
    image = {"color": colour}
    if texture:
        image["texture"] = texture
    comps = [r, {"type": "Image", "fields": image}]
    o = {"name": name, "components": comps}
    kids = list(children or [])
    if text:
        kids.append({"name": "Label", "components": [
            rect([0, 0], [1, 1], [0, 0], [0, 0]),
            {"type": "TextLabel", "fields": {"text": text, "size": size,
                                             "color": "#ffffffff"}}]})
    if kids:
        o["children"] = kids
    return o


def driving_controls():
    """Pedals bottom right in every mode; left/right buttons (mode 0), the wheel (mode 2) and a
    tilt hint (mode 1) bottom left. Sizes are reference pixels of a 1280x720 canvas."""
    br = [1, 1]
    bl = [0, 1]
    pedals = {"name": "Pedals", "components": [rect([0, 0], [1, 1], [0, 0], [0, 0])],
              "children": [
                  widget("Gas", rect(br, br, [-150, -250], [-40, -40]), "#ffffffff", "GO",
                         texture="textures/gas_pedal.png"),
                  widget("Brake", rect(br, br, [-290, -190], [-170, -40]), "#ffffffff", "STOP",
                         texture="textures/brake_pedal.png"),
              ]}
    buttons = {"name": "Buttons", "components": [rect([0, 0], [1, 1], [0, 0], [0, 0])],
               "children": [
                   widget("Left", rect(bl, bl, [40, -180], [170, -40]), "#ffffff55", "<", 48),
                   widget("Right", rect(bl, bl, [190, -180], [320, -40]), "#ffffff55", ">", 48),
               ]}
    wheel = {"name": "WheelGroup", "components": [rect([0, 0], [1, 1], [0, 0], [0, 0])],
             "children": [widget("Wheel", rect(bl, bl, [40, -300], [300, -40]), "#ffffffff",
                                 texture="textures/wheel.png")]}
    tilt = {"name": "TiltGroup", "components": [rect([0, 0], [1, 1], [0, 0], [0, 0])],
            "children": [widget("TiltHint", rect(bl, bl, [40, -110], [420, -40]), "#00000055",
                                "Tilt to steer", 26)]}
    return {"objects": [{
        "name": "DrivingControls",
        "components": [
            {"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "order": 5}},
            {"type": "DrivingControls", "fields": {
                "pedals": "./Pedals", "buttons": "./Buttons", "tiltGroup": "./TiltGroup",
                "wheelGroup": "./WheelGroup", "gasPedal": "./Pedals/Gas",
                "brakePedal": "./Pedals/Brake", "leftButton": "./Buttons/Left",
                "rightButton": "./Buttons/Right", "wheel": "./WheelGroup/Wheel"}},
        ],
        "children": [pedals, buttons, tilt, wheel],
    }]}


# The driving view: what the camera rig and the level's orbiting camera both see through.
VIEW = {"fieldOfView": 60, "nearClip": 0.2, "farClip": 600, "backgroundColor": "#9fd3f0ff"}


def world_objects():
    """Camera rig, sun, sky and fog shared by the driving scenes."""
    return [
        {"name": "CameraRig", "transform": {"position": [0, 3, -7]},
         "components": [{"type": "CarCamera", "fields": {}},
                        {"type": "Camera", "fields": dict(VIEW)}]},
        {"name": "Sun", "components": [
            {"type": "DirectionalLight", "fields": {"direction": [-0.4, -1.0, 0.3],
                                                    "color": "#fff4e0ff", "intensity": 1.0}},
            # The fog closes in before the city's wall, so the edge fades into the horizon of the
            # sky, which has the fog's colour.
            {"type": "SceneLighting", "fields": {"ambientColor": "#7a8aa0ff", "fog": True,
                                                 "fogColor": "#c9dde8ff", "fogStart": 60,
                                                 "fogEnd": 260, "shadowStrength": 0.55,
                                                 "sky": True, "skyColor": "#4f8fd6ff"}}]},
    ]


def gameplay():
    cars = [c["name"] for c in CARS]
    n = level_count()
    return {"scene": "GamePlay", "objects": [
        {"include": "ui/level_panels.json"},
        # Behind the result panels the level controller switches this on where the player's view
        # was, and it circles the taxi. It comes before every other camera of the scene, so it
        # takes the view from whichever one is drawing then (the rig, or a pick-up shot).
        {"name": "OrbitCamera", "active": False,
         "components": [{"type": "Camera", "fields": dict(VIEW)},
                        {"type": "CameraRotate", "fields": {"speedMod": 0.5}}]},
        {"name": "Levelloading", "components": [{"type": "Levelloading", "fields": {
            "Levels": [f"Levels/Level{i}" for i in range(1, n + 1)],
            "Players": [f"Players/{c}" for c in cars],
            "startCubes": [f"Levels/Level{i}/Start" for i in range(1, n + 1)]}}]},
        # Deferred: the loader has only the level played read and built (Levelloading).
        {"name": "Levels", "children": [{"include": f"levels/level{i}.json", "name": f"Level{i}",
                                         "active": False, "deferred": True}
                                        for i in range(1, n + 1)]},
        {"name": "Players", "children": [{"include": f"cars/{c}.json", "active": False}
                                         for c in cars]},
        *world_objects(),
        # The street's hum under everything, from the level's start (tools/make_sounds).
        {"name": "CityAmbience", "components": [{"type": "AudioSource", "fields": {
            "clip": "sounds/city.ogg", "volume": 0.45, "loop": True, "playOnCreate": True}}]},
    ]}


YARD = 300.0  # the driving yard's ground, a square
YARD_WALL = 2.0


def yard_wall():
    """A wall along the yard's edge, so a car cannot drive off it: solid and untagged, like a
    building in a level."""
    half = YARD / 2 - YARD_WALL / 2
    sides = [("South", (0, -half), (YARD, YARD_WALL)), ("North", (0, half), (YARD, YARD_WALL)),
             ("West", (-half, 0), (YARD_WALL, YARD)), ("East", (half, 0), (YARD_WALL, YARD))]
    return {"name": "YardWall", "children": [
        {"name": f"Wall{name}", "transform": {"position": [x, 1.5, z], "scale": [sx, 3, sz]},
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#9a8f80ff",
                                                            "static": True}},
                        {"type": "Collider", "fields": {"shape": "box"}}]}
        for name, (x, z), (sx, sz) in sides]}


def playground():
    """A yard of obstacles to try the cars and the three control modes in. Its ground is all
    road, for the cars' recovery: anywhere in the yard is somewhere to put a car back."""
    objs = [{"name": "Ground", "tag": "Road",
             "transform": {"position": [0, -0.5, 0], "scale": [YARD, 1, YARD]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box",
                                                                "color": "#6a9a55ff",
                                                                "static": True}},
                            {"type": "Collider", "fields": {"shape": "box"}}]}]
    obstacles = []
    k = 0
    for ring, radius in enumerate((25, 45, 70)):
        count = 8 + ring * 6
        for j in range(count):
            import math
            a = 2 * math.pi * j / count + ring * 0.3
            x, z = radius * math.cos(a), radius * math.sin(a)
            h = 1.0 + (j % 3)
            colour = ["#e8742aff", "#d8d2c4ff", "#2f7de1ff"][ring]
            obstacles.append({"name": f"Box{k}", "tag": "Fail",
                              "transform": {"position": [round(x, 2), h / 2, round(z, 2)],
                                            "rotation": [0, round(math.degrees(a), 1), 0],
                                            "scale": [2, h, 2]},
                              "components": [{"type": "MeshRenderer", "fields": {
                                  "mesh": "box", "color": colour, "static": True}},
                                  {"type": "Collider", "fields": {"shape": "box"}}]})
            k += 1
    objs.append({"name": "Obstacles", "children": obstacles})
    objs.append(yard_wall())
    objs.append({"name": "Ramp", "transform": {"position": [0, 0.6, 35], "rotation": [-8, 0, 0],
                                               "scale": [8, 0.4, 10]},
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box",
                                                                    "color": "#b9b6adff",
                                                                    "static": True}},
                                {"type": "Collider", "fields": {"shape": "box"}}]})
    objs.append({"include": "cars/car0.json", "transform": {"position": [0, 0.6, 0]}})
    objs.extend(world_objects())
    objs.append({"include": "ui/driving_controls.json"})
    # The panel that switches the control mode, top left.
    tl = [0, 0]
    buttons = []
    for i, (label, mode) in enumerate((("Buttons", 0), ("Tilt", 1), ("Wheel", 2))):
        b = widget(f"Mode{mode}", rect(tl, tl, [20 + i * 150, 20], [160 + i * 150, 80]),
                   "#203040dd", label, 26)
        b["components"].append({"type": "Button", "fields": {
            "target": "PlaygroundPanel", "call": "playgroundPanel.setMode", "arg": mode}})
        buttons.append(b)
    reset = widget("Reset", rect(tl, tl, [470, 20], [610, 80]), "#203040dd", "Reset", 26)
    reset["components"].append({"type": "Button", "fields": {
        "target": "PlaygroundPanel", "call": "playgroundPanel.resetCar"}})
    buttons.append(reset)
    objs.append({"name": "PlaygroundPanel",
                 "components": [{"type": "Canvas", "fields": {"order": 10}},
                                {"type": "playgroundPanel", "fields": {
                                    "car": "car0", "modeLabel": "./ModeLabel"}}],
                 "children": buttons + [{"name": "ModeLabel", "components": [
                     rect(tl, tl, [20, 90], [600, 130]),
                     {"type": "TextLabel", "fields": {"text": "", "size": 24,
                                                      "alignment": "left",
                                                      "color": "#ffffffff"}}]}]})
    return {"scene": "Playground", "objects": objs}


def generate(scenes, assets=None):
    """Writes this tool's files into the folder `scenes` (assets: none)."""
    for c in CARS:
        write(scenes / "cars" / f"{c['name']}.json", car(c), TOOL)
    write(scenes / "ui" / "driving_controls.json", driving_controls(), TOOL)
    write(scenes / "gameplay.json", gameplay(), TOOL)
    write(scenes / "playground.json", playground(), TOOL)


if __name__ == "__main__":
    generate(ROOT / "scenes")
