#!/usr/bin/env python3
"""Generates the first scene and the main menu: scenes/startup.json (the splash with its loading
bar) and scenes/main_menu.json (every menu panel, the garage's turntable of car models and the
MainMenu object that names them). Both files are generated: change this tool, not them.

    python3 tools/make_content.py       # this with every other generator, in order

The garage's models come from the same body code as the driving prefabs (tools/car_looks.py),
and their stats cards from the same car table (tools/content_data.py). The level buttons follow
the hand-written levels in scenes/levels/. tools/make_content.py runs this with every other
generator, in order.

Layout: reference pixels of a 1280x720 canvas that keeps its height (matchHeight 1), so a wider
screen (2400x1080) only adds width. Everything is anchored to the edge or corner it belongs to,
and the middle of the screen stays for the car and the big buttons. The widgets, colours and the
settings panel are tools/ui_kit.py's, shared with the level scene's panels; the two daily
reward screens are tools/menu_daily.py's.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import menu_daily  # noqa: E402
from car_looks import car_body  # noqa: E402
from content_data import CAR_NAMES, CARS, PRICES, ROOT, WHEEL_RADIUS, level_count  # noqa: E402
from content_kit import mesh, write  # noqa: E402
from ui_kit import (B, C, CARD, DIM, GREEN, INK, KEY, L, MUTED, RED, SLATE, T, TL,  # noqa: E402
                    TOUCH, TR, TRACK, WHITE, YELLOW, Controller, band, blocker, box, canvas,
                    checker_band, icon, image, loading_panel, node, popup_card,
                    settings_fields, settings_panel, stretch, text)

TOOL = "make_menu.py"
# The menu's loading panel: the level loads 5 s after Play.
LOADING_TIP = "Tip: every bump costs you stars, and hitting a pedestrian ends the ride."
# Store offers 1..4: videos needed, what the player gets, the icon.
OFFERS = [(1, "500 COINS", "coin"), (2, "1000 COINS", "coin"), (2, "ALL LEVELS", "star"),
          (2, "ALL CARS", "car")]
# The level selection is one page (the menu opens it on its first page and nothing turns it), a
# grid of tiles a finger can hit (ui_kit.TOUCH and more each way) between the title and the
# bottom edge: room for 20 levels.
LEVELS_PER_ROW, ROWS_PER_PAGE = 5, 4
TILE_W, TILE_H, TILE_GAP = 176, 112, 18

# Every menu button calls the menu controller.
MENU = Controller("MainMenu")
button, icon_button = MENU.button, MENU.icon_button


# ---------------------------------------------------------------- building blocks
def back_button(call):
    return icon_button("Back", box(TL, 16, 16, TOUCH, TOUCH), KEY, "back", call)


def store_button():
    # Beside the coin display, on every panel the store can be opened from.
    return button("Store", box(TR, -16 - TOUCH, 16, TOUCH, TOUCH), YELLOW, "openStorePanel",
                  children=[text("Plus", stretch(0, 0, 0, 6), "+", 64, INK)])


def title(words, colour=WHITE):
    return text("Title", box(T, -260, 24, 520, 80), words, 48, colour)


# ---------------------------------------------------------------- car stats
def specs(c):
    """What the garage card says of a car, from the tuning it drives with: its top speed, how
    fast it gets to 100 km/h on its engine alone, and a handling mark out of 10 from its grip
    and steering lock. Bars are fractions of the best the garage could hold."""
    accel = c["engineForce"] / c["mass"]  # m/s^2 at full throttle, ignoring drag
    zero_to_100 = (100 / 3.6) / accel
    handling = 10 * (0.65 * c["grip"] / 3.2 + 0.35 * c["maxSteerAngle"] / 40)
    return [
        ("TOP SPEED", f"{c['topSpeed']} km/h", c["topSpeed"] / 180),
        ("0-100 KM/H", f"{zero_to_100:.1f} s", min(1.0, accel / 10)),
        ("HANDLING", f"{handling:.1f} / 10", handling / 10),
    ]


def spec_card(i, c):
    rows = []
    for k, (what, value, part) in enumerate(specs(c)):
        y = 80 + k * 76
        rows.append(node(f"Row{k}", box(TL, 20, y, 340, 60), children=[
            text("Name", box(TL, 0, 0, 190, 32), what, 22, MUTED, "left"),
            text("Value", box(TL, 190, 0, 150, 32), value, 24, WHITE, "right"),
            node("Bar", box(TL, 0, 40, 340, 14), image(TRACK), children=[
                node("Fill", stretch(), image(YELLOW, fill=round(part, 3)))]),
        ]))
    return node(f"Car{i}", stretch(), active=i == 0, children=[
        text("Title", box(T, -170, 16, 340, 50), CAR_NAMES[i], 34, YELLOW), *rows])


# ---------------------------------------------------------------- panels
def main_panel():
    # The left column (x 16..300, y 150..386) opens the daily rewards, the right one has videos.
    bottom = node("BottomBar", band(1, -128, 128), image("#141c25ff"),
                  {"type": "Tween", "fields": {"property": "slide", "from": [0, 140, 0],
                                               "to": [0, 0, 0], "duration": 0.6,
                                               "ease": "easeOut"}},
                  children=[
                      link("MoreGames", -420, "games", "MORE GAMES", "moreGames"),
                      link("Rate", -135, "star", "RATE US", "openRateUSPanel"),
                      link("Privacy", 150, "shield", "PRIVACY", "privacyPolicy"),
                  ])
    video_row = [
        button("FreeCoins", box(TR, -300, 150, 284, 110), GREEN, "callAdsMAnagerReward",
               children=[icon("Video", box(L, 16, -32, 64, 64), "video"),
                         text("Label", box(TL, 92, 14, 180, 40), "FREE COINS", 28, WHITE, "left"),
                         icon("Coin", box(TL, 92, 60, 32, 32), "coin"),
                         text("Amount", box(TL, 130, 56, 140, 40), "+100", 28, WHITE, "left")]),
        button("AllCars", box(TR, -300, 276, 284, 110), GREEN, "unlockallcarsbyad",
               children=[icon("Car", box(L, 16, -32, 64, 64), "car"),
                         text("Label", box(TL, 92, 14, 180, 40), "ALL CARS", 28, WHITE, "left"),
                         text("Count", box(TL, 92, 58, 40, 36), "0", 28, YELLOW, "right"),
                         text("Needed", box(TL, 136, 58, 136, 36), "/ 2 videos", 22, WHITE,
                              "left")]),
    ]
    return node("MainPanel", stretch(), children=[
        node("Background", stretch(), image(SLATE)),
        text("Title", box(T, -220, 30, 440, 126), "TAXI", 112, YELLOW),
        text("Subtitle", box(T, -220, 154, 440, 40), "CITY DRIVER", 30, MUTED),
        checker_band(box(T, -240, 204, 480, 60)),
        icon_button("Settings", box(TL, 16, 16, TOUCH, TOUCH), KEY, "gear", "openSettingPanel"),
        icon_button("Quit", box(TL, 128, 16, TOUCH, TOUCH), KEY, "power", "openQuitPanel"),
        store_button(),
        button("Play", box(C, -200, -70, 400, 130), YELLOW, "openGaragePanel",
               children=[text("Label", stretch(), "PLAY", 60, INK)]),
        button("StoreBig", box(C, -200, 80, 400, TOUCH), KEY, "openStorePanel",
               children=[icon("Coin", box(L, 60, -28, 56, 56), "coin"),
                         text("Label", stretch(130, 0, 20, 0), "STORE", 36, WHITE, "left")]),
        *video_row,
        *menu_daily.openers(),
        bottom,
    ])


def link(name, x, texture, words, call):
    return button(name, box(C, x, -47, 270, 94), KEY, call, children=[
        icon("Icon", box(L, 14, -24, 48, 48), texture),
        text("Label", stretch(70, 0, 10, 0), words, 26, WHITE, "left")])


def garage_panel():
    bottom = -16 - 104
    return node("GaragePanel", stretch(), active=False, children=[
        node("Footer", band(1, -136, 136), image("#0b111899")),
        back_button("closeGarage"),
        title("GARAGE"),
        store_button(),
        node("Specs", box(TR, -396, 136, 380, 312), image("#1f2a36e6"),
             children=[spec_card(i, c) for i, c in enumerate(CARS)]),
        icon_button("Previous", box(B, -480, bottom, 120, 104), KEY, "back", "previousCar",
                    active=False),
        icon_button("Next", box(B, 360, bottom, 120, 104), KEY, "next", "NextCar"),
        button("Select", box(B, -170, bottom, 340, 104), YELLOW, "selectCar",
               children=[text("Label", stretch(), "SELECT", 42, INK)]),
        button("Buy", box(B, -340, bottom, 330, 104), YELLOW, "purchaseCar", active=False,
               children=[text("Label", box(TL, 20, 0, 90, 104), "BUY", 32, INK, "left"),
                         icon("Coin", box(TL, 112, 28, 48, 48), "coin"),
                         text("Price", box(TL, 168, 0, 144, 104), "0", 38, INK, "left")]),
        button("Video", box(B, 10, bottom, 330, 104), GREEN, "unlockCarsByAds", active=False,
               children=[icon("Icon", box(L, 16, -32, 64, 64), "video"),
                         text("Label", box(TL, 96, 12, 220, 44), "UNLOCK", 32, WHITE, "left"),
                         text("More", box(TL, 96, 56, 136, 36), "videos left:", 22, WHITE,
                              "left"),
                         text("Left", box(TL, 234, 56, 60, 36), "0", 28, YELLOW, "left")]),
    ])


def mode_panel():
    return node("ModeSelectionPanel", stretch(), active=False, children=[
        node("Background", stretch(), image(SLATE)),
        back_button("closeModePanel"),
        title("SELECT MODE"),
        store_button(),
        button("Career", box(C, -280, -200, 560, 400), YELLOW, "openLevelSelectionPanel",
               children=[icon("Car", box(T, -90, 30, 180, 180), "car", INK),
                         text("Label", box(T, -260, 210, 520, 64), "CAREER", 52, INK),
                         text("About", box(T, -240, 282, 480, 96),
                              "Pick up passengers and beat the clock, level by level.", 26, INK,
                              wrap=True)]),
    ])


def level_pages(n):
    per_page = LEVELS_PER_ROW * ROWS_PER_PAGE
    # The menu always opens the level selection on its first page and nothing turns the page,
    # so every level has to fit there.
    if n > per_page:
        raise SystemExit(f"{n} levels do not fit one page of {per_page}: make the tiles smaller "
                         "or add rows first")
    rows = math.ceil(n / LEVELS_PER_ROW)
    # The grid's middle a little below the screen's, clear of the title.
    top = -(rows * TILE_H + (rows - 1) * TILE_GAP) / 2 + 40
    slots = []
    for k in range(n):
        row, col = divmod(k, LEVELS_PER_ROW)
        in_row = min(LEVELS_PER_ROW, n - row * LEVELS_PER_ROW)
        left = -(in_row * TILE_W + (in_row - 1) * TILE_GAP) / 2
        number = k + 1
        slots.append(node(f"Level{number}",
                          box(C, left + col * (TILE_W + TILE_GAP), top + row * (TILE_H + TILE_GAP),
                              TILE_W, TILE_H),
                          children=[
                              # Both looks read "LEVEL" before the number, as a player reads
                              # them: the open one with its number big.
                              button("Open", stretch(), YELLOW, "levelOpen", number,
                                     active=number == 1, children=[
                                         text("Word", box(T, -70, 8, 140, 30), "LEVEL", 22, INK),
                                         text("Number", stretch(0, 38, 0, 6), str(number), 56,
                                              INK)]),
                              node("Locked", stretch(), image(KEY), active=number != 1,
                                   children=[
                                       icon("Lock", box(T, -24, 12, 48, 48), "lock", MUTED),
                                       text("Number", box(B, -80, -42, 160, 34),
                                            f"LEVEL {number}", 22, MUTED)]),
                          ]))
    return [node("Page1", stretch(), children=slots)]


def level_panel(pages):
    return node("LevelSelectionPanel", stretch(), active=False, children=[
        node("Background", stretch(), image(SLATE)),
        back_button("closeLevelSelectionPanel"),
        title("SELECT LEVEL"),
        store_button(),
        node("Pages", stretch(), children=pages),
    ])


def offer_card(k, needed, reward, picture):
    videos = "video" if needed == 1 else "videos"
    return button(f"Offer{k}", box(C, -576 + (k - 1) * 294, -150, 270, 380), CARD,
                  "getCoinsByAds", k, children=[
                      icon("Icon", box(T, -60, 24, 120, 120), picture),
                      text("Reward", box(T, -125, 156, 250, 50), reward, 34, WHITE),
                      node("Progress", box(T, -125, 212, 250, 44), children=[
                          text("Count", box(TL, 0, 0, 118, 44), "0", 34, YELLOW, "right"),
                          text("Needed", box(TL, 122, 0, 128, 44), f"/ {needed}", 34, WHITE,
                               "left")]),
                      text("Caption", box(T, -125, 256, 250, 30), f"{videos} watched", 22, MUTED),
                      node("Watch", box(B, -115, -84, 230, 66), image(GREEN), children=[
                          icon("Icon", box(L, 24, -22, 44, 44), "video"),
                          text("Label", stretch(80, 0, 10, 0), "WATCH", 28, WHITE, "left")]),
                  ])


def store_panel():
    return node("StorePanel", stretch(), active=False, children=[
        blocker("#101820f5"),
        back_button("closeStorePanel"),
        title("STORE", YELLOW),
        node("CoinsPanel", stretch(), children=[
            text("Subtitle", box(T, -400, 108, 800, 44), "Watch videos, earn rewards", 28,
                 MUTED),
            *[offer_card(k, *o) for k, o in enumerate(OFFERS, 1)],
        ]),
    ])


def quit_panel():
    return node("QuitPanel", stretch(), active=False, children=[
        blocker(DIM),
        popup_card(box(C, -300, -170, 600, 340), [
            text("Title", box(T, -250, 30, 500, 60), "QUIT GAME?", 44, YELLOW),
            text("Question", box(T, -250, 100, 500, 50), "Your taxi will wait for you.", 26),
            button("Yes", box(B, -270, -120, 250, TOUCH), RED, "appClose",
                   children=[text("Label", stretch(), "YES", 36)]),
            button("No", box(B, 20, -120, 250, TOUCH), YELLOW, "closeQuitPanel",
                   children=[text("Label", stretch(), "NO", 36, INK)]),
        ]),
    ])


def coins_warning():
    return node("CoinsWarning", stretch(), active=False, children=[
        blocker(DIM),
        popup_card(box(C, -320, -180, 640, 360), [
            icon("Coin", box(T, -36, 24, 72, 72), "coin"),
            text("Title", box(T, -300, 104, 600, 56), "NOT ENOUGH COINS", 40, YELLOW),
            text("Hint", box(T, -270, 160, 540, 70),
                 "Watch a video in the store to earn more.", 26, WHITE, wrap=True),
            button("Ok", box(B, -130, -116, 260, TOUCH), YELLOW, "closeCoinsWarning",
                   children=[text("Label", stretch(), "OK", 36, INK)]),
        ]),
    ])


def coin_bar():
    # The balance, beside each panel's store button; popups and the loading screen cover it.
    return node("CoinBar", box(TR, -384, 24, 260, 80), image("#0b1118b0"), children=[
        icon("Coin", box(L, 10, -30, 60, 60), "coin"),
        text("Coins", stretch(80, 0, 12, 0), "0", 34, WHITE, "left"),
    ])


# ---------------------------------------------------------------- the garage's 3D corner
def garage_world():
    target = (-1.1, 0.6, 0.0)   # a little right of the car, so the car sits left of the card
    eye = (1.2, 4.2, 12.8)
    dx, dy, dz = (t - e for t, e in zip(target, eye))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    models = []
    for i, c in enumerate(CARS):
        # Display only: the prefab's body, without its rigid body and controller.
        m = {"name": c["name"], "transform": {"position": [0, WHEEL_RADIUS, 0]},
             "children": car_body(c)}
        if i:
            m["active"] = False
        models.append(m)
    return node("Garage", children=[
        {"name": "GarageCamera", "active": False,
         "transform": {"position": list(eye), "rotation": [round(pitch, 2), round(yaw, 2), 0]},
         "components": [{"type": "Camera", "fields": {"fieldOfView": 32, "nearClip": 0.3,
                                                      "farClip": 120,
                                                      "backgroundColor": "#26323fff"}}]},
        {"name": "Light", "components": [
            {"type": "DirectionalLight", "fields": {"direction": [-0.3, -1.0, -0.5],
                                                    "color": "#fff4e0ff", "intensity": 1.0}},
            {"type": "SceneLighting", "fields": {"ambientColor": "#6a7a90ff", "fog": False,
                                                 "shadowStrength": 0.6}}]},
        mesh("Floor", "cylinder", (0, -0.05, 0), (40, 0.1, 40), "#1b242eff"),
        mesh("Rim", "cylinder", (0, 0.08, 0), (6.4, 0.16, 6.4), YELLOW),
        mesh("Platform", "cylinder", (0, 0.1, 0), (6.0, 0.2, 6.0), "#3a4d61ff"),
        {"name": "Turntable", "transform": {"position": [0, 0.2, 0]},
         "components": [{"type": "Tween", "fields": {
             "property": "rotation", "from": [0, 0, 0], "to": [0, 360, 0], "duration": 24,
             "loops": -1, "playOnEnable": True}}],
         "children": models},
    ])


# ---------------------------------------------------------------- the scenes
def main_menu():
    levels = level_count()
    pages = level_pages(levels)
    panel = "Canvas/"
    per_page = LEVELS_PER_ROW * ROWS_PER_PAGE

    def slot(n):
        return f"{panel}LevelSelectionPanel/Pages/Page{(n - 1) // per_page + 1}/Level{n}"
    fields = {
        "mainPanel": panel + "MainPanel",
        "garagePanel": panel + "GaragePanel",
        "camera": "Garage/GarageCamera",
        "modeSelectionPanel": panel + "ModeSelectionPanel",
        "levelSelectionPanel": panel + "LevelSelectionPanel",
        "loadingPanel": panel + "LoadingPanel",
        "storePanel": panel + "StorePanel",
        "coinsPanel": panel + "StorePanel/CoinsPanel",
        "settingPanel": panel + "SettingPanel",
        "quitPanel": panel + "QuitPanel",
        "coinsWarning": panel + "CoinsWarning",
        "bottombar": panel + "MainPanel/BottomBar",
        "coins": panel + "CoinBar/Coins",
        "purchasetext": panel + "GaragePanel/Buy/Price",
        "adCars": panel + "GaragePanel/Video/Left",
        "unlockcaradtext": panel + "MainPanel/AllCars/Count",
        "purchasebtn": panel + "GaragePanel/Buy",
        "purchaseAdsBtn": panel + "GaragePanel/Video",
        "selectbtn": panel + "GaragePanel/Select",
        "carBackBtn": panel + "GaragePanel/Previous",
        "carNectBtn": panel + "GaragePanel/Next",
        "cars": [f"Garage/Turntable/{c['name']}" for c in CARS],
        "carsSpecs": [f"{panel}GaragePanel/Specs/Car{i}" for i in range(len(CARS))],
        "carPrice": PRICES,
        "levelsPanel": [f"{panel}LevelSelectionPanel/Pages/{p['name']}" for p in pages],
        "lockedLevel": [slot(n) + "/Open" for n in range(1, levels + 1)],
        "unlockedLevel": [slot(n) + "/Locked" for n in range(1, levels + 1)],
        "adCoins": [f"{panel}StorePanel/CoinsPanel/Offer{k}/Progress/Count" for k in range(1, 5)],
        **settings_fields(panel + "SettingPanel"),
    }
    assert len(PRICES) == len(CARS)
    # Drawing order is tree order: the five main panels, the coin display over them, then the
    # popups (the daily rewards first, so settings or quit opened over them come on top), and the
    # loading screen over everything.
    cars = [(CAR_NAMES[i], c["colour"]) for i, c in enumerate(CARS)]
    ui = canvas("Canvas", [
        main_panel(), garage_panel(), mode_panel(), level_panel(pages), store_panel(),
        coin_bar(), menu_daily.calendar_panel(cars), menu_daily.popup_panel(cars),
        settings_panel(MENU), quit_panel(), coins_warning(), loading_panel(5, LOADING_TIP),
    ])
    return {"scene": "MainMenu", "objects": [
        {"include": "services/sound_manager.json"},
        {"include": "services/analytics_manager.json"},
        {"name": "MainMenu", "components": [{"type": "MainMenu", "fields": fields}]},
        *menu_daily.script_objects("Canvas"),
        garage_world(),
        ui,
    ]}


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


def generate(scenes, assets=None):
    """Writes this tool's files into the folder `scenes` (assets: none)."""
    write(scenes / "startup.json", startup(), TOOL, layout=True)
    write(scenes / "main_menu.json", main_menu(), TOOL, layout=True)


if __name__ == "__main__":
    generate(ROOT / "scenes")
