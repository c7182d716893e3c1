#!/usr/bin/env python3
"""Draws the UI textures the scenes name into assets/textures/ (PNG, straight from zlib):
the on-screen steering wheel and the two pedals, the menu's icons (coin, lock, star, video,
gear, arrows, power, games, shield, speaker, check, car), the pictures of the three steering
choices, the taxi checker band, the tile of the guidance arrows laid on the road, and the city's
facade atlas by day and by night (facades.png, facades_night.png). Icons are white on
transparent, so an Image's colour tints them; the coin, the checker band and the road arrow carry
their own colours, and the facades are light walls that a building's colour tints.

    python3 tools/make_content.py       # this with every other generator, in order
"""
import math
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path.write_bytes(data)


def coverage(d, inner, outer):
    """How much of a pixel at distance d lies inside the ring [inner, outer] (soft edges)."""
    return max(0.0, min(1.0, d - inner + 0.5, outer - d + 0.5))


def wheel(x, y, size=256):
    c = size / 2
    dx, dy = x + 0.5 - c, y + 0.5 - c
    d = math.hypot(dx, dy)
    ring = coverage(d, size * 0.36, size * 0.48)
    hub = coverage(d, 0, size * 0.12)
    spoke = 0.0
    if d < size * 0.40:
        for angle in (90, 210, 330):  # one spoke down, two up and out
            a = math.radians(angle)
            along = dx * math.cos(a) + dy * math.sin(a)
            across = abs(-dx * math.sin(a) + dy * math.cos(a))
            if along > 0:
                spoke = max(spoke, max(0.0, min(1.0, size * 0.045 - across + 0.5)))
    a = max(ring, hub, spoke)
    shade = 40 if ring >= hub else 70
    # A marker at the top of the rim shows how far the wheel is turned.
    if ring > 0 and abs(dx) < size * 0.04 and dy < 0:
        return (245, 197, 24, int(255 * a))
    return (shade, shade, shade + 8, int(235 * a))


def pedal(colour):
    def draw(x, y, w=128, h=192):
        r = 18
        cx = min(max(x + 0.5, r), w - r)
        cy = min(max(y + 0.5, r), h - r)
        inside = max(0.0, min(1.0, r - math.hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5))
        groove = (y // 24) % 2 == 1 and 16 < x < w - 16 and 20 < y < h - 20
        k = 0.75 if groove else 1.0
        return (int(colour[0] * k), int(colour[1] * k), int(colour[2] * k), int(230 * inside))
    return draw



# ---------------------------------------------------------------- icons, drawn as distance fields
# Each shape is a signed distance in pixels (negative inside); coverage turns it into a soft edge.

def inside(d):
    return max(0.0, min(1.0, 0.5 - d))


def d_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def d_box(x, y, cx, cy, hw, hh, r=0.0):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def d_segment(x, y, ax, ay, bx, by, r):
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - vx * t, py - vy * t) - r


def d_polygon(x, y, pts):
    """A convex polygon, corners clockwise on screen (y down)."""
    d = -1e9
    for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
        ex, ey = bx - ax, by - ay
        n = math.hypot(ex, ey)
        d = max(d, ((x - ax) * ey - (y - ay) * ex) / n)
    return d


def white(shape):
    """An icon in white whose alpha is the shape's coverage; shape(x, y) is a distance."""
    def draw(x, y):
        return (255, 255, 255, int(255 * inside(shape(x + 0.5, y + 0.5))))
    return draw


def coin(x, y, s=128):
    c = s / 2
    d = d_circle(x + 0.5, y + 0.5, c, c, s * 0.46)
    a = inside(d)
    rim = d > -s * 0.07
    inner = abs(d_circle(x + 0.5, y + 0.5, c, c, s * 0.27)) < s * 0.03
    col = (201, 150, 6) if rim or inner else (245, 197, 24)
    if d_circle(x + 0.5, y + 0.5, c - s * 0.12, c - s * 0.12, s * 0.08) < 0 and not rim:
        col = (255, 232, 140)  # the shine
    return (*col, int(255 * a))


def lock(x, y, s=128):
    body = d_box(x, y, s * 0.5, s * 0.66, s * 0.32, s * 0.25, s * 0.06)
    shackle = abs(d_circle(x, y, s * 0.5, s * 0.4, s * 0.2)) - s * 0.065
    shackle = max(shackle, y - s * 0.45)  # the upper half and the legs into the body
    legs = min(d_box(x, y, s * 0.3, s * 0.45, s * 0.065, s * 0.06),
               d_box(x, y, s * 0.7, s * 0.45, s * 0.065, s * 0.06))
    hole = min(d_circle(x, y, s * 0.5, s * 0.62, s * 0.07),
               d_box(x, y, s * 0.5, s * 0.72, s * 0.03, s * 0.08))
    return max(min(body, shackle, legs), -hole)


