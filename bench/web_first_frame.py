#!/usr/bin/env python3
"""The browser build's start: from the navigation to the game's first drawn frame (the splash) in
headless Chromium, against a page that only opens a WebGL2 canvas and clears it (goal: within
2x). The two pages take turns, five times each, every visit a first one (the browser's cache
off). Needs the web build (./dev web-test or ./dev web makes it); says so and stops without one.

Usage: bench/web_first_frame.py [SITE_FOLDER]
"""
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests/web"))
from cdp import Browser  # noqa: E402


def first_frame(browser, url):
    browser.evaluate("window.taxiOldPage = true")
    browser.navigate(url)
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline:
        at = browser.evaluate("!window.taxiOldPage && window.taxiState && "
                              "window.taxiState.firstFrameAt", await_promise=False)
        if at:
            return at
        time.sleep(0.02)
    raise RuntimeError(f"no first frame at {url}")


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    if not os.path.exists(os.path.join(site, "index.wasm")):
        print(f"web_first_frame: no web build in {site} (./dev web-test makes one)")
        return 0
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools/web/serve.py"), site, "0"],
                              stdout=subprocess.PIPE, text=True)
    browser = Browser(960, 540)
    try:
        url = server.stdout.readline().strip()
        browser.call("Network.enable")
        browser.call("Network.setCacheDisabled", cacheDisabled=True)
        game, bare = [], []
        for _ in range(5):
            bare.append(first_frame(browser, url + "bare.html"))
            game.append(first_frame(browser, url + "index.html"))
        ratios = [g / b for g, b in zip(game, bare)]

        def row(name, v, unit):
            print(f"  {name:<30} {min(v):8.1f} / {statistics.median(v):8.1f} / {max(v):8.1f} {unit}")
        print("navigation to the first drawn frame, min / median / max")
        row("WebGL2 canvas, cleared", bare, "ms")
        row("the game (its splash)", game, "ms")
        print(f"  {'ratio':<30} {min(ratios):8.2f} / {statistics.median(ratios):8.2f} / "
              f"{max(ratios):8.2f}")
        print(f"  goal: median ratio <= 2.00: {'met' if statistics.median(ratios) <= 2 else 'NOT met'}")
    finally:
        browser.close()
        server.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
