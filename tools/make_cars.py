#!/usr/bin/env python3
"""Builds the six garage cars as low-poly glTF 2.0 binaries in assets/models/ (one file a car,
named in the car table, tools/content_data.py's CARS), and the soft pool of light the headlights
throw on the road, assets/textures/headlight_pool.png.

    python3 tools/make_content.py       # this with every other generator, in order

Each model is made of boxes and tapered boxes with flat normals and colours on their vertices, in
glTF's axes (+Y up, the front towards +Z, +X the car's left). Its nodes:
  Body        the painted body: bonnet, cabin, boot, windows, bumpers, grille, wheel arches,
              mirrors, and the roof sign on the taxis
  HeadLights  the two lenses, white: CarLights tints them and makes them glow in the dark
  TailLights  the two rear lamps, white: CarLights turns them bright red while braking
  Wheel0..3   front left, front right, rear left, rear right, each centred on its hub with the
              axle along X, placed where tools/make_scenes.py puts the physics wheels
The sizes, the wheel places and the wheel radius come from content_data.CARS, so a model always
fits the car that drives it; run python3 tools/make_content.py after a change there. Only the standard library is used: the GLB container is struct and json.
"""
import json
import math
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from content_data import CARS, RIDE, WHEEL_RADIUS, wheel_positions  # noqa: E402
from make_textures import png  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent


