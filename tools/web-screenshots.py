#!/usr/bin/env python3
"""Takes the web build's pictures a person judges: the menu, a fight and the pause panel, on a
phone (915x412 CSS pixels at pixel ratio 2.6) and a tablet (1180x820 at 2), in headless Chromium.

    tools/web-screenshots.py [BUILD_DIR] [OUT_DIR]      (defaults build-web, out/web-screenshots)"""
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import web_tests  # noqa: E402
from cdp import Browser  # noqa: E402

DEVICES = {"phone": {"width": 915, "height": 412, "scale": 2.6},
           "tablet": {"width": 1180, "height": 820, "scale": 2.0}}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "out", "web-screenshots")
    os.makedirs(out, exist_ok=True)
    with web_tests.serving(build) as url:
        for name, device in DEVICES.items():
            with Browser() as browser:
                page = browser.new_page(**device)
                page.navigate(url + "?trace=1")
                page.wait_for("window.kezoPage && kezoPage.menuFrameAt > 0", 90, "the menu")
                time.sleep(3.0)
                page.screenshot(os.path.join(out, f"{name}-menu.png"))
            with Browser() as browser:
                page = browser.new_page(**device)
                page.navigate(url + "?level=1&bot=1&seed=3&trace=1")
                web_tests.wait_trace(page, 90, "a hit", lambda e: e.get("event") == "health" and
                                     not web_tests.is_player(e) and e.get("hp", 0) < e.get("max", 0))
                page.screenshot(os.path.join(out, f"{name}-fight.png"))
                # The pause button sits in the top right corner.
                page.click(device["width"] * 0.962, device["height"] * 0.083)
                time.sleep(2.5)
                page.screenshot(os.path.join(out, f"{name}-pause.png"))
            print(f"{name}: pictures in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
