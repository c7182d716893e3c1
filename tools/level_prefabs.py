"""The reusable pieces of a level, written to scenes/prefabs/ by tools/make_levels.py: the
people (figures, passengers, pedestrians), the pick-up and drop-off points, the guidance arrow and
the hail volume. A level file places each with {"include": "../prefabs/<name>.json", "name": ...,
"transform": ..., "fields": {...}}; scenes/README.md says what each one expects.

Conventions every prefab keeps, so a level designer can place them by eye:
- the origin is on the ground (feet, the road surface), +Z is where it faces or runs, +X its right;
- nothing inside refers to the level: references that differ per place are left for the include's
  "fields" (a point's passengers and next stage), and a point's own stage is its parent ("..").
"""
import math

from content_kit import mesh

# ---------------------------------------------------------------- people

SKIN = ["#f1c9a5ff", "#c68c5fff", "#8d5a3bff", "#e8b896ff"]

# A look: clothes and hair by part, and what sets it apart at a glance.
LOOKS = {
    "suit": dict(skin=SKIN[0], top="#23324aff", legs="#1c2433ff", shoes="#151515ff",
                 hair="#3b2a1eff", extra="tie"),
    "dress": dict(skin=SKIN[1], top="#c8323cff", legs=SKIN[1], shoes="#2a1a12ff",
                  hair="#1b1410ff", extra="skirt"),
    "casual": dict(skin=SKIN[3], top="#2f8f57ff", legs="#3a5f9bff", shoes="#e8e8e8ff",
                   hair="#6b4a2bff", extra="cap"),
    "elder": dict(skin=SKIN[0], top="#7b7f86ff", legs="#5a4636ff", shoes="#2b2b2bff",
                  hair="#e6e6e6ff", extra="hat"),
    "jogger": dict(skin=SKIN[2], top="#f08a24ff", legs="#202020ff", shoes="#f4f4f4ff",
                   hair="#101010ff", extra=None),
    "student": dict(skin=SKIN[3], top="#6c4bb4ff", legs="#34495eff", shoes="#c0392bff",
                    hair="#c98b3aff", extra="bag"),
}
PASSENGER_LOOKS = ["suit", "dress", "casual", "elder"]
PEDESTRIAN_LOOKS = ["jogger", "student", "casual", "elder"]

HIP = 0.95       # hip joint above the feet
SHOULDER = 0.56  # shoulder joints above the hips
NECK = 0.62      # neck above the hips


def joint(name, pos, children):
    """A pivot the animator turns (hip, shoulder, neck) holding the meshes that hang from it."""
    return {"name": name, "transform": {"position": list(pos)}, "children": children}


def figure_parts(look):
    """A low-poly person about 1.75 m tall, feet at the origin, facing +Z. The joints carry the
    names the animator's presets move: LeftLeg, RightLeg, Body and, on it, LeftArm, RightArm and
    Head."""
    k = LOOKS[look]
    legs = [joint(side + "Leg", (x, HIP, 0), [
        mesh("Thigh", "box", (0, -0.44, 0), (0.15, 0.88, 0.17), k["legs"]),
        mesh("Shoe", "box", (0, -0.9, 0.05), (0.16, 0.1, 0.27), k["shoes"]),
    ]) for side, x in (("Left", -0.11), ("Right", 0.11))]
    arms = [joint(side + "Arm", (x, SHOULDER, 0), [
        mesh("Sleeve", "box", (0, -0.26, 0), (0.12, 0.56, 0.14), k["top"]),
        mesh("Hand", "sphere", (0, -0.58, 0), (0.11, 0.12, 0.11), k["skin"]),
    ]) for side, x in (("Left", -0.28), ("Right", 0.28))]
    head = [
        mesh("Neck", "cylinder", (0, 0.03, 0), (0.1, 0.05, 0.1), k["skin"]),
        mesh("Face", "sphere", (0, 0.18, 0), (0.26, 0.28, 0.26), k["skin"]),
        mesh("Hair", "sphere", (0, 0.24, -0.02), (0.28, 0.2, 0.28), k["hair"]),
        mesh("LeftEye", "sphere", (-0.055, 0.2, 0.12), (0.04, 0.045, 0.03), "#1a1a1aff"),
        mesh("RightEye", "sphere", (0.055, 0.2, 0.12), (0.04, 0.045, 0.03), "#1a1a1aff"),
        mesh("Nose", "box", (0, 0.15, 0.13), (0.04, 0.06, 0.04), k["skin"]),
    ]
    if k["extra"] == "cap":
        head += [mesh("Cap", "cylinder", (0, 0.31, 0), (0.29, 0.05, 0.29), k["top"]),
                 mesh("Peak", "box", (0, 0.29, 0.16), (0.22, 0.03, 0.14), k["top"])]
    elif k["extra"] == "hat":
        head += [mesh("Brim", "cylinder", (0, 0.3, 0), (0.4, 0.015, 0.4), "#3a3026ff"),
                 mesh("Crown", "cylinder", (0, 0.37, 0), (0.26, 0.07, 0.26), "#3a3026ff")]
    body = [
        mesh("Hips", "box", (0, 0.03, 0), (0.4, 0.16, 0.23), k["legs"]),
        mesh("Torso", "box", (0, 0.32, 0), (0.44, 0.56, 0.25), k["top"], shadow=True),
    ]
    if k["extra"] == "skirt":
        body.append(mesh("Skirt", "cylinder", (0, -0.1, 0), (0.5, 0.2, 0.34), k["top"]))
    elif k["extra"] == "tie":
        body += [mesh("Shirt", "box", (0, 0.42, 0.121), (0.14, 0.3, 0.02), "#f2f2f2ff"),
                 mesh("Tie", "box", (0, 0.38, 0.128), (0.05, 0.28, 0.02), "#b0302aff")]
    elif k["extra"] == "bag":
        body.append(mesh("Backpack", "box", (0, 0.33, -0.19), (0.34, 0.4, 0.14), "#2d3e50ff"))
    body += arms + [joint("Head", (0, NECK, 0), head)]
    return legs + [joint("Body", (0, HIP, 0), body)]


