#!/usr/bin/env python3
"""Generates the first scene: scenes/startup.json (the splash with its loading bar). The file is
generated: change this tool, not it.

    python3 tools/make_menu.py

Layout: reference pixels of a 1280x720 canvas that keeps its height (matchHeight 1), so a wider
screen (2400x1080) only adds width. Everything is anchored to the edge or corner it belongs to,
and the middle of the screen stays for the car and the big buttons.
"""
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "scenes"

# ---------------------------------------------------------------- look
YELLOW = "#f5c518ff"    # taxi yellow: the main actions
INK = "#1a1a1aff"       # text on yellow
SLATE = "#1f2a36ff"     # screen backgrounds
CARD = "#2b3a4aff"      # cards and popups
KEY = "#3a4d61ff"       # secondary buttons
WHITE = "#ffffffff"
MUTED = "#b8c4d0ff"     # secondary text
GREEN = "#2e9e5bff"     # rewarded videos: free things
RED = "#d64541ff"
DIM = "#0b1118d9"       # behind a popup
TRACK = "#0b1118ff"     # empty part of a bar
GREY = "#7d8a99ff"      # a steering choice not chosen

PRICES = [0, 1200, 2500, 5000, 8000, 15000]
CAR_NAMES = ["CLASSIC CAB", "CITY CAB", "BLUE EXPRESS", "RED ROCKET", "GREEN VAN", "NIGHT LIMO"]
# Store offers 1..4: videos needed, what the player gets, the icon.
OFFERS = [(1, "500 COINS", "coin"), (2, "1000 COINS", "coin"), (2, "ALL LEVELS", "star"),
          (2, "ALL CARS", "car")]
LEVELS_PER_ROW, ROWS_PER_PAGE = 5, 2

TL, TR, BL, BR = [0, 0], [1, 0], [0, 1], [1, 1]
T, B, L, R, C = [0.5, 0], [0.5, 1], [0, 0.5], [1, 0.5], [0.5, 0.5]
TOUCH = 96  # the side of a small square button: comfortably above a fingertip


# ---------------------------------------------------------------- building blocks
def box(anchor, x, y, w, h):
    """A w x h rectangle whose top left is (x, y) reference pixels from the anchor."""
    return {"type": "UIRect", "fields": {"anchorMin": anchor, "anchorMax": anchor,
                                         "offsetMin": [x, y], "offsetMax": [x + w, y + h]}}


def stretch(left=0, top=0, right=0, bottom=0):
    """The parent's rectangle, less a margin on each side."""
    return {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                         "offsetMin": [left, top], "offsetMax": [-right, -bottom]}}


def band(anchor_y, top, height):
    """A strip across the whole width, `top` reference pixels from the anchor line."""
    return {"type": "UIRect", "fields": {"anchorMin": [0, anchor_y], "anchorMax": [1, anchor_y],
                                         "offsetMin": [0, top], "offsetMax": [0, top + height]}}


def image(colour, texture=None, fill=None):
    f = {"color": colour}
    if texture:
        f["texture"] = f"textures/{texture}.png"
    if fill is not None:
        f["fillAmount"] = fill
    return {"type": "Image", "fields": f}


def label(text, size, colour=WHITE, align="center", wrap=False):
    f = {"text": text, "size": size, "color": colour, "alignment": align}
    if wrap:
        f["wrap"] = True
    return {"type": "TextLabel", "fields": f}


def node(name, *components, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = children
    return o


def text(name, rect, words, size, colour=WHITE, align="center", wrap=False, active=True):
    return node(name, rect, label(words, size, colour, align, wrap), active=active)


def icon(name, rect, texture, colour=WHITE, active=True):
    return node(name, rect, image(colour, texture), active=active)


def bind(call, arg=None):
    f = {"target": "MainMenu", "call": f"MainMenu.{call}"}
    if arg is not None:
        f["arg"] = arg
    return {"type": "Button", "fields": f}


def button(name, rect, colour, call, arg=None, children=None, active=True, texture=None):
    return node(name, rect, image(colour, texture), bind(call, arg), children=children,
                active=active)


def blocker(colour):
    """A full-screen backdrop that takes every pointer the popup on it does not, so nothing
    under a popup can be pressed through it. It calls nothing and does not darken when held."""
    return node("Backdrop", stretch(), image(colour),
                {"type": "Button", "fields": {"pressedColor": WHITE}})


def icon_button(name, rect, colour, texture, call, arg=None, active=True, tint=WHITE):
    return button(name, rect, colour, call, arg, active=active,
                  children=[icon("Icon", stretch(18, 18, 18, 18), texture, tint)])


def back_button(call):
    return icon_button("Back", box(TL, 16, 16, TOUCH, TOUCH), KEY, "back", call)


def store_button():
    # Beside the coin display, on every panel the store can be opened from.
    return button("Store", box(TR, -16 - TOUCH, 16, TOUCH, TOUCH), YELLOW, "openStorePanel",
                  children=[text("Plus", stretch(0, 0, 0, 6), "+", 64, INK)])


def title(words, colour=WHITE):
    return text("Title", box(T, -260, 24, 520, 80), words, 48, colour)


def checker_band(rect):
    return node("Checker", rect, image(WHITE, "checker"))


def canvas(name, children, order=0):
    return node(name, {"type": "Canvas", "fields": {"referenceResolution": [1280, 720],
                                                    "matchHeight": 1, "order": order}},
                children=children)


def startup():
    splash = canvas("SplashCanvas", [
        node("Background", stretch(), image(YELLOW)),
        checker_band(box(T, -240, 60, 480, 60)),
        text("Title", box(C, -400, -200, 800, 170), "TAXI", 150, INK),
        text("Subtitle", box(C, -400, -30, 800, 50), "CITY DRIVER", 36, INK),
        text("Loading", box(C, -300, 80, 600, 50), "Loading...", 30, INK),
        node("Bar", box(C, -300, 140, 600, 30), image("#1a1a1a33"), children=[
            node("Fill", stretch(4, 4, 4, 4), image(INK, fill=0),
                 {"type": "Tween", "fields": {"property": "fill", "fromFill": 0, "toFill": 1,
                                              "duration": 3, "playOnEnable": True}})]),
    ])
    return {"scene": "Startup", "objects": [
        {"name": "SplashLoading",
         "components": [{"type": "splashLoading", "fields": {"ads": "ads"}}]},
        {"name": "ads", "components": [{"type": "Ads_Manager", "enabled": False,
                                        "fields": {"enableTestMode": False}}]},
        {"include": "services/sound_manager.json"},
        {"include": "services/analytics_manager.json"},
        splash,
    ]}


def dump(value, indent=0, lead=0):
    """JSON with whatever fits in 100 columns on one line (a rectangle, an image, a vector), the
    rest one entry a line: the menu is large, and its diffs should read as layout. `lead` is
    what comes before the value on its line."""
    one = json.dumps(value, ensure_ascii=False)
    if indent + lead + len(one) <= 100 or not isinstance(value, (dict, list)) or not value:
        return one
    pad = " " * (indent + 1)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k) + ": "
            items.append(pad + key + dump(v, indent + 1, len(key)))
    else:
        items = [pad + dump(v, indent + 1) for v in value]
    brackets = "{}" if isinstance(value, dict) else "[]"
    return brackets[0] + "\n" + ",\n".join(items) + "\n" + " " * indent + brackets[1]


def write(path, doc):
    path.write_text(dump(doc) + "\n")


def main():
    write(SCENES / "startup.json", startup())


if __name__ == "__main__":
    main()
