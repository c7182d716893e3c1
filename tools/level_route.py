#!/usr/bin/env python3
"""A level designer's aid: the shortest legal drive through a city's lanes from one place to the
next (keeping right, turning at crossings, no U-turns), its length, and the pieces a level file
places along it: the arrows, the hail volume, where waiting passengers stand and where those who
get out walk to. It writes nothing; paste what it prints into scenes/levels/levelN.json.

    python3 tools/level_route.py centre 147 12 0  195 72 0  99 120 180
    python3 tools/level_route.py --level 6       # the route lengths of a written level

The first place is the start (x z yaw), each one after it a stop as `make_levels.py --stops`
prints it: the point's x and z and the heading the taxi drives in. With --level it reads the
level file instead and prints the length of each stage's leg and of the whole chain, which is
what the countdown is set from (scenes/README.md, "Timing a level").
"""
import argparse
import heapq
import json
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_levels  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
BLOCK, LANE = make_levels.BLOCK, make_levels.LANE
# Headings as yaw, and their unit steps on the grid (x, z).
STEP = {0: (0, 1), 90: (1, 0), 180: (0, -1), 270: (-1, 0)}
ARROW_EVERY = 20.0   # m between arrows along a lane
AFTER_TURN = 10.0    # the first arrow past a crossing the route turns at
CLEAR_OF = 8.0       # no arrow nearer a crossing's middle than this (its box and zebras)
HAIL_BEFORE = 25.0   # the hail volume, before the point
STOP_SHORT = 3.7     # the taxi stops this far before the point's centre
KERB_SIDE = 4.5      # waiting passengers stand this far to the taxi's right of the lane centre


def lane_of(x, z, yaw):
    """(crossing behind, crossing ahead, metres past the one behind) for a place on a lane."""
    mx, mz = lane_mid((x, z, yaw))  # on the road's middle line
    dx, dz = STEP[yaw]
    if dx:
        i0 = math.floor(mx / BLOCK) if dx > 0 else math.ceil(mx / BLOCK)
        j = round(mz / BLOCK)
        return (i0, j), (i0 + dx, j), abs(mx - BLOCK * i0)
    j0 = math.floor(mz / BLOCK) if dz > 0 else math.ceil(mz / BLOCK)
    i = round(mx / BLOCK)
    return (i, j0), (i, j0 + dz), abs(mz - BLOCK * j0)


def shortest(grid, start, goal):
    """The crossings the taxi drives through from `start` to `goal` (each (x, z, yaw)), and the
    length of the drive along the road's middle lines."""
    nx, nz = grid.nx, grid.nz
    sb, sa, spast = lane_of(*start)
    gb, ga, gpast = lane_of(*goal)
    syaw, gyaw = start[2], goal[2]
    # The goal lies ahead on the start's own lane.
    if (sb, sa, syaw) == (gb, ga, gyaw) and gpast > spast:
        return [], gpast - spast
    first = BLOCK - spast
    queue = [(first, sa, syaw, [sa])]
    best = {}
    while queue:
        d, c, yaw, path = heapq.heappop(queue)
        if best.get((c, yaw), math.inf) <= d:
            continue
        best[(c, yaw)] = d
        if c == gb and (gyaw - yaw) % 360 != 180:
            out_c = (c[0] + STEP[gyaw][0], c[1] + STEP[gyaw][1])
            if out_c == ga:
                return path, d + gpast
        for turn in (0, 90, 180, 270):
            if (turn - yaw) % 360 == 180:
                continue  # no U-turns
            n = (c[0] + STEP[turn][0], c[1] + STEP[turn][1])
            if 0 <= n[0] <= nx and 0 <= n[1] <= nz:
                heapq.heappush(queue, (d + BLOCK, n, turn, path + [n]))
    raise SystemExit(f"no way from {start} to {goal}")


def arrows(start, goal, path):
    """The arrows of one leg: along each piece of the route between crossings, the first one just
    past a turn (or a little past the start), then one every ARROW_EVERY m, none in a crossing."""
    pieces = []  # (where it starts on the road's middle line, heading, length)
    here = lane_mid(start)
    for i, j in path:
        c = (BLOCK * i, BLOCK * j)
        dx, dz = c[0] - here[0], c[1] - here[1]
        pieces.append((here, yaw_of(dx, dz), abs(dx) + abs(dz)))
        here = c
    end = lane_mid(goal)
    pieces.append((here, goal[2], abs(end[0] - here[0]) + abs(end[1] - here[1])))
    out = []
    heading_before = start[2]
    carry = 12.0  # the first arrow past the start or the previous point
    for k, (origin, heading, length) in enumerate(pieces):
        at = AFTER_TURN if k > 0 and heading != heading_before else carry
        last = length - (12.0 if k == len(pieces) - 1 else CLEAR_OF)
        while at <= last:
            dx, dz = STEP[heading]
            out.append(((origin[0] + dx * at + dz * LANE, origin[1] + dz * at - dx * LANE),
                        heading))
            at += ARROW_EVERY
        carry = max(CLEAR_OF, at - length)
        heading_before = heading
    return out


