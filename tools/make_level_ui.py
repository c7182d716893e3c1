#!/usr/bin/env python3
"""Generates the level scene's interface: scenes/ui/level_panels.json, which the level scene
includes. It holds the level controller GameManager (every scene reference it uses, by path), the
cross-promotion buttons' script, the on-screen driving controls and one canvas with the HUD and
every panel of the level. The countdown is each level's own (its start value differs): it shows
its seconds in GameManager's timerTxt. The file is generated: change this tool, not it.

    python3 tools/make_content.py       # this with every other generator, in order

Layout and look are the menu's (tools/ui_kit.py): reference pixels of a 1280x720 canvas that keeps
its height, so a wide phone only adds width. While driving, only the HUD shows: the clock and the
hits left top left, settings and pause top right, the guide to the next point (speed, an
arrow and the distance) between them, out of the way of the driving controls at the
bottom corners and of the road in the middle, and the horn just above the brake pedal. Every
other panel is stored switched off and
covers what is under it with a backdrop that takes the pointer, so a finger on a popup never
reaches a pedal or a HUD button beneath it.

The promoted games' names follow config/game_settings.json ("promotedGames"), in its order: one
button each for inHouseAds' first, second and third link.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from ui_kit import (B, BR, C, CARD, DIM, GREEN, INK, KEY, L, MUTED, RED, SLATE, T,  # noqa: E402
                    TL, TOUCH, TR, WHITE, YELLOW, Controller, blocker, box, canvas,
                    checker_band, icon, image, label, loading_panel, node,
                    popup_card, settings_fields, settings_panel, stretch, text, tween)
from content_kit import write  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
TOOL = "make_level_ui.py"

# The level's canvas draws over the driving controls (order 5) and under nothing of the scene.
ORDER = 10
UI = "LevelUI"
GM = Controller("GameManager")
PROMO = Controller("InHouseAds", "inHouseAds")

# The camera rig the driving scenes share (tools/make_scenes.py, world_objects()): the rig object
# follows the car and carries the camera itself.
FOLLOW_CAM = "CameraRig"
FOLLOW_CAM_INNER = "CameraRig"
# The camera that circles the taxi behind the result panels (tools/make_scenes.py, gameplay()).
ORBIT_CAM = "OrbitCamera"

# A star the result does not light keeps this; the controller paints the lit ones yellow.
STAR_UNLIT = "#16202aff"
HUD_BACK = "#0b1118b0"
# Behind the result panels the city carries on, seen from the orbiting camera: dimmed to about
# two fifths of its light, so the opaque card reads clearly over it and the city still shows.
# The fail picture stays up under the fail panel and its tint already takes half the light, so
# the fail panel's own backdrop adds only what is missing.
RESULT_DIM = "#0b111899"
FAIL_PICTURE_DIM = "#2a0b0b80"
FAIL_DIM = "#0b111833"

# What the promotion cards call each promoted game of the build settings.
PROMOTED_NAMES = {
    "com.example.citybus": "CITY BUS",
    "com.example.parkingmaster": "PARKING MASTER",
    "com.example.cargotruck": "CARGO TRUCK",
}
PROMO_LINKS = ["firstPromoLink", "secondPromoLink", "thirdPromoLink"]


def promoted_games():
    settings = json.loads((ROOT / "config" / "game_settings.json").read_text())
    games = settings["promotedGames"]
    if len(games) != len(PROMO_LINKS):
        raise SystemExit(f"config/game_settings.json promotes {len(games)} games, the panel has "
                         f"{len(PROMO_LINKS)} buttons")
    missing = [g for g in games if g not in PROMOTED_NAMES]
    if missing:
        raise SystemExit(f"give the promoted games {missing} a name in PROMOTED_NAMES")
    return [PROMOTED_NAMES[g] for g in games]


# ---------------------------------------------------------------- pieces
def action(name, x, width, colour, call, caption, ink=WHITE):
    """A button of a result panel's bottom row; x from the card's middle."""
    return GM.button(name, box(B, x, -134, width, 110), colour, call,
                     children=[text("Label", stretch(), caption, 40, ink)])


def video_button(name, rect, call, caption, reward):
    """A rewarded video: the video icon, what it is for and, under it, what it pays."""
    if reward.startswith("+"):
        pays = [icon("Coin", box(TL, 100, 60, 36, 36), "coin"),
                text("Amount", box(TL, 144, 56, 140, 44), reward, 30, WHITE, "left")]
    else:
        pays = [text("Amount", box(TL, 100, 58, 260, 40), reward, 24, WHITE, "left")]
    return GM.button(name, rect, GREEN, call, children=[
        icon("Video", box(L, 20, -32, 64, 64), "video"),
        text("Label", box(TL, 100, 12, 260, 44), caption, 30, WHITE, "left"),
        *pays,
    ])


def coin_total(y):
    """The balance on a panel; the controller writes the saved coins into Total."""
    return node("Coins", box(T, -150, y, 300, 64), image(HUD_BACK), children=[
        icon("Coin", box(L, 14, -24, 48, 48), "coin"),
        text("Total", stretch(76, 0, 16, 0), "0", 36, WHITE, "left"),
    ])


def result_card(title, colour, children):
    return popup_card(box(C, -420, -290, 840, 580), [
        text("Title", box(T, -400, 24, 800, 70), title, 52, colour),
        *children,
    ])


def pop_in(seconds=0.45):
    """A popup's arrival: down from above into its place, each time it is switched on."""
    return tween(property="slide", **{"from": [0, -200, 0]}, to=[0, 0, 0], duration=seconds,
                 ease="outBack", playOnEnable=True)