def star_points(cx, cy, outer, inner, n=5):
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(x, y, s=128):
    pts = star_points(s / 2, s * 0.53, s * 0.47, s * 0.2)
    # A star is not convex: the union of its five tips and the pentagon in the middle.
    # The pentagon reaches a little into the tips so that no seam shows where they meet.
    d = d_polygon(x, y, pts[1::2]) - 1.0
    for i in range(0, 10, 2):
        d = min(d, d_polygon(x, y, [pts[i - 1], pts[i], pts[(i + 1) % 10]]))
    return d


def video(x, y, s=128):
    frame = d_box(x, y, s * 0.5, s * 0.5, s * 0.44, s * 0.32, s * 0.1)
    play = d_polygon(x, y, [(s * 0.4, s * 0.32), (s * 0.68, s * 0.5), (s * 0.4, s * 0.68)])
    return max(frame, -play)


def gear(x, y, s=128):
    c = s / 2
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    teeth = 8
    k = (a * teeth / (2 * math.pi)) % 1.0
    tooth = s * 0.08 if 0.25 < k < 0.75 else 0.0
    return max(r - (s * 0.34 + tooth), -(r - s * 0.14))


def chevron(direction):
    def shape(x, y, s=128):
        tip = s * (0.3 if direction < 0 else 0.7)
        back = s * (0.62 if direction < 0 else 0.38)
        return min(d_segment(x, y, back, s * 0.2, tip, s * 0.5, s * 0.085),
                   d_segment(x, y, tip, s * 0.5, back, s * 0.8, s * 0.085))
    return shape


def power(x, y, s=128):
    c = s / 2
    ring = abs(d_circle(x, y, c, c * 1.06, s * 0.33)) - s * 0.06
    gap = d_polygon(x, y, [(c - s * 0.2, 0), (c + s * 0.2, 0), (c, c)])
    bar = d_segment(x, y, c, s * 0.12, c, s * 0.48, s * 0.06)
    return min(max(ring, -gap), bar)


def games(x, y, s=128):
    d = 1e9
    for cx in (0.3, 0.7):
        for cy in (0.3, 0.7):
            d = min(d, d_box(x, y, s * cx, s * cy, s * 0.16, s * 0.16, s * 0.05))
    return d


def shield(x, y, s=128):
    top = d_box(x, y, s * 0.5, s * 0.36, s * 0.34, s * 0.24, s * 0.05)
    point = d_polygon(x, y, [(s * 0.16, s * 0.5), (s * 0.84, s * 0.5), (s * 0.5, s * 0.92)])
    outer = min(top, point)
    tick = min(d_segment(x, y, s * 0.33, s * 0.48, s * 0.46, s * 0.61, s * 0.05),
               d_segment(x, y, s * 0.46, s * 0.61, s * 0.68, s * 0.36, s * 0.05))
    return max(outer, -tick)


def speaker(waves):
    def shape(x, y, s=128):
        box = d_box(x, y, s * 0.22, s * 0.5, s * 0.09, s * 0.12, s * 0.02)
        cone = d_polygon(x, y, [(s * 0.24, s * 0.38), (s * 0.48, s * 0.18),
                                (s * 0.48, s * 0.82), (s * 0.24, s * 0.62)])
        d = min(box, cone)
        if waves:
            for r in (0.2, 0.36):
                arc = abs(d_circle(x, y, s * 0.42, s * 0.5, s * r)) - s * 0.045
                d = min(d, max(arc, s * 0.54 - x, abs(y - s * 0.5) - s * r * 0.75))
        else:
            d = min(d, d_segment(x, y, s * 0.62, s * 0.36, s * 0.88, s * 0.64, s * 0.05),
                    d_segment(x, y, s * 0.62, s * 0.64, s * 0.88, s * 0.36, s * 0.05))
        return d
    return shape


def check(x, y, s=128):
    disc = d_circle(x, y, s / 2, s / 2, s * 0.46)
    tick = min(d_segment(x, y, s * 0.28, s * 0.52, s * 0.44, s * 0.68, s * 0.07),
               d_segment(x, y, s * 0.44, s * 0.68, s * 0.74, s * 0.36, s * 0.07))
    return max(disc, -tick)


