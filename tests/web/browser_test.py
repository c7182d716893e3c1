#!/usr/bin/env python3
"""The browser build played in headless Chromium, as a player would: the page loads, the splash
and the menu draw, a tap on the canvas opens the garage, level 1 is chosen and driven to its
complete panel by the driver's drive inputs (the route of tests/scenarios/level_drive.cpp), and a
reload a second after the level's coins were paid finds them kept in the browser's storage.
Screenshots of the menu, the level and the complete panel are checked for what each must show.

Usage: browser_test.py SITE_FOLDER [--shots FOLDER]
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from png import read_png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The driver's frames at a fixed step, so a run repeats.
ARGS = "--driver --frame-time 0.0166667"


class Failure(AssertionError):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"ok: {what}", flush=True)


class Page:
    def __init__(self, browser, url):
        self.browser = browser
        self.url = url

    def open(self):
        self.browser.navigate(self.url + "?args=" + ARGS.replace(" ", "%20"))
        self.browser.wait_for("window.taxiState && (window.taxiState.started || "
                              "window.taxiState.ended !== null)", 90)
        check(self.browser.evaluate("window.taxiState.ended") is None, "the game started")

    def ok(self, line):
        answer = self.browser.evaluate(f"taxi.driver({json.dumps(line)})")
        if not answer.get("ok"):
            raise Failure(f"'{line}': {answer.get('error')}")
        return answer

    def showing(self, cls, field):
        v = self.ok(f"field {cls} {field}")["value"]
        return v is not None and v.get("active", False)


# What the pictures must show, by colour: the UI's yellow (titles, the coin, the buttons), the
# panels' dark slate, and in the level the street's grey and the sky's or the grass's colours.
def share(pixels, test):
    hits = sum(1 for p in pixels if test(p))
    return hits / max(1, len(pixels))


def yellow(p):
    r, g, b = p
    return r > 200 and 150 < g < 230 and b < 90


def slate(p):
    r, g, b = p
    return r < 80 and g < 90 and 40 < b < 110 and b > r


def sky(p):
    r, g, b = p
    return b > 170 and b > r + 30 and g > r


def distinct(pixels):
    return len({(r >> 4, g >> 4, b >> 4) for r, g, b in pixels})


def shot(page, folder, name):
    path = os.path.join(folder, name + ".png")
    page.browser.screenshot(path)
    w, h, pixels = read_png(path)
    # Every fourth pixel each way is plenty for colour shares.
    sample = [pixels[y * w + x] for y in range(0, h, 4) for x in range(0, w, 4)]
    print(f"   {name}: {w}x{h}, yellow {share(sample, yellow):.3f}, slate "
          f"{share(sample, slate):.3f}, {distinct(sample)} colours", flush=True)
    return sample


def wrap_degrees(d):
    return math.fmod(d + 540.0, 360.0) - 180.0


# Level 1's lanes (tests/scenarios/level_drive.cpp): north up x = 3, east along z = 93, south
# down x = 93 to the drop-off, grazing the lamp post at the last corner at 22 km/h.
ROUTE = [(3, 60, 40), (3, 72, 15), (3, 88, 25), (4.5, 92.5, 15), (12, 93, 25), (40, 93, 45),
         (70, 93, 22), (93, 87.5, 22), (93, 80, 25), (93, 72, 15)]


def drive_level_one(page):
    nxt = 0
    for _ in range(6000):
        if page.ok("field GameManager isComplete")["value"]:
            return True
        if page.showing("GameManager", "failPanel"):
            return False
        car = page.ok("car")
        if car["kinematic"]:
            page.ok("drive 0 0 0")
            page.ok("frames 10")
            continue
        x, z = car["position"][0], car["position"][2]
        while nxt + 1 < len(ROUTE) and math.hypot(ROUTE[nxt][0] - x, ROUTE[nxt][1] - z) < 3.5:
            nxt += 1
        wx, wz, kmh = ROUTE[nxt]
        want = math.degrees(math.atan2(wx - x, wz - z))
        steer = max(-1.0, min(1.0, wrap_degrees(want - car["yaw"]) / 25.0))
        gas = max(0.0, min(1.0, (kmh - car["speed"]) * 0.15 + 0.2)) if car["speed"] < kmh else 0
        brake = 1.0 if car["speed"] > kmh + 4 else 0.0
        page.ok(f"drive {gas:.4f} {steer:.4f} {brake:.4f}")
        page.ok("frames 3")
    return False


def tap(browser, x, y):
    """A finger on the canvas, as a phone's browser sends it."""
    for kind in ("touchStart", "touchEnd"):
        points = [{"x": x, "y": y, "id": 1}] if kind == "touchStart" else []
        browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def run(site, shots):
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools/web/serve.py"), site, "0"],
                              stdout=subprocess.PIPE, text=True)
    browser = None
    try:
        url = server.stdout.readline().strip()
        browser = Browser(960, 540)
        page = Page(browser, url)
        page.open()

        check(page.ok("frames 2")["scene"] == "Startup", "the splash scene starts")
        check(page.ok("object SplashCanvas")["active"], "the splash shows")
        check(page.ok("wait 3.1")["scene"] == "MainMenu", "the menu follows the splash")
        page.ok("frames 30")
        menu = shot(page, shots, "menu")
        check(page.showing("MainMenu", "mainPanel"), "the main panel shows")
        check(share(menu, yellow) > 0.004 and share(menu, slate) > 0.2,
              "the menu's picture has its slate panels and yellow titles")

        # Coins enough for car 1, then a real tap on the garage's button, where the UI lays it.
        price = page.ok("field MainMenu carPrice")["value"][1]
        page.ok(f"set-int coins {price}")
        # The daily gift's panel greets a first visit: a finger on its close button (top right,
        # where the 960x540 page lays it), then on the PLAY button in the middle of the menu.
        check(page.showing("DailyReward", "dailyrewardPanel"), "the daily gift greets the visit")
        tap(browser, 889, 100)
        page.ok("frames 3")
        check(not page.showing("DailyReward", "dailyrewardPanel"), "a tap closes the daily gift")
        tap(browser, 480, 270)
        page.ok("frames 3")
        check(page.showing("MainMenu", "garagePanel"), "the garage opens")
        page.ok("press NextCar")
        page.ok("press purchaseCar")
        check(page.ok("get car1")["int"] == 1, "car 1 is bought")
        page.ok("press selectCar")
        page.ok("press openLevelSelectionPanel")
        page.ok("press levelOpen 1")
        check(page.ok("wait 5.05")["scene"] == "GamePlay", "level 1 loads")
        check(page.ok("car")["path"] == "Players/car1", "with the car bought")
        page.ok("wait 5.2")
        level = shot(page, shots, "level")
        check(distinct(level) > 60 and share(level, sky) > 0.05 and share(level, slate) < 0.5,
              "the level's picture is the 3D city under its sky, not a panel")

        coins_before = page.ok("get coins")["int"]
        # The scripted route cuts the kerb corner where level 1's crowd walks (as the desktop's
        # level drive tests do, it is about the drive and the save, not the pedestrians).
        page.ok("call Crowd park")
        check(drive_level_one(page), "level 1 is driven to its end by the drive inputs")
        page.ok("drive 0 0 0")
        for _ in range(40):  # the panel follows the drop-off's scene, within seconds
            if page.showing("GameManager", "completePanel"):
                break
            page.ok("wait 0.25")
        check(page.showing("GameManager", "completePanel"), "the complete panel shows")
        page.ok("wait 1.0")  # its entrance played
        done = shot(page, shots, "complete")
        check(share(done, yellow) > 0.004, "the complete panel's picture has its yellow texts")
        coins = page.ok("get coins")["int"]
        check(coins > coins_before, f"the level paid its coins ({coins_before} -> {coins})")

        # A second later the tab is gone and a new visit starts: the coins are still there.
        time.sleep(1.0)
        browser.evaluate("window.taxiOldPage = true")
        browser.reload()
        browser.wait_for("!window.taxiOldPage && window.taxiState && (window.taxiState.started || "
                         "window.taxiState.ended !== null)", 90)
        check(browser.evaluate("window.taxiState.storage") == "kept", "the storage was given")
        check(page.ok("get coins")["int"] == coins, "the coins are kept across the reload")
        check(page.ok("get level")["int"] >= 1, "and the level reached")
        syncs = browser.evaluate("window.taxiState.syncs")
        print(f"   hand-overs to storage at this start: {[round(s['ms'], 1) for s in syncs]} ms")

        # A browser that keeps nothing: the game plays on, with its notice, and writes nothing.
        browser.evaluate("window.taxiOldPage = true")
        browser.navigate(url + "?storage=refused&args=" + ARGS.replace(" ", "%20"))
        browser.wait_for("!window.taxiOldPage && window.taxiState && (window.taxiState.started || "
                         "window.taxiState.ended !== null)", 90)
        check(browser.evaluate("window.taxiState.storage") == "refused", "storage refused")
        check(page.ok("wait 3.5")["scene"] == "MainMenu", "the game plays without storage")
        notice = page.ok("platform")["notice"]
        check(notice.startswith("Progress cannot be saved"), f"with its notice ({notice!r})")

        # The menu's quit: a page cannot close itself, so the game ends on its last screen,
        # whose button starts it again.
        page.ok("press openQuitPanel")
        page.ok("press appClose")
        browser.wait_for("window.taxiState.ended !== null", 10)
        check(browser.evaluate("document.getElementById('ended').style.display") == "flex" and
              "Thanks for playing" in browser.evaluate("document.body.innerText"),
              "a quit ends on the thanks-for-playing screen")
        again = browser.evaluate("(() => { const r = document.getElementById('again')"
                                 ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                 "r.y + r.height / 2]; })()")
        browser.evaluate("window.taxiOldPage = true")
        for kind in ("mousePressed", "mouseReleased"):
            browser.call("Input.dispatchMouseEvent", type=kind, x=again[0], y=again[1],
                         button="left", clickCount=1)
        browser.wait_for("!window.taxiOldPage && window.taxiState && window.taxiState.started", 90)
        check(page.ok("frames 2")["scene"] == "Startup", "its button starts the game again")
        return 0
    finally:
        if browser:
            tail = [c[:300] for c in browser.console if "Blocking on the main thread" not in c]
            if tail:
                print("browser console (last lines):\n  " + "\n  ".join(tail[-15:]))
            browser.close()
        server.terminate()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--shots", default=None)
    a = parser.parse_args()
    shots = a.shots or tempfile.mkdtemp(prefix="taxi-web-shots-")
    os.makedirs(shots, exist_ok=True)
    try:
        status = run(a.site, shots)
    except Failure as e:
        print(f"FAILED: {e} (screenshots in {shots})")
        return 1
    print(f"browser test passed (screenshots in {shots})")
    return status


if __name__ == "__main__":
    sys.exit(main())