# People's limbs only show: off screen their animators leave them be, while the figure still moves
# and falls (see the prefabs in scenes/README.md).
CULLING = "parts"


def person_animator(entry, extra_states=()):
    """Idle, Walk and a fall on the trigger "Dead", driven by the bools the passengers' walk sets
    ("Walk", then "Idle" once arrived)."""
    states = [{"name": "Idle", "preset": "idle"},
              {"name": "Walk", "preset": "walk", "period": 0.9},
              {"name": "Dead", "preset": "fall", "duration": 0.7}, *extra_states]
    return {"type": "Animator", "fields": {
        "entry": entry,
        "culling": CULLING,
        "states": states,
        "transitions": [
            {"to": "Dead", "trigger": "Dead"},
            {"from": "*", "to": "Walk", "bool": "Walk", "value": True},
            {"from": "Walk", "to": "Idle", "bool": "Walk", "value": False},
            {"from": "*", "to": "Idle", "bool": "Idle", "value": True},
        ]}}


def figure(look):
    """A person and its animator. Waiting passengers hail the taxi until they set off."""
    return {"name": "Figure",
            "components": [person_animator("Hail", [{"name": "Hail", "preset": "hail"}])],
            "children": figure_parts(look)}


def passenger(look):
    """Someone who rides the taxi: the walk script on a root that holds the figure. A second
    passenger who gets out beside the first places the same figure off centre (see the README)."""
    return {"name": "Passenger",
            "components": [{"type": "PassengerMovement", "fields": {"charSpeed": 2.5}}],
            "children": [{"include": f"figure_{look}.json"}]}


PATROL = 20.0      # m a pedestrian walks before turning back
STROLL_SPEED = 1.3  # m/s
TURN = 0.6         # s to turn round


