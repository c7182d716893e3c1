#!/usr/bin/env python3
"""Generates the level content of the level scene: scenes/levels/levelN.json.

Each level is a small city: a ground plane, a grid of roads, blocks of buildings, a few parked
obstacles, and the level's chain of pick-up and drop-off points on the roads. Everything static
is flagged so the renderer batches it. Run from the repository root:

    python3 tools/make_levels.py

The output is deterministic (fixed seeds), so regenerating only changes what this script changes.
"""
import json
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "scenes" / "levels"

BLOCK = 48.0   # distance between road centres
ROAD = 12.0    # road width

BUILDING_COLOURS = ["#c9b79cff", "#a3a7adff", "#8c6f5aff", "#d8d2c4ff", "#6f7f8cff",
                    "#b5654aff", "#e0c68cff", "#7d8f69ff"]


def static_box(name, pos, size, colour, tag="", shadow=False):
    return {
        "name": name, "tag": tag,
        "transform": {"position": pos, "scale": size},
        "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "box", "color": colour,
                                                "static": True, "castShadow": shadow}},
            {"type": "Collider", "fields": {"shape": "box", "size": [1, 1, 1]}},
        ],
    }


def flat(name, pos, size, colour):
    """A ground-level slab that is drawn but needs no collider of its own (the ground has one)."""
    return {
        "name": name,
        "transform": {"position": pos, "scale": size},
        "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": colour,
                                                           "static": True}}],
    }


def point(tag, index, pos):
    """A pick-up or drop-off volume: a trigger the taxi drives into, with a glowing ring."""
    colour = "#ffd21fb0" if tag == "Pick" else "#3fd1ffb0"
    return {
        "name": f"{tag}Point{index}", "tag": tag,
        "transform": {"position": pos},
        "components": [{"type": "Collider", "fields": {"shape": "box", "size": [8, 4, 8],
                                                       "center": [0, 2, 0], "trigger": True}}],
        "children": [{
            "name": "Marker",
            "transform": {"position": [0, 0.06, 0], "scale": [7, 0.08, 7]},
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder",
                                                               "color": colour}}],
        }],
    }


def level(number, grid, seed, chain):
    rnd = random.Random(seed)
    half = grid * BLOCK / 2
    city = []
    size = grid * BLOCK + ROAD
    city.append({
        "name": "Ground",
        "transform": {"position": [0, -0.5, 0], "scale": [size + 200, 1, size + 200]},
        "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#5d8a4aff",
                                                "static": True}},
            {"type": "Collider", "fields": {"shape": "box", "size": [1, 1, 1]}},
        ],
    })
    # Roads: one strip per grid line in each direction, with dashed centre lines.
    roads = []
    for i in range(grid + 1):
        c = -half + i * BLOCK
        roads.append(flat(f"RoadX{i}", [0, 0.01, c], [size, 0.02, ROAD], "#3b3d40ff"))
        roads.append(flat(f"RoadZ{i}", [c, 0.012, 0], [ROAD, 0.02, size], "#3b3d40ff"))
    city.append({"name": "Roads", "children": roads})
    # Blocks: a kerb slab and one to four buildings each.
    blocks = []
    inner = BLOCK - ROAD
    for bx in range(grid):
        for bz in range(grid):
            cx = -half + (bx + 0.5) * BLOCK
            cz = -half + (bz + 0.5) * BLOCK
            kids = [flat("Pavement", [0, 0.1, 0], [inner, 0.2, inner], "#b9b6adff")]
            count = rnd.choice([1, 2, 2, 3, 4])
            for k in range(count):
                w = rnd.uniform(8, inner / (2 if count > 1 else 1.2) - 1)
                d = rnd.uniform(8, inner / (2 if count > 2 else 1.2) - 1)
                h = rnd.uniform(6, 28)
                ox = rnd.uniform(-(inner - w) / 2 + 1, (inner - w) / 2 - 1)
                oz = rnd.uniform(-(inner - d) / 2 + 1, (inner - d) / 2 - 1)
                kids.append(static_box(f"Building{k}", [round(ox, 2), round(h / 2, 2),
                                                        round(oz, 2)],
                                       [round(w, 2), round(h, 2), round(d, 2)],
                                       rnd.choice(BUILDING_COLOURS)))
            blocks.append({"name": f"Block{bx}_{bz}", "transform": {"position": [cx, 0, cz]},
                           "children": kids})
    city.append({"name": "Blocks", "children": blocks})
    # Obstacles on the roadside: bins and barriers the taxi can hit.
    obstacles = []
    for k in range(grid * 3):
        i = rnd.randrange(grid + 1)
        along = rnd.uniform(-half + 8, half - 8)
        side = rnd.choice([-1, 1]) * (ROAD / 2 - 1)
        pos = [along, 0.6, -half + i * BLOCK + side] if k % 2 else \
              [-half + i * BLOCK + side, 0.6, along]
        obstacles.append(static_box(f"Barrier{k}", [round(v, 2) for v in pos], [1.2, 1.2, 1.2],
                                    "#e8742aff", tag="Fail"))
    city.append({"name": "Obstacles", "children": obstacles})
    # The chain of points, on road crossings chosen per level.
    points = []
    counts = {"Pick": 0, "Drop": 0}
    for tag, (ix, iz) in chain:
        counts[tag] += 1
        points.append(point(tag, counts[tag], [-half + ix * BLOCK, 0, -half + iz * BLOCK]))
    city.append({"name": "Points", "children": points})
    start_ix, start_iz = chain[0][1]
    return {"objects": [{"name": f"Level{number}", "children": city}]}, start_ix, start_iz


LEVELS = [
    # grid, seed, chain of (tag, crossing)
    (4, 11, [("Pick", (2, 3)), ("Drop", (0, 1))]),
    (5, 23, [("Pick", (3, 4)), ("Drop", (1, 2)), ("Pick", (4, 1)), ("Drop", (2, 0))]),
    (6, 37, [("Pick", (4, 5)), ("Drop", (1, 4)), ("Pick", (0, 1)), ("Drop", (5, 0)),
             ("Pick", (6, 3)), ("Drop", (3, 6))]),
]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for n, (grid, seed, chain) in enumerate(LEVELS, 1):
        doc, _, _ = level(n, grid, seed, chain)
        with open(OUT / f"level{n}.json", "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