def car_side(x, y, s=128):
    body = d_box(x, y, s * 0.5, s * 0.6, s * 0.44, s * 0.12, s * 0.06)
    roof = d_polygon(x, y, [(s * 0.28, s * 0.5), (s * 0.36, s * 0.3), (s * 0.64, s * 0.3),
                            (s * 0.76, s * 0.5)])
    window = d_polygon(x, y, [(s * 0.36, s * 0.48), (s * 0.41, s * 0.36), (s * 0.59, s * 0.36),
                              (s * 0.66, s * 0.48)])
    wheels = min(d_circle(x, y, s * 0.28, s * 0.74, s * 0.1),
                 d_circle(x, y, s * 0.72, s * 0.74, s * 0.1))
    gaps = min(d_circle(x, y, s * 0.28, s * 0.74, s * 0.14),
               d_circle(x, y, s * 0.72, s * 0.74, s * 0.14))
    return min(max(min(body, roof), -window, -gaps), wheels)


def ctrl_buttons(x, y, s=160):
    """The on-screen buttons choice: a left and a right pad and the two pedals."""
    left = d_box(x, y, s * 0.17, s * 0.62, s * 0.13, s * 0.13, s * 0.04)
    right = d_box(x, y, s * 0.47, s * 0.62, s * 0.13, s * 0.13, s * 0.04)
    arrows = min(d_polygon(x, y, [(s * 0.21, s * 0.54), (s * 0.21, s * 0.7), (s * 0.12, s * 0.62)]),
                 d_polygon(x, y, [(s * 0.43, s * 0.54), (s * 0.52, s * 0.62), (s * 0.43, s * 0.7)]))
    gas = d_box(x, y, s * 0.85, s * 0.5, s * 0.09, s * 0.25, s * 0.04)
    brake = d_box(x, y, s * 0.67, s * 0.6, s * 0.07, s * 0.15, s * 0.04)
    return min(max(min(left, right), -arrows), gas, brake)


def ctrl_wheel(x, y, s=160):
    c = s / 2
    d = abs(d_circle(x, y, c, c, s * 0.38)) - s * 0.06
    d = min(d, d_circle(x, y, c, c, s * 0.1))
    for angle in (90, 210, 330):
        a = math.radians(angle)
        d = min(d, d_segment(x, y, c, c, c + s * 0.36 * math.cos(a), c + s * 0.36 * math.sin(a),
                             s * 0.04))
    return d


def ctrl_tilt(x, y, s=160):
    """A phone held sideways and tipped, with the way it tips."""
    c = s / 2
    a = math.radians(-18)
    rx = (x - c) * math.cos(a) - (y - c * 0.9) * math.sin(a)
    ry = (x - c) * math.sin(a) + (y - c * 0.9) * math.cos(a)
    outline = abs(d_box(rx, ry, 0, 0, s * 0.34, s * 0.19, s * 0.05)) - s * 0.03
    button = d_circle(rx, ry, s * 0.27, 0, s * 0.025)
    arc = abs(d_circle(x, y, c, s * 0.2, s * 0.62)) - s * 0.025
    arc = max(arc, s * 0.7 - y, abs(x - c) - s * 0.3)
    heads = min(d_polygon(x, y, [(s * 0.14, s * 0.71), (s * 0.26, s * 0.83), (s * 0.12, s * 0.86)]),
                d_polygon(x, y, [(s * 0.86, s * 0.71), (s * 0.88, s * 0.86), (s * 0.74, s * 0.83)]))
    return min(outline, button, arc, heads)


def road_arrow(x, y, s=128):
    """One tile of the guidance arrows on the road: a yellow chevron pointing right (the way the
    arrow runs once laid along a lane), outlined dark so it reads on asphalt and in the sun.
    Nothing crosses the tile's left and right edges, so the tiles repeat along the strip."""
    px, py = x + 0.5, y + 0.5
    d = min(d_segment(px, py, s * 0.34, s * 0.16, s * 0.68, s * 0.5, s * 0.085),
            d_segment(px, py, s * 0.68, s * 0.5, s * 0.34, s * 0.84, s * 0.085))
    fill = inside(d)
    edge = inside(d - s * 0.035)
    if fill > 0:
        c = fill
        return (int(255 * c + 40 * (1 - c)), int(206 * c + 30 * (1 - c)), int(28 * c), 255)
    return (40, 30, 0, int(200 * edge))