def pedestrian(look):
    """Someone out for a walk: strolls PATROL metres along its +Z and back, for ever, and falls
    when the taxi hits it. The root is only the place; "Walker" is the body the taxi can hit
    ("Civilian", a solid collider) and carries the animator that the hit sets "Dead" on."""
    leg = PATROL / STROLL_SPEED
    turn_back = [0, 180, 0]
    keys = [{"t": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
            {"t": round(leg, 3), "position": [0, 0, PATROL], "rotation": [0, 0, 0]},
            {"t": round(leg + TURN, 3), "position": [0, 0, PATROL], "rotation": turn_back},
            {"t": round(2 * leg + TURN, 3), "position": [0, 0, 0], "rotation": turn_back},
            {"t": round(2 * leg + 2 * TURN, 3), "position": [0, 0, 0], "rotation": [0, 360, 0]}]
    stroll = {"name": "Stroll", "preset": "walk", "period": 1.0, "swing": 24, "armSwing": 20,
              "blendIn": 0, "tracks": [{"target": "", "relative": True, "keys": keys}]}
    animator = {"type": "Animator", "fields": {
        "entry": "Stroll",
        "culling": CULLING,
        "states": [stroll, {"name": "Dead", "preset": "fall", "duration": 0.7}],
        "transitions": [{"to": "Dead", "trigger": "Dead"}]}}
    walker = {"name": "Walker", "tag": "Civilian",
              "components": [{"type": "Collider", "fields": {"shape": "box",
                                                             "size": [0.7, 1.8, 0.6],
                                                             "center": [0, 0.9, 0]}},
                             animator],
              "children": figure_parts(look)}
    return {"name": "Pedestrian", "children": [walker]}


# ---------------------------------------------------------------- points

POINT_COLOURS = {"Pick": ("#ffc400", "Pick-up"), "Drop": ("#22e07a", "Drop-off")}
RING_OUTER, RING_INNER = 4.2, 3.6


def ring_mesh(inner, outer, segments=40):
    """A flat annulus in XZ, as data for a custom mesh."""
    verts, idx = [], []
    for s in range(segments):
        a = 2 * math.pi * s / segments
        c, d = math.cos(a), math.sin(a)
        verts += [[round(inner * c, 4), 0, round(inner * d, 4)],
                  [round(outer * c, 4), 0, round(outer * d, 4)]]
    for s in range(segments):
        i0, o0 = 2 * s, 2 * s + 1
        i1, o1 = (2 * s + 2) % (2 * segments), (2 * s + 3) % (2 * segments)
        idx += [i0, o0, o1, i0, o1, i1]
    return verts, idx


def point(tag):
    """A pick-up ("Pick") or drop-off ("Drop") point: the trigger the taxi drives into, on the
    lane, and a column of light with a ring on the road, seen from blocks away. The taxi stops
    where it first touches the trigger, inside the ring."""
    hue, _ = POINT_COLOURS[tag]
    verts, idx = ring_mesh(RING_INNER, RING_OUTER)
    return {"name": "PickUp" if tag == "Pick" else "DropOff", "tag": tag,
            "components": [
                {"type": "Collider", "fields": {"shape": "box", "size": [4.5, 3, 3],
                                                "center": [0, 1.5, 0], "trigger": True}},
                {"type": "PickPoint", "fields": {"deactiveObj": ".."}}],
            "children": [
                {"name": "Ring", "transform": {"position": [0, 0.07, 0]},
                 "components": [{"type": "MeshRenderer", "fields": {
                     "mesh": "custom", "vertices": verts, "indices": idx,
                     "color": hue + "f0"}}]},
                mesh("Floor", "cylinder", (0, 0.05, 0), (2 * RING_INNER, 0.01, 2 * RING_INNER),
                     hue + "40"),
                # The wide glow starts above the car's roof, so that it does not fog the view
                # of the passengers in the camera shot; the core comes down to the ring.
                mesh("Column", "cylinder", (0, 18, 0), (2.6, 15, 2.6), hue + "48"),
                mesh("Core", "cylinder", (0, 16.5, 0), (0.7, 16.5, 0.7), hue + "80"),
            ]}


# ---------------------------------------------------------------- guidance and hailing

ARROW_LENGTH, ARROW_WIDTH = 15.0, 5.0


def arrow():
    """A strip of arrows on the road, ARROW_LENGTH long, running towards its +Z. The strip's
    texture repeats along it and DirectionArrowAnim scrolls it the way the arrows point."""
    return {"name": "Arrow", "children": [{
        "name": "Strip",
        "transform": {"position": [0, 0.06, 0], "rotation": [0, -90, 0],
                      "scale": [ARROW_LENGTH / 10, 1, ARROW_WIDTH / 10]},
        "components": [
            {"type": "MeshRenderer", "fields": {
                "mesh": "plane", "texture": "textures/arrow.png", "color": "#ffffffe6",
                "textureScale": [ARROW_LENGTH / ARROW_WIDTH, 1]}},
            {"type": "DirectionArrowAnim", "fields": {"scrollSpeed": 0.8}}],
    }]}


def hail_volume():
    """Where the waiting passengers call out to the taxi: a volume over the lane that the taxi
    crosses on its way in. Male voice unless the include sets taxicalling.isFemale."""
    return {"name": "HailVolume",
            "components": [
                {"type": "Collider", "fields": {"shape": "box", "size": [6, 4, 10],
                                                "center": [0, 2, 0], "trigger": True}},
                {"type": "taxicalling", "fields": {"isFemale": False}}]}


def night():
    """The night look: a level that includes this prefab is played at night (engine/scene/
    NightLook.h): the sun and ambient light turned down, the lamps and lit windows on. Include it
    directly in the level, beside the scenery, which it finds as ../Scenery."""
    return {"name": "Night", "components": [{"type": "NightLook", "fields": {
        "city": "../Scenery", "lights": "../Scenery/NightLights",
        "dayTexture": "textures/facades.png", "nightTexture": "textures/facades_night.png"}}]}


def prefabs():
    """Every prefab file by name (without .json)."""
    out = {"night": night()}
    for look in PASSENGER_LOOKS:
        out[f"figure_{look}"] = figure(look)
        out[f"passenger_{look}"] = passenger(look)
    for look in PEDESTRIAN_LOOKS:
        out[f"pedestrian_{look}"] = pedestrian(look)
    out["pickup_point"] = point("Pick")
    out["dropoff_point"] = point("Drop")
    out["arrow"] = arrow()
    out["hail_volume"] = hail_volume()
    return out