def rgba(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (1.0,)


GLASS = rgba("#1c2a38ff")
TRIM = rgba("#2a2a2cff")
CHROME = rgba("#c9ccd1ff")
TYRE = rgba("#1b1b1bff")
HUB = rgba("#b8bcc2ff")
LAMP = (1.0, 1.0, 1.0, 1.0)
SIGN = rgba("#fff4b8ff")
WHITE = rgba("#f2f2f2ff")
BLACK = rgba("#111111ff")


class Mesh:
    """Triangles with flat normals and a colour per vertex."""

    def __init__(self):
        self.pos, self.nrm, self.col, self.idx = [], [], [], []

    def tri(self, a, b, c, colour, outward=None):
        n = cross(sub(b, a), sub(c, a))
        if outward is not None and dot(n, outward) < 0:
            b, c = c, b  # glTF's front faces run counter-clockwise seen from outside
            n = cross(sub(b, a), sub(c, a))
        n = norm(n)
        base = len(self.pos)
        for p in (a, b, c):
            self.pos.append(p)
            self.nrm.append(n)
            self.col.append(colour)
        self.idx += [base, base + 1, base + 2]

    def quad(self, a, b, c, d, colour, centre):
        out = sub(mean((a, b, c, d)), centre)
        self.tri(a, b, c, colour, out)
        self.tri(a, c, d, colour, out)

    def hexa(self, corners, colour):
        """Eight corners: bottom face (x-,z-), (x+,z-), (x+,z+), (x-,z+), then the top the same."""
        c = mean(corners)
        b0, b1, b2, b3, t0, t1, t2, t3 = corners
        for f in ((b0, b1, b2, b3), (t0, t1, t2, t3), (b0, b1, t1, t0), (b1, b2, t2, t1),
                  (b2, b3, t3, t2), (b3, b0, t0, t3)):
            self.quad(*f, colour, c)

    def box(self, lo, hi, colour):
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        self.hexa([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1),
                   (x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], colour)

    def cabin(self, y0, y1, zb, zt, wb, wt, colour):
        """A tapered box: the bottom spans zb and wb, the top zt and wt (windscreen slopes)."""
        corners = [(-wb / 2, y0, zb[0]), (wb / 2, y0, zb[0]), (wb / 2, y0, zb[1]),
                   (-wb / 2, y0, zb[1]), (-wt / 2, y1, zt[0]), (wt / 2, y1, zt[0]),
                   (wt / 2, y1, zt[1]), (-wt / 2, y1, zt[1])]
        self.hexa(corners, colour)
        return corners

    def pane(self, a, b, c, d, colour, outward, inset=0.12, lift=0.012):
        """A window on a face: the face's corners drawn in towards its middle, just outside it."""
        m = mean((a, b, c, d))
        n = norm(outward)
        pts = [add(lerp(p, m, inset), scale(n, lift)) for p in (a, b, c, d)]
        self.quad(*pts, colour, sub(m, n))

    def cylinder_x(self, radius, x0, x1, colour, segments=12, y=0.0, z=0.0):
        ring = [(y + radius * math.cos(2 * math.pi * k / segments),
                 z + radius * math.sin(2 * math.pi * k / segments)) for k in range(segments)]
        centre = ((x0 + x1) / 2, y, z)
        for k in range(segments):
            (ya, za), (yb, zb) = ring[k], ring[(k + 1) % segments]
            self.quad((x0, ya, za), (x1, ya, za), (x1, yb, zb), (x0, yb, zb), colour, centre)
            self.tri((x0, y, z), (x0, ya, za), (x0, yb, zb), colour, (-1, 0, 0))
            self.tri((x1, y, z), (x1, ya, za), (x1, yb, zb), colour, (1, 0, 0))

    def triangles(self):
        return len(self.idx) // 3


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    length = math.sqrt(dot(a, a)) or 1.0
    return tuple(x / length for x in a)


def mean(points):
    return tuple(sum(p[i] for p in points) / len(points) for i in range(3))


# ---------------------------------------------------------------- the body
# Heights are from the wheel centres' plane (the car's origin): the road is WHEEL_RADIUS below.
SILL = -0.14      # the lowest edge of the body, between the wheels
ARCH_GAP = 0.06   # between a tyre and its arch


def shape_of(c):
    """Where a car's body breaks: belt (top of bonnet and boot), roof, the cabin's foot and top
    along the car, each from its look in content_data.CARS."""
    w, h, l = c["size"]
    look = c["look"]
    belt = RIDE + h * 0.62
    roof = belt + {"van": 0.95, "sport": 0.42, "limo": 0.5}.get(look, 0.56)
    half = l / 2
    if look == "van":
        foot, top = (-half + 0.05, half - 0.95), (-half + 0.08, half - 1.45)
    elif look == "sport":
        foot, top = (-half + 1.05, half - 1.55), (-half + 1.55, half - 2.05)
    elif look == "limo":
        foot, top = (-half + 1.1, half - 1.45), (-half + 1.35, half - 1.85)
    else:
        foot, top = (-half + 1.0, half - 1.45), (-half + 1.3, half - 1.9)
    return belt, roof, foot, top


def body(c):
    w, h, l = c["size"]
    paint = rgba(c["colour"])
    look = c["look"]
    m = Mesh()
    belt, roof, foot, top = shape_of(c)
    half = l / 2
    wheels = wheel_positions(c)
    wz = abs(wheels[0][2])
    arch = WHEEL_RADIUS + ARCH_GAP
    # The lower body in five blocks along the car: full height at the ends and between the
    # wheels, above the arches over each wheel, so the tyres show in their openings.
    blocks = [(-half, -wz - arch, SILL), (-wz - arch, -wz + arch, arch),
              (-wz + arch, wz - arch, SILL), (wz - arch, wz + arch, arch), (wz + arch, half, SILL)]
    for z0, z1, y0 in blocks:
        m.box((-w / 2, y0, z0), (w / 2, belt, z1), paint)
    # Arch trims, a little proud of the body, and dark liners inside the openings.
    for z in (wz, -wz):
        for side in (1, -1):
            x0, x1 = sorted((side * (w / 2 - 0.02), side * (w / 2 + 0.03)))
            m.box((x0, arch, z - arch - 0.05), (x1, arch + 0.07, z + arch + 0.05), TRIM)
            m.box((x0, SILL, z - arch - 0.05), (x1, arch, z - arch), TRIM)
            m.box((x0, SILL, z + arch), (x1, arch, z + arch + 0.05), TRIM)
        m.box((-w / 2 + 0.02, arch - 0.02, z - arch), (w / 2 - 0.02, arch, z + arch), BLACK)
    # Bumpers, front and rear, and a skirt of trim along the sills.
    m.box((-w / 2 - 0.02, SILL - 0.02, half - 0.02), (w / 2 + 0.02, SILL + 0.26, half + 0.1), TRIM)
    m.box((-w / 2 - 0.02, SILL - 0.02, -half - 0.1), (w / 2 + 0.02, SILL + 0.26, -half + 0.02),
          TRIM)
    # The grille between the headlights, and the number plates.
    m.box((-w * 0.22, belt - 0.3, half - 0.01), (w * 0.22, belt - 0.08, half + 0.015), TRIM)
    m.box((-0.26, SILL + 0.04, half + 0.1), (0.26, SILL + 0.17, half + 0.115), WHITE)
    m.box((-0.26, SILL + 0.3, -half - 0.015), (0.26, SILL + 0.43, -half), WHITE)
    # The cabin, its pillars in the body colour and its windows dark glass.
    wb, wt = w - 0.08, w - (0.2 if look == "van" else 0.36)
    b0, b1, b2, b3, t0, t1, t2, t3 = m.cabin(belt, roof, foot, top, wb, wt, paint)
    m.pane(b2, b3, t3, t2, GLASS, (0, 0.4, 1), inset=0.1)        # windscreen
    m.pane(b0, b1, t1, t0, GLASS, (0, 0.4, -1), inset=0.14)      # rear window
    for side, (a, b, ta, tb) in ((-1, (b3, b0, t3, t0)), (1, (b1, b2, t1, t2))):
        # Side windows: two (four on the limousine, five along the van) between the pillars.
        panes = {"van": 4, "limo": 3}.get(look, 2)
        for k in range(panes):
            f0, f1 = k / panes, (k + 1) / panes
            p0, p1 = lerp(a, b, f0), lerp(a, b, f1)
            q0, q1 = lerp(ta, tb, f0), lerp(ta, tb, f1)
            lo0, lo1 = lerp(p0, q0, 0.12), lerp(p1, q1, 0.12)
            hi0, hi1 = lerp(p0, q0, 0.9), lerp(p1, q1, 0.9)
            m.pane(lo0, lo1, hi1, hi0, GLASS, (side, 0.15, 0), inset=0.06)
    # Door mirrors at the windscreen's foot.
    for side in (1, -1):
        x0, x1 = sorted((side * (w / 2 - 0.02), side * (w / 2 + 0.16)))
        m.box((x0, belt + 0.02, foot[1] - 0.25), (x1, belt + 0.16, foot[1] - 0.12), TRIM)
    # A chrome belt line on the limousine, a spoiler on the sports car, a checker band on the
    # classic cab, a stripe on the express.
    if look == "limo":
        for side in (1, -1):
            x0, x1 = sorted((side * (w / 2), side * (w / 2 + 0.012)))
            m.box((x0, belt - 0.06, -half + 0.2), (x1, belt - 0.02, half - 0.2), CHROME)
    if look == "sport":
        m.box((-w / 2 + 0.05, belt + 0.16, -half + 0.02), (w / 2 - 0.05, belt + 0.2, -half + 0.32),
              TRIM)
        for side in (1, -1):
            x0, x1 = sorted((side * (w / 2 - 0.25), side * (w / 2 - 0.2)))
            m.box((x0, belt, -half + 0.12), (x1, belt + 0.16, -half + 0.24), TRIM)
    if c.get("stripe") == "checker":
        squares = 16
        for side in (1, -1):
            x0, x1 = sorted((side * (w / 2), side * (w / 2 + 0.012)))
            for k in range(squares):
                z0 = -half + 0.3 + k * (l - 0.6) / squares
                z1 = z0 + (l - 0.6) / squares
                for row in range(2):
                    colour = BLACK if (k + row) % 2 else WHITE
                    y0 = belt - 0.2 + row * 0.08
                    m.box((x0, y0, z0), (x1, y0 + 0.08, z1), colour)
    elif c.get("stripe"):
        stripe = rgba(c["stripe"])
        for side in (1, -1):
            x0, x1 = sorted((side * (w / 2), side * (w / 2 + 0.012)))
            m.box((x0, belt - 0.18, -half + 0.15), (x1, belt - 0.1, half - 0.15), stripe)
    # The roof sign on the taxis: a lit box on a dark foot.
    if c.get("taxi"):
        rz = (top[0] + top[1]) / 2
        m.box((-0.36, roof, rz - 0.14), (0.36, roof + 0.05, rz + 0.14), TRIM)
        m.box((-0.32, roof + 0.05, rz - 0.12), (0.32, roof + 0.25, rz + 0.12), SIGN)
        m.box((-0.2, roof + 0.1, rz + 0.12), (0.2, roof + 0.2, rz + 0.125), BLACK)
        m.box((-0.2, roof + 0.1, rz - 0.125), (0.2, roof + 0.2, rz - 0.12), BLACK)
    return m


def head_lights(c):
    w, _, l = c["size"]
    belt, _, _, _ = shape_of(c)
    m = Mesh()
    for side in (1, -1):
        x0, x1 = sorted((side * (w / 2 - 0.1), side * (w / 2 - 0.42)))
        m.box((x0, belt - 0.26, l / 2 - 0.01), (x1, belt - 0.1, l / 2 + 0.03), LAMP)
    return m


def tail_lights(c):
    w, _, l = c["size"]
    belt, _, _, _ = shape_of(c)
    m = Mesh()
    for side in (1, -1):
        x0, x1 = sorted((side * (w / 2 - 0.06), side * (w / 2 - 0.36)))
        m.box((x0, belt - 0.28, -l / 2 - 0.03), (x1, belt - 0.08, -l / 2 + 0.01), LAMP)
    return m


def wheel():
    """A tyre with a hub and five spokes, so a turning wheel is seen to turn."""
    m = Mesh()
    r, half = WHEEL_RADIUS, 0.12
    m.cylinder_x(r, -half, half, TYRE, segments=14)
    m.cylinder_x(r * 0.62, -half - 0.012, half + 0.012, HUB, segments=10)
    for k in range(5):
        a = 2 * math.pi * k / 5
        for side in (1, -1):
            x0, x1 = sorted((side * (half + 0.012), side * (half + 0.03)))
            cy, cz = 0.12 * math.cos(a), 0.12 * math.sin(a)
            m.box((x0, cy - 0.035, cz - 0.035), (x1, cy + 0.035, cz + 0.035), TRIM)
    m.box((-half - 0.03, -0.05, -0.05), (half + 0.03, 0.05, 0.05), TRIM)
    return m


# ---------------------------------------------------------------- the GLB container
def glb(parts):
    """parts: (node name, Mesh, translation). One buffer; positions, normals, colours and
    indices of each mesh in views of their own."""
    blob = bytearray()
    views, accessors, meshes, nodes = [], [], [], []
    mesh_index = {}

    def view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data),
                      "target": target})
        blob.extend(data)
        return len(views) - 1

    for name, mesh, where in parts:
        if id(mesh) not in mesh_index:
            n = len(mesh.pos)
            flat = [v for p in mesh.pos for v in p]
            pos = view(struct.pack(f"<{3 * n}f", *flat), 34962)
            nrm = view(struct.pack(f"<{3 * n}f", *[v for p in mesh.nrm for v in p]), 34962)
            col = view(bytes(min(255, max(0, round(v * 255))) for cc in mesh.col for v in cc),
                       34962)
            idx = view(struct.pack(f"<{len(mesh.idx)}H", *mesh.idx), 34963)
            lo = [min(p[i] for p in mesh.pos) for i in range(3)]
            hi = [max(p[i] for p in mesh.pos) for i in range(3)]
            a = len(accessors)
            accessors += [
                {"bufferView": pos, "componentType": 5126, "count": n, "type": "VEC3",
                 "min": lo, "max": hi},
                {"bufferView": nrm, "componentType": 5126, "count": n, "type": "VEC3"},
                {"bufferView": col, "componentType": 5121, "normalized": True, "count": n,
                 "type": "VEC4"},
                {"bufferView": idx, "componentType": 5123, "count": len(mesh.idx),
                 "type": "SCALAR"},
            ]
            meshes.append({"name": name, "primitives": [{
                "attributes": {"POSITION": a, "NORMAL": a + 1, "COLOR_0": a + 2},
                "indices": a + 3, "mode": 4}]})
            mesh_index[id(mesh)] = len(meshes) - 1
        node = {"name": name, "mesh": mesh_index[id(mesh)]}
        if where != (0, 0, 0):
            node["translation"] = [round(v, 6) for v in where]
        nodes.append(node)
    while len(blob) % 4:
        blob.append(0)
    doc = {"asset": {"version": "2.0", "generator": "tools/make_cars.py"},
           "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": nodes,
           "meshes": meshes, "accessors": accessors, "bufferViews": views,
           "buffers": [{"byteLength": len(blob)}]}
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    chunks = (struct.pack("<I4s", len(text), b"JSON") + text +
              struct.pack("<I4s", len(blob), b"BIN\0") + bytes(blob))
    return struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks


def model(c):
    tyre = wheel()
    parts = [("Body", body(c), (0, 0, 0)), ("HeadLights", head_lights(c), (0, 0, 0)),
             ("TailLights", tail_lights(c), (0, 0, 0))]
    # make_scenes places wheels in the engine's axes, +X the car's right: glTF's +X is its left.
    for i, (x, y, z) in enumerate(wheel_positions(c)):
        parts.append((f"Wheel{i}", tyre, (-x, y, z)))
    return parts


def pool(x, y):
    """The headlights' pool of light: warm white, brightest near the car (the top rows), fading
    to nothing at its rim."""
    u = (x + 0.5) / 64 * 2 - 1
    v = (y + 0.5) / 64
    spread = 0.35 + 0.65 * v            # wider further out
    d = min(1.0, math.hypot(u / spread, (v - 0.45) / 0.55))
    a = (1 - d * d) ** 2 * (1 - 0.5 * v)
    return (255, 244, 214, max(0, min(255, round(a * 255))))


def generate(scenes, assets):
    """Writes the models and the headlights' pool into the folder `assets` (scenes: none)."""
    (assets / "models").mkdir(parents=True, exist_ok=True)
    for c in CARS:
        parts = model(c)
        data = glb(parts)
        (assets / c["model"]).write_bytes(data)
        tris = sum(m.triangles() for _, m, _ in parts)
        print(f"{c['model']}: {tris} triangles, {len(data)} bytes")
    (assets / "textures").mkdir(parents=True, exist_ok=True)
    png(assets / "textures" / "headlight_pool.png", 64, 64, pool)


if __name__ == "__main__":
    generate(ROOT / "scenes", ROOT / "assets")