def checker(x, y, square=32):
    dark = ((x // square) + (y // square)) % 2 == 0
    return (30, 30, 32, 255) if dark else (245, 197, 24, 255)


# The facade atlas: strips one above the other, each seamless left to right, so a building's face
# repeats a strip across its width (two 4 m bays to the atlas's width) and takes as many of its
# storeys as it is tall. tools/make_levels.py maps its boxes onto these rows (FACADE_ROWS there);
# rows count from the bottom of the picture, where the texture's v is 0.
FACADE_W, FACADE_H = 256, 1024
SHOP_ROWS = (0, 64)        # one ground-floor storey of shop fronts: a door and a shop window
HOUSE_ROWS = (64, 192)     # a house's two storeys: a door and a window below, two windows above
WINDOW_ROWS = (192, 1024)  # 26 storeys of windows, 32 rows each
WALL = (236, 232, 224)


def facade_lit(bay, storey):
    """Whether a window is lit at night: a fixed scatter, about half of them."""
    return (bay * 7 + storey * 13 + (bay * storey) % 5) % 9 < 4


def facade(night):
    glass, lit_glass, frame = (70, 92, 118), (255, 214, 128), (150, 146, 140)

    def window(u, v, lit, x0, x1, y0, y1):
        if not (x0 <= u < x1 and y0 <= v < y1):
            return None
        if u < x0 + 2 or u >= x1 - 2 or v < y0 + 2 or v >= y1 - 2:
            return frame + (0,) if night else frame + (255,)
        if night and lit:
            return lit_glass + (255,)
        # The sky's reflection: lighter towards the top of each pane.
        k = (v - y0) / (y1 - y0)
        c = tuple(int(g + 40 * k) for g in glass)
        return c + ((0,) if night else (255,))

    def pixel(x, y):
        v = FACADE_H - 1 - y  # rows from the bottom
        u = x % 128           # within a 4 m bay
        bay = x // 128
        wall = WALL + ((0,) if night else (255,))
        if v < SHOP_ROWS[1]:
            if v >= 50:  # the sign band over the shops
                return (180, 70, 50, 0 if night else 255)
            door = window(u, v, True, 12, 40, 0, 46)
            shop = window(u, v, True, 50, 120, 8, 46)
            return door or shop or wall
        if v < HOUSE_ROWS[1]:
            r = v - HOUSE_ROWS[0]
            if r < 64:
                if 14 <= u < 40 and r < 50:
                    return (120, 72, 44, 0 if night else 255)  # the front door
                lower = HOUSE_ROWS[0] + 18, HOUSE_ROWS[0] + 50
                return window(u, v, facade_lit(bay, 0), 64, 112, *lower) or wall
            upper = HOUSE_ROWS[0] + 82, HOUSE_ROWS[0] + 114
            return (window(u, v, facade_lit(bay, 1), 20, 56, *upper) or
                    window(u, v, facade_lit(bay + 1, 1), 72, 108, *upper) or wall)
        storey = (v - WINDOW_ROWS[0]) // 32
        y0 = WINDOW_ROWS[0] + storey * 32
        for k, (x0, x1) in enumerate(((10, 54), (74, 118))):
            w = window(u, v, facade_lit(2 * bay + k, storey), x0, x1, y0 + 8, y0 + 28)
            if w:
                return w
        return wall
    return pixel


def zebra(x, y, w=64):
    """One stripe of a zebra crossing and the road's gap beside it, side by side across u: the
    crossing repeats it across the road. The gap has the road's own colour (make_levels.ASPHALT),
    so the crossing is drawn opaque, in one piece."""
    return (233, 228, 208, 255) if x < w * 0.45 else (59, 61, 64, 255)


ICONS = {
    "lock": lock, "star": star, "video": video, "gear": gear, "back": chevron(-1),
    "next": chevron(1), "power": power, "games": games, "shield": shield,
    "speaker": speaker(True), "speaker_off": speaker(False), "check": check, "car": car_side,
}
CHOICES = {"ctrl_buttons": ctrl_buttons, "ctrl_wheel": ctrl_wheel, "ctrl_tilt": ctrl_tilt}


def generate(scenes, assets):
    """Writes the pictures into the folder `assets`/textures (scenes: none)."""
    out = assets / "textures"
    out.mkdir(parents=True, exist_ok=True)
    png(out / "wheel.png", 256, 256, wheel)
    png(out / "gas_pedal.png", 128, 192, pedal((60, 170, 80)))
    png(out / "brake_pedal.png", 128, 192, pedal((200, 60, 55)))
    png(out / "coin.png", 128, 128, coin)
    for name, shape in ICONS.items():
        png(out / f"{name}.png", 128, 128, white(shape))
    for name, shape in CHOICES.items():
        png(out / f"{name}.png", 160, 160, white(shape))
    png(out / "checker.png", 512, 64, checker)
    png(out / "arrow.png", 128, 128, road_arrow)
    png(out / "zebra.png", 64, 8, zebra)
    png(out / "facades.png", FACADE_W, FACADE_H, facade(night=False))
    png(out / "facades_night.png", FACADE_W, FACADE_H, facade(night=True))


if __name__ == "__main__":
    generate(ROOT / "scenes", ROOT / "assets")
