"""The city's crowd: the pool of walkers in each level's scenery and the walker prefabs they are
made from. make_levels.py calls pool() for each city and prefabs() for the prefab files.

Every walker walks a loop round two neighbouring blocks (side by side, or one above the other),
on the road network's pavement loops, and crosses the road between them twice on its zebras. Nothing of a loop is on a road except the zebras, and it keeps well inside the
kerb, so the stops (in the lane along the kerb) stay clear. The pool is generated switched off:
a level's Crowd script switches on as many as the level uses (scenes/README.md).
"""
import random

import level_prefabs
import road_network

BLOCK = 48.0
INNER = 36.0          # a block's side, kerb to kerb
PER_BLOCK = 4         # walkers in the pool for each block
HEIGHT = 0.2          # the pavement's top
FAR_DEPTH = 35.0      # m in front of the camera
FAR_EVERY = 4         # frames
LOOKS = level_prefabs.PEDESTRIAN_LOOKS


def animator():
    """Idle and Walk on the "Walk" bool the script sets, and the fall on "Dead", which nothing
    leads out of: someone the taxi hit stays down."""
    return {"type": "Animator", "fields": {
        "entry": "Idle",
        "culling": level_prefabs.CULLING,
        # Beyond FAR_DEPTH a walk's swing is a few pixels: the parts keep up every FAR_EVERY frames.
        "farDepth": FAR_DEPTH, "farEvery": FAR_EVERY,
        "states": [{"name": "Idle", "preset": "idle"},
                   {"name": "Walk", "preset": "walk", "period": 0.9},
                   {"name": "Dead", "preset": "fall", "duration": 0.7}],
        "transitions": [
            {"to": "Dead", "trigger": "Dead"},
            {"from": "Idle", "to": "Walk", "bool": "Walk", "value": True},
            {"from": "Walk", "to": "Idle", "bool": "Walk", "value": False}]}}


# A part of a walker that would cover fewer pixels across than this is not drawn: an eye or a
# hand a street away, whose triangles the driver pays for like near ones.
HIDE_BELOW_PIXELS = 1.5


def low_detail(parts):
    """The figure's round parts cut coarsely, and every part left out once it is under
    HIDE_BELOW_PIXELS on screen: a crowd of them is most of a frame's triangles, and a hand or an
    eye a street away is a few pixels however finely it is cut."""
    for part in parts:
        for c in part.get("components", []):
            if c["type"] != "MeshRenderer":
                continue
            if c["fields"]["mesh"] in ("sphere", "cylinder"):
                c["fields"]["detail"] = "low"
            c["fields"]["hideBelowPixels"] = HIDE_BELOW_PIXELS
        low_detail(part.get("children", []))
    return parts


def walker_prefab(look):
    """A walker of the crowd: the CrowdWalker script on the root, which it moves; "Walker" below
    it is the body the taxi can hit ("Civilian", a solid collider) with the animator that the
    script sets "Walk" on and the hit sets "Dead" on."""
    body = {"name": "Walker", "tag": "Civilian",
            "components": [{"type": "Collider", "fields": {"shape": "box",
                                                           "size": [0.7, 1.8, 0.6],
                                                           "center": [0, 0.9, 0]}},
                           animator()],
            "children": low_detail(level_prefabs.figure_parts(look))}
    return {"name": "CrowdWalker",
            "components": [{"type": "CrowdWalker", "fields": {"speed": 1.3}}],
            "children": [body]}


def prefabs():
    return {f"crowd_{look}": walker_prefab(look) for look in LOOKS}


def r2(v):
    return round(v, 2)


# Where the road network (tools/road_network.py) has its pavement loops and zebras: a walker on
# them is where the traffic looks for people to stop for.
H = INNER / 2 - road_network.WALK_IN                      # the walk line from a block's centre
ZEBRA = 6.0 + road_network.ZEBRA_GAP + road_network.ZEBRA_WIDTH / 2  # from the crossing's centre


def pair_loop(bx, bz, east):
    """The loop round block (bx, bz) and its neighbour to the east (or north), walked anticlockwise
    seen from above, on the pavement loops of the two blocks and over the two zebras between
    them; and the indices of the two zebra stretches."""
    h, z = H, BLOCK / 2 - ZEBRA   # a zebra's line from the block's centre
    cx, cz = BLOCK * bx + BLOCK / 2, BLOCK * bz + BLOCK / 2
    if east:
        ex = cx + BLOCK
        pts = [(cx - h, cz - h), (cx + h, cz - h), (cx + h, cz - z), (ex - h, cz - z),
               (ex - h, cz - h), (ex + h, cz - h), (ex + h, cz + h), (ex - h, cz + h),
               (ex - h, cz + z), (cx + h, cz + z), (cx + h, cz + h), (cx - h, cz + h)]
        zebras = [2, 8]
    else:
        nz = cz + BLOCK
        pts = [(cx - h, cz - h), (cx + h, cz - h), (cx + h, cz + h), (cx + z, cz + h),
               (cx + z, nz - h), (cx + h, nz - h), (cx + h, nz + h), (cx - h, nz + h),
               (cx - h, nz - h), (cx - z, nz - h), (cx - z, cz + h), (cx - h, cz + h)]
        zebras = [3, 9]
    return [[r2(x), r2(z)] for x, z in pts], zebras


def pool(nx, nz, seed):
    """The pool group for a city of nx by nz blocks: PER_BLOCK walkers for each block, each on a
    loop that takes in its block, in looks and speeds picked by the city's seed."""
    rnd = random.Random(seed * 7919 + 1)
    walkers = []
    for bz in range(nz):
        for bx in range(nx):
            for k in range(PER_BLOCK):
                east = (k % 2 == 0) if nx > 1 and nz > 1 else nx > 1
                ox, oz = bx, bz
                if east and bx == nx - 1:
                    ox -= 1
                if not east and bz == nz - 1:
                    oz -= 1
                path, zebras = pair_loop(ox, oz, east)
                start = path[rnd.randrange(len(path))]
                walkers.append({
                    "include": f"../prefabs/crowd_{rnd.choice(LOOKS)}.json",
                    "name": f"Walker{len(walkers)}", "active": False,
                    "transform": {"position": [start[0], HEIGHT, start[1]]},
                    "fields": {"CrowdWalker": {"path": path, "zebras": zebras,
                                               "speed": r2(rnd.uniform(1.1, 1.5))}}})
    return {"name": "CrowdPool", "children": walkers}
