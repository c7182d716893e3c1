"""The widget kit the scene generators share (tools/make_menu.py, tools/menu_daily.py and
tools/make_level_ui.py): the game's colours, rectangles, images, texts, buttons bound to a script,
popups, the loading bar and the loading panel, and the sound and steering settings panel both
scenes carry. The writer of generated scenes is tools/content_kit.py's.

Layout: reference pixels of a 1280x720 canvas that keeps its height (matchHeight 1), so a wider
screen (2400x1080) only adds width. A widget is anchored to the edge or corner it belongs to.
"""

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


def tween(**fields):
    return {"type": "Tween", "fields": fields}


class Controller:
    """Buttons that call the operations of one script: `target` is the path of the object that
    carries it, `cls` its class (the object's name when not given)."""

    def __init__(self, target, cls=None):
        self.target = target
        self.cls = cls or target

    def bind(self, call, arg=None):
        f = {"target": self.target, "call": f"{self.cls}.{call}"}
        if arg is not None:
            f["arg"] = arg
        return {"type": "Button", "fields": f}

    def button(self, name, rect, colour, call, arg=None, children=None, active=True,
               texture=None):
        return node(name, rect, image(colour, texture), self.bind(call, arg), children=children,
                    active=active)

    def icon_button(self, name, rect, colour, texture, call, arg=None, active=True, tint=WHITE):
        return self.button(name, rect, colour, call, arg, active=active,
                           children=[icon("Icon", stretch(18, 18, 18, 18), texture, tint)])


def blocker(colour):
    """A full-screen backdrop that takes every pointer the popup on it does not, so nothing
    under a popup can be pressed through it. It calls nothing and does not darken when held."""
    return node("Backdrop", stretch(), image(colour),
                {"type": "Button", "fields": {"pressedColor": WHITE}})


def checker_band(rect):
    return node("Checker", rect, image(WHITE, "checker"))


def popup_card(rect, children):
    return node("Card", rect, image(CARD), children=children)


def outline(name, colour, width=4, active=True):
    """A frame of `width` reference pixels just inside the parent's edges: a highlight that
    leaves what it frames readable."""
    def side(anchor_min, anchor_max, offset_min, offset_max):
        return {"type": "UIRect", "fields": {"anchorMin": anchor_min, "anchorMax": anchor_max,
                                             "offsetMin": offset_min, "offsetMax": offset_max}}
    return node(name, stretch(), active=active, children=[
        node("Top", band(0, 0, width), image(colour)),
        node("Bottom", band(1, -width, width), image(colour)),
        node("Left", side([0, 0], [0, 1], [0, width], [width, -width]), image(colour)),
        node("Right", side([1, 0], [1, 1], [-width, width], [0, -width]), image(colour)),
    ])


def close_button(ctl, call):
    """A popup card's close control in its top right corner, the settings panel's look."""
    return ctl.button("Close", box(TR, -112, 16, TOUCH, TOUCH), KEY, call,
                      children=[text("X", stretch(0, 0, 0, 6), "\u00d7", 64)])


def video_button(ctl, name, rect, call, words, hint, active=True):
    """A button that asks for a rewarded video: the video icon, what it gives, and a hint
    under it (texts up to 300 reference pixels: a button at least 400 wide)."""
    return ctl.button(name, rect, GREEN, call, active=active, children=[
        icon("Video", box(L, 18, -30, 60, 60), "video"),
        text("Label", box(TL, 92, 10, 300, 44), words, 30, WHITE, "left"),
        text("Hint", box(TL, 92, 54, 300, 32), hint, 20, WHITE, "left"),
    ])


def canvas(name, children, order=0):
    return node(name, {"type": "Canvas", "fields": {"referenceResolution": [1280, 720],
                                                    "matchHeight": 1, "order": order}},
                children=children)