# ---------------------------------------------------------------- while driving
def stat(name, x, caption, value, colour):
    return node(name, box(TL, x, 16, 200, TOUCH), image(HUD_BACK), children=[
        text("Caption", box(TL, 0, 6, 200, 30), caption, 22, MUTED),
        text("Value", box(TL, 0, 34, 200, 56), value, 44, colour),
    ])


# The guide to the next point, top centre between the stats and the two buttons: the speed, an
# arrow towards the point as seen from the car's heading, and the distance. 376 wide keeps it
# 16 clear of HEALTH (ends at 432) and of the settings button (starts at 1056) on the narrowest
# canvas, 1280; a horn or anything else near the bottom stays free.
GUIDE_WIDTH = 376
# The road arrow's picture points right: turned a quarter anticlockwise (-90, as the UI turns a
# widget clockwise for a positive angle) it points up, ahead.
GUIDE_ARROW_TURN = -90


def guide():
    return node("Guide", box(T, -GUIDE_WIDTH // 2, 16, GUIDE_WIDTH, TOUCH), image(HUD_BACK),
                active=False, children=[
        node("Speed", box(TL, 0, 0, 120, TOUCH), children=[
            text("Caption", box(TL, 0, 6, 120, 30), "KM/H", 22, MUTED),
            text("Value", box(TL, 0, 34, 120, 56), "0", 44, WHITE),
        ]),
        icon("Compass", box(TL, 128, 8, 80, 80), "arrow"),
        node("Distance", box(TL, 216, 0, 160, TOUCH), children=[
            text("Caption", box(TL, 0, 6, 160, 30), "NEXT POINT", 22, MUTED),
            text("Value", box(TL, 0, 34, 160, 56), "", 40, YELLOW),
        ]),
    ])


def guide_fields():
    g = UI + "/Hud/Guide/"
    return {"guide": g[:-1], "speedTxt": g + "Speed/Value", "compass": g + "Compass",
            "distanceTxt": g + "Distance/Value", "arrowTurn": GUIDE_ARROW_TURN}


# The first level's lesson (firstLesson): one hint at a time, top centre below the picked-up
# message (which ends at 232) and well above the steering wheel (from 420) and the horn (from
# 400), so neither the message nor a control ever covers it.
LESSON = {"gas": "Hold the green GO pedal, bottom right, to drive (W or Up on a keyboard).",
          # One for each steering mode, in the driving package's order: buttons, tilt, wheel.
          "steer": ["Steer with the < and > buttons, bottom left (A and D on a keyboard).",
                    "Tilt the phone left and right to steer.",
                    "Turn the wheel, bottom left, with your finger to steer."],
          "arrows": "Follow the arrows on the road to your passenger.",
          "ring": "Slow down and stop inside the ring to pick the passenger up."}
STEERING = ["Buttons", "Tilt", "Wheel"]


def lesson():
    def hint(name, words):
        return text(name, box(T, -300, 40, 600, 64), words, 28, WHITE, wrap=True, active=False)
    return node("Lesson", box(T, -320, 248, 640, 112), image(HUD_BACK), active=False, children=[
        text("Caption", box(T, -300, 8, 600, 28), "HOW TO DRIVE", 22, YELLOW),
        hint("Gas", LESSON["gas"]),
        *[hint("Steer" + m, words) for m, words in zip(STEERING, LESSON["steer"])],
        hint("Arrows", LESSON["arrows"]),
        hint("Ring", LESSON["ring"]),
    ])


def lesson_fields():
    g = UI + "/Hud/Lesson/"
    return {"panel": g[:-1], "gasHint": g + "Gas",
            "steerHints": [g + "Steer" + m for m in STEERING],
            "arrowsHint": g + "Arrows", "ringHint": g + "Ring"}


def hud():
    pause_bars = [node("Left", box(C, -20, -26, 14, 52), image(WHITE)),
                  node("Right", box(C, 6, -26, 14, 52), image(WHITE))]
    # hudGuide and firstLesson sit on the HUD, which stays on while driving: the guide shows only
    # while there is a point to drive to, the lesson only in the first level until it is learnt.
    return node("Hud", stretch(), {"type": "hudGuide", "fields": guide_fields()},
                {"type": "firstLesson", "fields": lesson_fields()}, children=[
        # Each level's countdown sets its own start value and writes it at its first tick,
        # 0.2 s in: no number until then rather than a wrong one.
        stat("Time", 16, "TIME", "", YELLOW),
        stat("Health", 232, "HEALTH", "5", WHITE),
        GM.icon_button("Settings", box(TR, -224, 16, TOUCH, TOUCH), KEY, "gear",
                       "openSettingPanel"),
        GM.button("Pause", box(TR, -112, 16, TOUCH, TOUCH), KEY, "pauseGame",
                  children=pause_bars),
        guide(),
        horn_button(),
        lesson(),
    ])


# The on-screen driving controls (tools/make_scenes.py, driving_controls()): their DrivingControls
# sounds the driven car's horn.
HORN = Controller("DrivingControls")


def horn_button():
    """Above the brake pedal, under the right thumb, clear of both pedals (the brake's top is
    190 and the gas pedal's left edge 150 reference pixels from the bottom right corner)."""
    return HORN.button("Horn", box(BR, -290, -320, 120, TOUCH), HUD_BACK, "horn",
                       children=[text("Label", stretch(), "HORN", 28)])


def fade_panel():
    """The picked-up and dropped-off message. The controller switches it on, writes the text and
    restarts both animations: the banner drops in and the words fade up on it."""
    message = node("Message", stretch(24, 0, 24, 6), label("PASSENEGER PICKED!!", 44, YELLOW),
                   tween(property="alpha", fromAlpha=0, toAlpha=1, duration=0.4, delay=0.15))
    return node("FadePanel", box(T, -380, 132, 760, 100), image("#0b1118d9"),
                tween(property="slide", **{"from": [0, -260, 0]}, to=[0, 0, 0], duration=0.4,
                      ease="outBack"),
                active=False, children=[node("Stripe", box(B, -380, -6, 760, 6), image(YELLOW)),
                                        message])


# ---------------------------------------------------------------- the end of a level
def checker_row(name, anchor, y, tiles):
    """The taxi checker band in tiles of its picture's own shape (8:1), side by side."""
    return node(name, box(anchor, -240 * tiles, y, 480 * tiles, 60), children=[
        checker_band(box(TL, 480 * k, 0, 480, 60)) for k in range(tiles)])


def congrats_panel():
    return node("CongratsPanel", stretch(), active=False, children=[
        blocker("#0b111866"),
        node("Banner", box(C, -480, -150, 960, 300), image(YELLOW), pop_in(0.6), children=[
            checker_row("Top", T, 0, 2),
            text("Title", box(T, -460, 70, 920, 110), "CONGRATULATIONS!", 80, INK),
            text("Subtitle", box(T, -460, 180, 920, 50), "LEVEL COMPLETE", 36, INK),
            checker_row("Bottom", B, -60, 2),
        ]),
    ])


def fail_picture():
    return node("FailImg", stretch(), active=False, children=[
        blocker(FAIL_PICTURE_DIM),
        # No wider than the fail panel's card, which comes up over it and hides it whole.
        node("Banner", box(C, -400, -130, 800, 260), image(RED), pop_in(0.5), children=[
            text("Title", box(T, -380, 50, 760, 110), "MISSION FAILED", 80, WHITE),
            text("Subtitle", box(T, -380, 164, 760, 50), "Better luck on the next ride.", 32,
                 WHITE),
        ]),
    ])


def pause_panel():
    return node("PausePanel", stretch(), active=False, children=[
        blocker(DIM),
        result_card("PAUSED", YELLOW, [
            coin_total(116),
            video_button("FreeCoins", box(T, -260, 262, 520, 110), "get500CoinsByAds",
                         "FREE COINS", "+500"),
            action("Home", -390, 220, KEY, "mainMenu", "HOME"),
            action("Restart", -150, 220, KEY, "restart", "RESTART"),
            action("Resume", 90, 300, YELLOW, "ResumeGame", "RESUME", INK),
        ]),
    ])


def complete_panel():
    stars = node("Stars", box(T, -190, 98, 380, 110), children=[
        node(f"Star{k}", box(TL, (k - 1) * 135, 0, 110, 110), image(STAR_UNLIT, "star"))
        for k in (1, 2, 3)])
    return node("CompletePanel", stretch(), active=False, children=[
        blocker(RESULT_DIM),
        result_card("LEVEL COMPLETE!", YELLOW, [
            stars,
            coin_total(222),
            video_button("BonusCoins", box(T, -260, 304, 520, 110), "get2xCoinsByAds",
                         "BONUS COINS", "+200"),
            action("Home", -390, 220, KEY, "mainMenu", "HOME"),
            action("Restart", -150, 220, KEY, "restart", "RESTART"),
            action("Next", 90, 300, YELLOW, "nextLevel", "NEXT", INK),
        ]),
    ])


def fail_panel():
    return node("FailPanel", stretch(), active=False, children=[
        blocker(FAIL_DIM),
        result_card("LEVEL FAILED", RED, [
            # Why the level was lost: the controller writes it as the level fails.
            text("Reason", box(T, -400, 96, 800, 48), "", 34, WHITE),
            coin_total(166),
            video_button("FreeCoins", box(T, -390, 262, 380, 110), "get500CoinsByAds",
                         "FREE COINS", "+500"),
            video_button("Skip", box(T, 10, 262, 380, 110), "skipLevelClick", "SKIP LEVEL",
                         "watch a video"),
            action("Home", -390, 300, KEY, "mainMenu", "HOME"),
            action("Restart", -70, 460, YELLOW, "restart", "RESTART", INK),
        ]),
    ])


# ---------------------------------------------------------------- leaving
def level_loading_panel():
    # Restart and Next load after 5 s, Home after 7: the bar runs 7 s and eases out, so it is all
    # but full when the shorter waits end and never sits full for long.
    return loading_panel(7, "Tip: fewer bumps and a quicker ride earn more stars.", ease="outSine")


def promo_card(k, name, call):
    return PROMO.button(f"Game{k}", box(C, -570 + (k - 1) * 390, -140, 360, 320), CARD, call,
                        children=[
                            icon("Icon", box(T, -52, 20, 104, 104), "games"),
                            text("Name", box(T, -170, 136, 340, 50), name, 34, WHITE),
                            text("Caption", box(T, -170, 186, 340, 30), "free on the store", 22,
                                 MUTED),
                            node("Get", box(B, -110, -76, 220, 56), image(GREEN), children=[
                                text("Label", stretch(), "GET IT", 28, WHITE)]),
                        ])


def promo_panel():
    """Shown over the loading screen when Next is pressed on the last level: the other games,
    and the ways on from here."""
    cards = [promo_card(k, name, call)
             for k, (name, call) in enumerate(zip(promoted_games(), PROMO_LINKS), 1)]
    return node("PromoFullPanel", stretch(), active=False, children=[
        blocker(SLATE),
        checker_band(box(T, -240, 24, 480, 48)),
        text("Title", box(T, -560, 84, 1120, 80), "YOU DROVE EVERY LEVEL!", 56, YELLOW),
        text("Subtitle", box(T, -560, 166, 1120, 44), "Until the next ones, try our other games",
             28, MUTED),
        *cards,
        GM.button("Home", box(B, -320, -136, 300, 110), KEY, "mainMenu",
                  children=[text("Label", stretch(), "HOME", 40)]),
        GM.button("MoreLevels", box(B, 20, -136, 300, 110), YELLOW, "comingSoonShow",
                  children=[text("Label", stretch(), "MORE LEVELS", 34, INK)]),
    ])


def coming_soon():
    return node("ComingSoonImg", stretch(), active=False, children=[
        blocker(DIM),
        node("Card", box(C, -320, -140, 640, 280), image(CARD), pop_in(), children=[
            icon("Star", box(T, -40, 24, 80, 80), "star", YELLOW),
            text("Title", box(T, -300, 110, 600, 80), "COMING SOON", 56, YELLOW),
            text("Hint", box(T, -300, 196, 600, 50), "New levels are on their way.", 28),
        ]),
    ])


# ---------------------------------------------------------------- the scene's objects
def controller_fields():
    ui = UI + "/"
    complete = ui + "CompletePanel/Card/"
    pause, fail = ui + "PausePanel/Card/", ui + "FailPanel/Card/"
    # player and pickdrop are left out: the level loader and the points set them as the level runs.
    return {
        "followCam": FOLLOW_CAM,
        "followCamInner": FOLLOW_CAM_INNER,
        # The cities have no decoration of their own yet that a small device could do without.
        "objectsToDisableInLownEndDevices": [],
        "loadingPanel": ui + "LoadingPanel",
        "pausePanel": ui + "PausePanel",
        "completePanel": ui + "CompletePanel",
        "failPanel": ui + "FailPanel",
        "controlPanel": "DrivingControls",
        "fadePanel": ui + "FadePanel",
        "fadeText": ui + "FadePanel/Message",
        "congratsPanel": ui + "CongratsPanel",
        "failimg": ui + "FailImg",
        "isComplete": False,
        "isPause": False,
        "timerTxt": ui + "Hud/Time/Value",
        "healthTxt": ui + "Hud/Health/Value",
        "star1": complete + "Stars/Star1",
        "star2": complete + "Stars/Star2",
        "star3": complete + "Stars/Star3",
        "levelcompleteaudio": "GameManager/LevelCompleteAudio",
        "levelfailaudio": "GameManager/LevelFailAudio",
        "currentlyPlayedLevel": 0,
        "comingsoonimg": ui + "ComingSoonImg",
        "totaltxtP": pause + "Coins/Total",
        "totaltxtF": fail + "Coins/Total",
        "totaltxtC": complete + "Coins/Total",
        "promoFullPanel": ui + "PromoFullPanel",
        "orbitCam": ORBIT_CAM,
        "failReasonTxt": fail + "Reason",
        "settingPanel": ui + "SettingPanel",
        **settings_fields(ui + "SettingPanel"),
    }


def sound(name, clip):
    return node(name, {"type": "AudioSource", "fields": {"clip": f"sounds/{clip}",
                                                         "volume": 1.0}})


def level_panels():
    # Drawing order is tree order: the HUD, the message over it, the end of the level, the
    # popups, the loading screen, and over that the promotion (which comes up on the loading
    # screen) and its coming-soon notice.
    ui = canvas(UI, [
        hud(), fade_panel(), congrats_panel(), fail_picture(), pause_panel(), complete_panel(),
        fail_panel(), settings_panel(GM), level_loading_panel(), promo_panel(), coming_soon(),
    ], order=ORDER)
    return {"objects": [
        node("GameManager", {"type": "GameManager", "fields": controller_fields()}, children=[
            sound("LevelCompleteAudio", "level_complete.wav"),
            sound("LevelFailAudio", "level_fail.wav"),
        ]),
        node("InHouseAds", {"type": "inHouseAds"}),
        {"include": "driving_controls.json"},
        ui,
    ]}


def generate(scenes, assets=None):
    """Writes this tool's file into the folder `scenes` (assets: none)."""
    write(scenes / "ui" / "level_panels.json", level_panels(), TOOL, layout=True)


if __name__ == "__main__":
    generate(ROOT / "scenes")
