#!/usr/bin/env python3
"""The generated cities' look, read from what tools/make_levels.py writes: roofs lit from every
side, a zebra and traffic lights on every arm of every crossing under the names scenes/README.md
gives, and street furniture that keeps the pavement's walking strip clear.

    python3 tests/tools/test_city_look.py
"""
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import make_levels  # noqa: E402


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def child(o, name):
    for c in o.get("children", []):
        if c["name"] == name:
            return c
    return None


def renderer(o):
    return next(c["fields"] for c in o["components"] if c["type"] == "MeshRenderer")


class CityLook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cities = {n: (make_levels.Grid(c["map"]), make_levels.scenery(n)["objects"][0])
                      for n, c in make_levels.CITIES.items()}

    def test_every_roof_face_faces_out_and_the_gable_ends_are_wall(self):
        houses = 0
        for n, (grid, scenery) in self.cities.items():
            for blk in child(scenery, "Blocks")["children"]:
                for o in blk["children"]:
                    if not o["name"].startswith("House") or "Roof" in o["name"] or \
                            "Gables" in o["name"]:
                        continue
                    k = o["name"][len("House"):]
                    houses += 1
                    wall = renderer(o)["color"]
                    w, h, d = o["transform"]["scale"]
                    gables = child(blk, f"HouseGables{k}")
                    roof = child(blk, f"HouseRoof{k}")
                    self.assertIsNotNone(gables, f"level {n} {blk['name']} house {k}: no gables")
                    self.assertEqual(renderer(gables)["color"], wall)
                    for part in (roof, gables):
                        f = renderer(part)
                        v, idx, nrm = f["vertices"], f["indices"], f["normals"]
                        # The prism's inside: over the house's middle, below the ridge.
                        inside = [0, min(w, d) / 6, 0]
                        for t in range(0, len(idx), 3):
                            a, b, c = (v[i] for i in idx[t:t + 3])
                            mid = [(a[i] + b[i] + c[i]) / 3 for i in range(3)]
                            out = sub(mid, inside)
                            where = f"level {n} {part['name']} in {blk['name']}, triangle {t // 3}"
                            # A front face seen from outside: its cross product points in.
                            self.assertLess(dot(cross(sub(b, a), sub(c, a)), out), 0, where)
                            for i in idx[t:t + 3]:
                                self.assertGreater(dot(nrm[i], out), 0, where)
                        # Both slopes and both ends: every side of the roof has a lit face.
                        sides = {tuple(round(x) for x in nv) for nv in nrm}
                        self.assertEqual(len(sides), 2, part["name"])
        self.assertGreater(houses, 0)

    def test_every_arm_of_every_crossing_has_a_zebra_and_a_traffic_light(self):
        for n, (grid, scenery) in self.cities.items():
            crossings = child(scenery, "Crossings")
            for j in range(grid.nz + 1):
                for i in range(grid.nx + 1):
                    c = child(crossings, f"Crossing{i}_{j}")
                    self.assertIsNotNone(c, f"level {n}: crossing {i}, {j}")
                    self.assertEqual(c["transform"]["position"], [48.0 * i, 0, 48.0 * j])
                    arms = {"North": j < grid.nz, "South": j > 0, "East": i < grid.nx,
                            "West": i > 0}
                    for arm, (ax, az), heading in make_levels.ARMS:
                        where = f"level {n} crossing {i}_{j} {arm}"
                        zebra = child(c, f"Zebra{arm}")
                        light = child(c, f"TrafficLight{arm}")
                        if not arms[arm]:
                            self.assertIsNone(zebra, where)
                            self.assertIsNone(light, where)
                            continue
                        # Flat across the whole road, between the crossing's box and the dashes.
                        x, y, z = zebra["transform"]["position"]
                        along = x * ax + z * az
                        sx, sy, sz = zebra["transform"]["scale"]
                        self.assertLess(sy, 0.05, where)
                        band = sz  # the east and west arms' are turned to run across
                        self.assertLessEqual(along - band / 2, 9, where)
                        self.assertGreaterEqual(along - band / 2, 6, where)
                        self.assertEqual(sx, make_levels.ROAD, where)
                        f = renderer(zebra)
                        self.assertEqual(f["texture"], "textures/zebra.png", where)
                        self.assertEqual(f["textureScale"][0], make_levels.ZEBRA_STRIPES, where)
                        self.assertFalse(any(k["type"] == "Collider"
                                             for k in zebra["components"]), where)
                        for lamp in ("Red", "Amber", "Green"):
                            self.assertIsNotNone(child(light, lamp), f"{where} {lamp}")
                            # The traffic lights switch the lamps every few seconds: a merged
                            # (static) lamp would rebuild the whole city's batches each time.
                            self.assertFalse(renderer(child(light, lamp)).get("static", False),
                                             f"{where} {lamp} is merged with the still city")
                        # Across the crossing from the traffic coming in along the arm, on its
                        # right-hand kerb, facing it.
                        x, _, z = light["transform"]["position"]
                        self.assertLess(x * ax + z * az, -6, where)
                        self.assertGreater(x * -az + z * ax, 6, where)
                        self.assertEqual(light["transform"]["rotation"][1],
                                         (heading + 180) % 360, where)

    def test_street_furniture_keeps_the_walking_strip_clear(self):
        furniture = ("Lamp", "Bin", "Hydrant", "Bench", "BusStop")
        half = make_levels.INNER / 2
        for n, (grid, scenery) in self.cities.items():
            for blk in child(scenery, "Blocks")["children"]:
                for o in blk["children"]:
                    if not o["name"].startswith(furniture):
                        continue
                    x, _, z = o["transform"]["position"]
                    from_kerb = half - max(abs(x), abs(z))
                    self.assertLess(from_kerb, 1.0, f"level {n} {blk['name']} {o['name']}")
                    along = min(abs(x), abs(z))
                    self.assertGreater(along, make_levels.CLEAR, f"{blk['name']} {o['name']}")

    def test_the_night_lights_are_stored_off_where_the_night_prefab_finds_them(self):
        import level_prefabs
        night = level_prefabs.night()["components"][0]["fields"]
        for n, (grid, scenery) in self.cities.items():
            lights = child(scenery, night["lights"].split("/")[-1])
            self.assertIsNotNone(lights)
            self.assertFalse(lights["active"])
            glows = [o for o in lights["children"] if o["name"].startswith("Glow")]
            self.assertEqual(len(glows), 4 * grid.nx * grid.nz)


if __name__ == "__main__":
    unittest.main()