def loading_bar(seconds, colour, track, ease=None):
    """A bar that fills from empty as its panel is switched on, over `seconds`."""
    fill = {"property": "fill", "fromFill": 0, "toFill": 1, "duration": seconds,
            "playOnEnable": True}
    if ease:
        fill["ease"] = ease
    return node("Bar", box(C, -300, 40, 600, 36), image(track), children=[
        node("Fill", stretch(5, 5, 5, 5), image(colour, fill=0), tween(**fill))])


def loading_panel(seconds, tip, ease=None):
    """The panel shown while the next scene loads: its bar fills over `seconds`, a tip below."""
    return node("LoadingPanel", stretch(), active=False, children=[
        blocker(SLATE),
        checker_band(box(C, -240, -170, 480, 60)),
        text("Title", box(C, -300, -90, 600, 90), "Loading...", 56),
        loading_bar(seconds, YELLOW, TRACK, ease=ease),
        text("Tip", box(C, -420, 110, 840, 80), tip, 26, MUTED, wrap=True),
    ])


# ---------------------------------------------------------------- the settings panel
def steering_choice(ctl, name, x, caption, picture, call, chosen):
    return ctl.button(name, box(TL, x, 290, 240, 250), KEY, call, True, children=[
        node("Picture", box(T, -80, 18, 160, 160), image(YELLOW if chosen else GREY, picture)),
        text("Caption", box(B, -110, -64, 220, 48), caption, 28),
        icon("Mark", box(TR, -52, 8, 44, 44), "check", YELLOW, active=chosen),
    ])


def settings_panel(ctl):
    """The sound switch and the three steering choices, bound to the controller `ctl` (both
    scene controllers carry the panel under the same field names: settings_fields)."""
    close = ctl.button("Close", box(TR, -112, 16, TOUCH, TOUCH), KEY, "closeSettingPanel",
                       children=[text("X", stretch(0, 0, 0, 6), "\u00d7", 64)])
    sound_on_look = [icon("Icon", box(L, 20, -28, 56, 56), "speaker"),
                     text("Label", stretch(90, 0, 16, 0), "ON", 34, WHITE, "left")]
    sound_off_look = [icon("Icon", box(L, 20, -28, 56, 56), "speaker_off", MUTED),
                      text("Label", stretch(90, 0, 16, 0), "OFF", 34, MUTED, "left")]
    return node("SettingPanel", stretch(), active=False, children=[
        blocker(DIM),
        popup_card(box(C, -420, -290, 840, 580), [
            text("Title", box(T, -200, 24, 400, 64), "SETTINGS", 44, YELLOW),
            close,
            text("Sound", box(TL, 40, 120, 240, TOUCH), "SOUND", 32, WHITE, "left"),
            # soundoff is what a player with sound on sees (and presses to mute); soundon the
            # other way round. They share one place: only one shows at a time.
            ctl.button("SoundOff", box(TL, 300, 120, 240, TOUCH), GREEN, "soundOff",
                       children=sound_on_look),
            ctl.button("SoundOn", box(TL, 300, 120, 240, TOUCH), KEY, "soundOn", active=False,
                       children=sound_off_look),
            text("Steering", box(TL, 40, 236, 400, 44), "STEERING", 32, WHITE, "left"),
            steering_choice(ctl, "Buttons", 40, "BUTTONS", "ctrl_buttons", "buttonControl", True),
            steering_choice(ctl, "Wheel", 300, "WHEEL", "ctrl_wheel", "steerinControl", False),
            steering_choice(ctl, "Tilt", 560, "TILT", "ctrl_tilt", "tiltControl", False),
        ]),
    ])


def settings_fields(panel):
    """The controller's settings fields for the panel at path `panel`."""
    card = panel + "/Card/"
    return {
        "soundon": card + "SoundOn",
        "soundoff": card + "SoundOff",
        "buttonradio": card + "Buttons/Mark",
        "steeringradio": card + "Wheel/Mark",
        "tiltradio": card + "Tilt/Mark",
        "buttonimg": card + "Buttons/Picture",
        "steeringimg": card + "Wheel/Picture",
        "tiltimg": card + "Tilt/Picture",
        "selectedclr": YELLOW,
        "disselectedclr": GREY,
    }