def lane_mid(p):
    x, z, yaw = p
    dx, dz = STEP[yaw]
    return (x - dz * LANE, z + dx * LANE)


def yaw_of(dx, dz):
    if abs(dx) > abs(dz):
        return 90 if dx > 0 else 270
    return 0 if dz > 0 else 180


def g(v):
    return f"{v:g}"


def arrow_line(pos, yaw):
    rot = "" if yaw == 0 else f', "rotation": [0, {yaw}, 0]'
    return ('     {"include": "../prefabs/arrow.json", "transform": {"position": '
            f'[{g(round(pos[0], 1))}, 0, {g(round(pos[1], 1))}]{rot}}}}},')


def behind_right(goal, back, right):
    x, z, yaw = goal
    dx, dz = STEP[yaw]
    rx, rz = dz, -dx
    return (round(x - dx * back + rx * right, 1), round(z - dz * back + rz * right, 1))


def city_of_level(level):
    doc = json.loads((ROOT / "scenes" / "levels" / f"level{level}.json").read_text())
    root = doc["objects"][0]
    for c in root["children"]:
        inc = c.get("include", "")
        if inc.startswith("../scenery/"):
            return Path(inc).stem, root
    raise SystemExit(f"level {level} includes no scenery")


def level_legs(level):
    """The start and each stage's point in chain order, from the level file."""
    city, root = city_of_level(level)
    kids = {c.get("name"): c for c in root["children"]}
    t = kids["Start"]["transform"]
    places = [(t["position"][0], t["position"][2], round(t["rotation"][1]) % 360)]
    name = "Stage1"
    while name:
        point = next(c for c in kids[name]["children"] if c.get("name") == "Point")
        p = point["transform"]
        places.append((p["position"][0], p["position"][2],
                       round(p.get("rotation", [0, 0, 0])[1]) % 360))
        nxt = point.get("fields", {}).get("PickPoint", {}).get("nextpoint")
        name = nxt.split("/")[-1] if nxt else None
    return city, places


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("city", nargs="?", help="the city's name in make_levels.py's CITIES")
    ap.add_argument("places", nargs="*", type=float, help="x z yaw of the start, then of each stop")
    ap.add_argument("--level", type=int, help="print the legs of a written level instead")
    args = ap.parse_args()
    if args.level:
        city, places = level_legs(args.level)
    else:
        if not args.city or len(args.places) < 6 or len(args.places) % 3:
            ap.error("a city, then x z yaw of the start and of at least one stop")
        city = args.city
        v = args.places
        places = [(v[k], v[k + 1], int(v[k + 2]) % 360) for k in range(0, len(v), 3)]
    if city not in make_levels.CITIES:
        raise SystemExit(f"no city '{city}' (cities: {', '.join(make_levels.CITIES)})")
    grid = make_levels.Grid(make_levels.CITIES[city]["map"])
    total = 0.0
    for k in range(1, len(places)):
        path, length = shortest(grid, places[k - 1], places[k])
        total += length
        turns = sum(1 for a, b, c in zip([lane_of(*places[k - 1])[0]] + path[:-1], path,
                                         path[1:] + [lane_of(*places[k])[1]])
                    if (b[0] - a[0], b[1] - a[1]) != (c[0] - b[0], c[1] - b[1]))
        print(f"leg {k}: {length:g} m through {len(path)} crossings, {turns} turns")
        if args.level:
            continue
        x, z, yaw = places[k]
        hail = behind_right(places[k], HAIL_BEFORE, 0)
        wait = behind_right(places[k], STOP_SHORT, KERB_SIDE)
        drop = behind_right(places[k], -3, 5)
        print(f"  point [{g(x)}, 0, {g(z)}] yaw {yaw}; hail [{g(hail[0])}, 0, {g(hail[1])}]; "
              f"waiting passenger [{g(wait[0])}, 0.2, {g(wait[1])}] yaw {(yaw + 270) % 360}; "
              f"drop target [{g(drop[0])}, 0.2, {g(drop[1])}]")
        for pos, heading in arrows(places[k - 1], places[k], path):
            print(arrow_line(pos, heading))
    print(f"total {total:g} m")


if __name__ == "__main__":
    main()
