"""The road network of a level's city, as the traffic, the crowds and the autopilot read it:
written by tools/make_levels.py into scenes/roads/levelN.json, which each scenery file includes.

It is one object, "RoadNetwork", with a RoadNetwork component (engine/vehicle/RoadNetwork.h)
whose fields are parallel arrays, each entry one thing of the network (scenes/README.md, "The
road network", says what each field holds):

- crossings: centre, which arms it has (a bit each: 1 north, 2 east, 4 south, 8 west) and, for
  each of its four arms in that order, the traffic-light group that lets traffic in from that arm
  (0 north-south, 1 east-west, -1 no arm);
- lanes: one directed lane each way between neighbouring crossings, its centre line from the
  kerb edge of one crossing box to the next, 3 m right of the road's middle;
- turns: which lane may follow which at a crossing, straight, left or right (no U-turns);
- zebras: one across each arm of each crossing, just outside its box;
- pavements: one walking loop round each block, a fixed distance in from the kerb;
- stops: the middle of each block side, in the lane along it.

Everything follows from the grid in make_levels.py, so the same map always gives the same file.
"""

# The grid's constants are make_levels.py's; passed in so that this file owns no copy of them.
ARMS = ("north", "east", "south", "west")
ARM_DIR = {0: (0, 1), 1: (1, 0), 2: (0, -1), 3: (-1, 0)}  # (di, dj) of each arm
YAW_OF_DIR = {(0, 1): 0, (1, 0): 90, (0, -1): 180, (-1, 0): 270}
TURN_OF_YAW_CHANGE = {0: "straight", 90: "right", 270: "left"}

# Where the walkers cross and the traffic stops for them; make_levels.py paints its stripes here.
ZEBRA_WIDTH = 2.2    # along the road
ZEBRA_GAP = 0.6      # from the crossing box's edge to the zebra
WALK_IN = 1.5        # the pavement walking line, in from the kerb


def r2(v):
    return round(v, 2)


def v3(x, z):
    return [r2(x), 0, r2(z)]


def network(grid, block, lane, road):
    nx, nz = grid.nx, grid.nz
    half = road / 2
    crossings = [(i, j) for j in range(nz + 1) for i in range(nx + 1)]
    index = {c: k for k, c in enumerate(crossings)}

    def arms_of(i, j):
        return [a for a, (di, dj) in ARM_DIR.items()
                if 0 <= i + di <= nx and 0 <= j + dj <= nz]

    f = {k: [] for k in ("crossingCentres", "crossingArms", "armLightGroups",
                         "laneStarts", "laneEnds", "laneFrom", "laneTo", "laneFromArm",
                         "laneToArm", "turnFrom", "turnTo", "turnKinds",
                         "zebraStarts", "zebraEnds", "zebraWidths", "zebraCrossing", "zebraArm",
                         "pavementPoints", "pavementLoopStarts",
                         "stopPositions", "stopYaws", "stopLanes")}
    for (i, j) in crossings:
        arms = arms_of(i, j)
        f["crossingCentres"].append(v3(block * i, block * j))
        f["crossingArms"].append(sum(1 << a for a in arms))
        f["armLightGroups"] += [(a % 2) if a in arms else -1 for a in range(4)]

    # Lanes: leaving crossing (i, j) by arm a, arriving at the neighbour on the opposite arm.
    lanes = {}
    for (i, j) in crossings:
        for a in arms_of(i, j):
            di, dj = ARM_DIR[a]
            cx, cz = block * i, block * j
            right = (dj, -di)  # the driver's right
            off = (right[0] * lane, right[1] * lane)
            start = (cx + di * half + off[0], cz + dj * half + off[1])
            end = (cx + di * (block - half) + off[0], cz + dj * (block - half) + off[1])
            lanes[(i, j, a)] = len(f["laneStarts"])
            f["laneStarts"].append(v3(*start))
            f["laneEnds"].append(v3(*end))
            f["laneFrom"].append(index[(i, j)])
            f["laneTo"].append(index[(i + di, j + dj)])
            f["laneFromArm"].append(a)
            f["laneToArm"].append((a + 2) % 4)

    # Turns: a lane arriving at a crossing may go on by any other arm of it.
    for (i, j, a), k in lanes.items():
        di, dj = ARM_DIR[a]
        ti, tj = i + di, j + dj
        yaw = YAW_OF_DIR[(di, dj)]
        for b in arms_of(ti, tj):
            if b == (a + 2) % 4:
                continue
            change = (YAW_OF_DIR[ARM_DIR[b]] - yaw) % 360
            f["turnFrom"].append(k)
            f["turnTo"].append(lanes[(ti, tj, b)])
            f["turnKinds"].append(TURN_OF_YAW_CHANGE[change])

    # Zebras: across each arm, kerb to kerb, just outside the crossing box.
    along = half + ZEBRA_GAP + ZEBRA_WIDTH / 2
    for (i, j) in crossings:
        for a in arms_of(i, j):
            di, dj = ARM_DIR[a]
            cx, cz = block * i + di * along, block * j + dj * along
            f["zebraStarts"].append(v3(cx - dj * half, cz - di * half))
            f["zebraEnds"].append(v3(cx + dj * half, cz + di * half))
            f["zebraWidths"].append(ZEBRA_WIDTH)
            f["zebraCrossing"].append(index[(i, j)])
            f["zebraArm"].append(a)

    # Pavement loops: round each block, anticlockwise seen from above, from its south-west corner.
    inset = half + WALK_IN
    for bz in range(nz):
        for bx in range(nx):
            x0, z0 = block * bx + inset, block * bz + inset
            x1, z1 = block * (bx + 1) - inset, block * (bz + 1) - inset
            f["pavementLoopStarts"].append(len(f["pavementPoints"]))
            f["pavementPoints"] += [v3(x0, z0), v3(x1, z0), v3(x1, z1), v3(x0, z1)]

    # Stops: in the lane along each block side, the block on the taxi's right.
    dir_of_yaw = {yaw: d for d, yaw in YAW_OF_DIR.items()}
    for ((bx, bz), side, (x, z), yaw) in grid.stops():
        di, dj = dir_of_yaw[yaw]
        # Back from the lane's middle to the crossing it leaves, and left off the lane.
        i = round((x - di * block / 2 - dj * lane) / block)
        j = round((z - dj * block / 2 + di * lane) / block)
        a = [k for k, d in ARM_DIR.items() if d == (di, dj)][0]
        f["stopPositions"].append(v3(x, z))
        f["stopYaws"].append(yaw)
        f["stopLanes"].append(lanes[(i, j, a)])

    f["pavementInset"] = WALK_IN
    return [{"name": "RoadNetwork", "components": [{"type": "RoadNetwork", "fields": f}]}]
