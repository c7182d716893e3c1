#!/usr/bin/env python3
"""Drives a level's route through the game's automation driver and says how long it took, to set
the level's countdown start value ("Countdown" in scenes/levels/levelN.json) with a margin.

    python3 tools/drive_level.py build/taxi 1        # level 1, car 1 (the menu's first car)
    python3 tools/drive_level.py build/taxi 3 --car 4 --speed 50

The route is the level's own guidance: stage by stage, the car steers at the stage's arrows in
file order and then into the stage's point, as a player following the arrows would, at a steady
cruising speed and slowing for the turns. It waits through each pick-up and drop-off (the car is
stopped while they play) and ends when the level completes. It prints each stage's arrival and
the total in game seconds, which is what the countdown counts.

The game runs headless with a fixed frame time, so a run repeats exactly.
"""
import argparse
import json
import math
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FRAME = 1 / 60


class Taxi:
    def __init__(self, exe, data_dir, extra=()):
        self.p = subprocess.Popen(
            [exe, "--headless", "--driver", "--data-dir", data_dir, "--frame-time", str(FRAME),
             *extra], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        answer = json.loads(self.p.stdout.readline())
        if not answer.get("ok"):
            raise SystemExit(f"'{line}': {answer.get('error')}")
        return answer

    def close(self):
        self.p.stdin.close()
        self.p.wait(timeout=30)


def heading(obj):
    return round(obj["transform"].get("rotation", [0, 0, 0])[1]) % 360


def corner(a, b):
    """Where the lane of a (x, z, yaw) meets the lane of b: the turn between them, if any."""
    (ax, az, ayaw), (bx, bz, byaw) = a, b
    if ayaw == byaw or (ayaw - byaw) % 180 == 0:
        return None
    return (ax, bz) if ayaw in (0, 180) else (bx, az)


def route(level):
    """[(stage name, tag, [waypoints ... point])] in chain order, from the level file: each
    stage's arrows in order, the turns between lanes, then the point."""
    doc = json.loads((ROOT / "scenes" / "levels" / f"level{level}.json").read_text())
    root = doc["objects"][0]
    stages = {c["name"]: c for c in root["children"] if c.get("name", "").startswith("Stage")}

    def lane_points(stage, before):
        marks = []
        for c in stage["children"]:
            if c.get("name") == "Arrows":
                marks += [(a["transform"]["position"][0], a["transform"]["position"][2],
                           heading(a)) for a in c["children"]]
        point = next(c for c in stage["children"] if c.get("name") == "Point")
        p = point["transform"]["position"]
        marks.append((p[0], p[2], heading(point)))
        out, prev = [], before
        for m in marks:
            turn = corner(prev, m) if prev else None
            if turn:
                out.append(turn)
            out.append(m[:2])
            prev = m
        return "Pick" if "pickup" in point["include"] else "Drop", out, marks[-1]

    start = next(c for c in root["children"] if c.get("name") == "Start")
    s = start["transform"]["position"]
    prev = (s[0], s[2], heading(start))
    out, name = [], "Stage1"
    while name:
        tag, points, prev = lane_points(stages[name], prev)
        out.append((name, tag, points))
        point = next(c for c in stages[name]["children"] if c.get("name") == "Point")
        nxt = point.get("fields", {}).get("PickPoint", {}).get("nextpoint")
        name = nxt.split("/")[-1] if nxt else None
    return out


def wrap(a):
    return (a + 180) % 360 - 180


def drive(taxi, points, speed, yaw):
    """Steers through the waypoints until the car is stopped by a point. Returns the heading."""
    x, _, z = taxi.send("car")["position"]
    target = 0
    stuck = 0
    while True:
        tx, tz = points[target]
        dist = math.hypot(tx - x, tz - z)
        last = target == len(points) - 1
        if not last and dist < 5:
            target += 1
            continue
        bearing = math.degrees(math.atan2(tx - x, tz - z))
        err = wrap(bearing - yaw)
        # Slow down for a turn ahead: the angle to the waypoint after this one.
        want = speed
        if not last:
            nx, nz = points[target + 1]
            turn = abs(wrap(math.degrees(math.atan2(nx - tx, nz - tz)) - bearing))
            if turn > 30 and dist < 25:
                want = min(speed, 22)
        if abs(err) > 35:
            want = min(want, 15)
        car = taxi.send("car")
        if car["kinematic"]:
            taxi.send("drive 0 0 0")
            return yaw
        kmh = car["speed"]
        # Against something (a kerbside bin at a corner): back off a little, as a player would.
        stuck = stuck + 1 if kmh < 1 else 0
        if stuck > 60:
            taxi.send(f"drive -1 {-max(-1.0, min(1.0, err / 25)):.2f} 0")
            taxi.send("frames 50")
            stuck = 0
            continue
        throttle = 1.0 if kmh < want - 2 else (0.0 if kmh < want + 3 else -0.4)
        steer = max(-1.0, min(1.0, err / 25))
        taxi.send(f"drive {throttle:.2f} {steer:.2f} 0")
        answer = taxi.send("frames 2")
        nx, _, nz = taxi.send("car")["position"]
        if math.hypot(nx - x, nz - z) > 0.05:
            yaw = math.degrees(math.atan2(nx - x, nz - z))
        x, z = nx, nz
        if answer["time"] > 600:
            raise SystemExit(f"lost on the way to {points[target]} at ({x:.1f}, {z:.1f})")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("taxi", help="the taxi executable")
    ap.add_argument("level", type=int)
    ap.add_argument("--car", type=int, default=1, help="garage car index (default 1)")
    ap.add_argument("--speed", type=float, default=45, help="cruising speed in km/h")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory() as data:
        # The level scene reads the level and the car from the saved state when it starts.
        setup = Taxi(args.taxi, data)
        setup.send(f"set-int level {args.level}")
        setup.send(f"set-int player {args.car}")
        setup.close()
        taxi = Taxi(args.taxi, data, ["--scene", "GamePlay"])
        taxi.send("frames 1")
        start = json.loads((ROOT / "scenes" / "levels" / f"level{args.level}.json").read_text())
        marker = next(c for c in start["objects"][0]["children"] if c.get("name") == "Start")
        yaw = marker["transform"].get("rotation", [0, 0, 0])[1]
        countdown = next(c for c in start["objects"][0]["children"]
                         if c.get("name") == "Countdown")["components"][0]["fields"]["timeLeft"]
        for name, tag, points in route(args.level):
            yaw = drive(taxi, points, args.speed, yaw)
            t = taxi.send("frames 1")["time"]
            print(f"{name} ({tag}) reached at {t:.1f} s")
            # Wait for the car to be released (a pick-up's passengers boarding, a drop-off's
            # message) or the level to complete.
            while True:
                t = taxi.send("frames 6")["time"]
                if taxi.send("field GameManager isComplete")["value"]:
                    hits = taxi.send("field PlayerCollision failIndex")["value"]
                    print(f"level {args.level} complete at {t:.1f} s of game time "
                          f"(countdown {countdown:g}), {hits} obstacle hits")
                    taxi.close()
                    return
                if not taxi.send("car")["kinematic"]:
                    break
                if t > 600:
                    raise SystemExit("the car was never released")
        raise SystemExit("the route ended before the level completed")


if __name__ == "__main__":
    sys.exit(main())
