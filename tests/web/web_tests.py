#!/usr/bin/env python3
"""The web build's tests: the page in headless Chromium, served on loopback.

    tests/web/web_tests.py BUILD_DIR [--only NAME] [--keep DIR]

Each test opens the page with its address's options and reads how far the run got from the
page's console (log lines, and trace lines with trace=1). --keep writes the screenshots taken.
Ends with the line "N passed, N failed"; exits non-zero when a test failed."""
import argparse
import contextlib
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout  # noqa: E402
import png  # noqa: E402
from cdp import Browser, find_chromium  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The phone the tests play on: a landscape phone in CSS pixels. The pixel ratio stays 1 so that
# software rendering keeps a usable frame rate on a CI machine; the look is checked at 2.6 by
# tools/web-screenshots.sh.
PHONE = {"width": 915, "height": 412, "scale": 1}
# Touch controls on that screen (CSS pixels), from the shipped UI layout at the default size.
CONTROLS = layout.touch_controls(PHONE["width"], PHONE["height"])
STICK = CONTROLS["Joystick"]
PUNCH, JUMP = CONTROLS["btnPunch"], CONTROLS["btnJump"]


def tinted(pixels, hue):
    """Share of the pixels that lean to a button's colour by more than a see-through button at
    its idle opacity tints whatever is behind it (about 60 levels for these colours)."""
    lean = {"red": lambda r, g, b: r - max(g, b), "blue": lambda r, g, b: b - r}[hue]
    return sum(1 for p in pixels if lean(*p) > 30) / max(1, len(pixels))


def red_lean(pixels):
    return sum(r - max(g, b) for r, g, b in pixels) / max(1, len(pixels))


class Fail(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Fail(message)


def serve(directory, handler_class=None):
    """Starts the page's static server (tools/web-serve.py) on a free loopback port."""
    proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "web-serve.py"), directory,
                             "--port", "0", "--quiet"], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    check(" on http://" in line, f"the page server did not start: {line!r}")
    return proc, line.split(" on ", 1)[1].strip()


@contextlib.contextmanager
def serving(directory):
    """The page's static server for a `with` block: gives its address, and stops it after."""
    server, url = serve(directory)
    try:
        yield url
    finally:
        server.terminate()
        server.wait()


class RemoteFile(http.server.BaseHTTPRequestHandler):
    """The remote data file's server: answers /uc?... with the body and status set on the server."""

    def do_GET(self):
        self.server.requests.append(self.path)
        status, body = self.server.answer
        self.send_response(status if self.path.startswith("/uc?") else 404)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def remote_server():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RemoteFile)
    server.requests = []
    server.answer = (200, b"{}")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def trace_events(page, event=None, unit=None):
    out = []
    for line in list(page.console):
        if not line.startswith("{"):
            continue
        try:
            e = json.loads(line)
        except ValueError:
            continue
        if (event is None or e.get("event") == event) and (unit is None or e.get("unit") == unit):
            out.append(e)
    return out


def wait_trace(page, timeout, what, predicate):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for e in trace_events(page):
            if predicate(e):
                return e
        time.sleep(0.1)
    raise Fail(f"{what} did not happen within {timeout} s")


def open_page(browser, url, **phone):
    page = browser.new_page(**{**PHONE, **phone})
    page.navigate(url)
    page.wait_for("window.kezoPage && (kezoPage.state === 'running' || kezoPage.state === 'failed')", 60,
                  "the game starting")
    check(page.eval("kezoPage.state") == "running", "the game did not start:\n" + "\n".join(page.console[-20:]))
    return page


def is_player(e):
    return e.get("unit", "").startswith("Fighter")


# ---- Tests ---------------------------------------------------------------------------------------

def test_bot_reaches_the_first_fight(ctx):
    """?level=1&bot=1 reaches the first wave's fight, and the picture shows street, units, HUD, controls."""
    page = open_page(ctx.browser, ctx.url + "?level=1&bot=1&seed=3&trace=1")
    wait_trace(page, 60, "the first wave", lambda e: e.get("event") == "wave" and e.get("index") == 0)
    wait_trace(page, 90, "a hit in the first wave",
               lambda e: e.get("event") == "health" and not is_player(e) and e.get("hp", 0) < e.get("max", 0))
    shot = ctx.screenshot(page, "fight.png")
    time.sleep(1.0)
    later = ctx.screenshot(page, "fight-later.png")
    a, b = png.read(shot), png.read(later)
    # HUD: the player's green health bar, top left.
    greens = sum(1 for r, g, bl in a.region(0.05, 0.05, 0.3, 0.16) if g > 150 and r < 120 and bl < 140)
    check(greens > 50, f"no health bar in the HUD ({greens} green pixels)")
    # Controls, where the layout puts them: the see-through red punch and blue jump buttons tint
    # what is behind them, and the stick's light rim shows all round.
    reds = tinted(layout.disc(a, PUNCH, 0.8), "red")
    blues = tinted(layout.disc(a, JUMP, 0.8), "blue")
    rim = layout.ring_share(a, STICK)
    check(reds > 0.5 and blues > 0.5 and rim > 0.5,
          f"touch controls missing (punch {reds:.2f} and jump {blues:.2f} of their circles tinted, "
          f"the stick's rim {rim:.2f} of the way round; {PUNCH}, {JUMP}, {STICK})")
    # The street: many colours over the picture, not a cleared screen.
    colours = {(r >> 4, g >> 4, bl >> 4) for r, g, bl in a.region(0, 0, 1, 1, step=6)}
    check(len(colours) > 80, f"the picture has only {len(colours)} colours: no street drawn")
    # The fight: the units move between two pictures a second apart.
    moved = sum(1 for p, q in zip(a.region(0.2, 0.35, 0.8, 0.85, 3), b.region(0.2, 0.35, 0.8, 0.85, 3))
                if sum(abs(x - y) for x, y in zip(p, q)) > 60)
    check(moved > 100, f"nothing moved in the fight ({moved} pixels changed)")


def scenery_change(a, b):
    """Mean colour change over the buildings left of the caption, below the HUD: the camera
    follows the fighter, so this band moves only when the fighter does."""
    pixels = list(zip(a.region(0.0, 0.2, 0.3, 0.5, 3), b.region(0.0, 0.2, 0.3, 0.5, 3)))
    return sum(sum(abs(x - y) for x, y in zip(p, q)) for p, q in pixels) / max(1, len(pixels))


def fighter_x(image):
    """Mean x (fraction of the width) of the fighter's red shirt on the street, left of the buttons."""
    xs = []
    for y in range(int(0.45 * image.height), int(0.75 * image.height), 2):
        for x in range(0, int(0.7 * image.width), 2):
            r, g, b = image.pixel(x, y)
            if r > 170 and g < 80 and b < 80:
                xs.append(x)
    return sum(xs) / len(xs) / image.width if len(xs) > 20 else None


def run_frames(page, n):
    """Waits until the page has run `n` more frames, however slowly it runs."""
    target = page.eval("kezoPage.frames") + n
    page.wait_for(f"kezoPage.frames >= {target}", 60, f"{n} frames")


def test_touch_moves_and_punches(ctx):
    """The stick held with one finger while another taps PUNCH: the fighter walks, then punches."""
    # Level 2 starts with room behind the fighter, away from the first wave.
    page = open_page(ctx.browser, ctx.url + "?level=2&seed=3&trace=1")
    wait_trace(page, 60, "the touch controls",
               lambda e: e.get("event") == "screen" and e.get("name") == "TouchScreenControls")
    time.sleep(1.0)
    still = [png.read(ctx.screenshot(page, f"touch-still-{i}.png")) for i in range(2)]
    # First finger: down on the stick, dragged left, held there.
    reach = STICK.radius
    held = (STICK.x - reach, STICK.y)
    page.touch("touchStart", [(STICK.x, STICK.y, 1)])
    for step in range(1, 6):
        page.touch("touchMove", [(STICK.x - reach * step / 5, STICK.y, 1)])
        time.sleep(0.05)
    run_frames(page, 8)
    walked = png.read(ctx.screenshot(page, "touch-walked.png"))
    # The fighter walks across the screen, or the camera follows it and the street moves.
    start, end = fighter_x(still[1]), fighter_x(walked)
    check(start is not None, "the fighter is not on the screen")
    idle, scrolled = scenery_change(still[0], still[1]), scenery_change(still[1], walked)
    shift = abs(end - start) if end is not None else 0.0
    check(shift > 0.03 or (scrolled > 12 and scrolled > 3 * idle),
          f"the fighter did not move with the stick held (moved {shift:.3f} of the width, "
          f"street change {scrolled:.1f}, standing still {idle:.1f})")
    states = [e.get("state") for e in trace_events(page, "state") if is_player(e)]
    check("WALK" in states, f"the trace does not show the fighter walking (its states: {states})")
    # Second finger down and up on PUNCH while the first stays on the stick. A fighter being hit
    # cannot punch, so the tap is tried again a few times.
    idle_lean = red_lean(layout.disc(walked, PUNCH, 0.6))
    punched = False
    pressed_lean = None
    for _ in range(6):
        before = len(trace_events(page))
        page.touch("touchStart", [(held[0], held[1], 1), (PUNCH.x, PUNCH.y, 2)])
        run_frames(page, 3)  # the press lasts some frames however slowly the page runs
        if pressed_lean is None:
            pressed_lean = red_lean(layout.disc(png.read(ctx.screenshot(page, "touch-pressed.png")), PUNCH, 0.6))
        page.touch("touchEnd", [(held[0], held[1], 1)])
        run_frames(page, 3)
        deadline = time.time() + 2
        while not punched and time.time() < deadline:
            punched = any(e.get("event") == "state" and is_player(e) and e.get("state") == "PUNCH"
                          for e in trace_events(page)[before:])
            time.sleep(0.1)
        if punched:
            break
    states = [e.get("state") for e in trace_events(page, "state") if is_player(e)]
    check(punched, f"no punch after six taps on PUNCH at {PUNCH} (the fighter's states: {states})")
    # A held button turns nearly opaque: its red is plainly stronger than at rest.
    check(pressed_lean > idle_lean + 25,
          f"PUNCH does not look pressed while held (red lean {pressed_lean:.0f} held, {idle_lean:.0f} at rest)")
    page.touch("touchEnd", [])


def test_progress_survives_a_reload(ctx):
    """Consent answered on the form in one page load is remembered in the next one."""
    url = ctx.url + "?scene=Boot&ads=eea-form&remote-url=http://127.0.0.1:9/uc"
    page = open_page(ctx.browser, url)
    page.wait_console("=== Start Request UMP Consent ===", 60)
    time.sleep(3.0)
    check(not any("=== [UMP Done]" in line for line in page.console), "the boot went on while the form was open")
    saves = page.eval("Module.kezoStoreSaves || 0")
    # The form's accept button: left of centre, a little below the middle.
    page.click(PHONE["width"] * 467 / 1280, PHONE["height"] * (1 - 221 / 720))
    page.wait_console("=== [UMP Done] canRequestAds = True", 30)
    page.wait_for(f"(Module.kezoStoreSaves || 0) > {saves}", 20, "the store saved to the browser")
    page.console.clear()
    page.reload()
    page.wait_for("window.kezoPage && kezoPage.state === 'running'", 60, "the reloaded game starting")
    line = page.wait_console("=== [UMP Done]", 60)
    check("canRequestAds = True" in line, f"the reload did not remember the answer: {line}")


def test_remote_data_file(ctx):
    """The remote data file from a loopback server is applied; the size cap and errors hold."""
    server = remote_server()
    url = f"http://127.0.0.1:{server.server_address[1]}/uc"
    big = json.dumps({"Version": 5, "pad": "x" * (70 * 1024)}).encode()
    remote = {"Version": 3, "isReview_GG": 1, "banAds": 0, "TimeShowAds_Change": "30",
              "admob_Android_gameID": "ca-app-pub-0000000000000000~1111111111"}
    cases = [
        ("applied", (200, json.dumps(remote).encode()), "[Data] Version 0 -> 3: cập nhật data cho người chơi"),
        ("over the 64 KiB cap", (200, big), "[Data] Không tải được data (DataProcessingError"),
        ("an error status", (500, b"{}"), "[Data] Không tải được data (ProtocolError"),
        # The parser's errors are C++ exceptions caught inside it: the wasm's own exception
        # handling must carry them.
        ("text that is not JSON", (200, b'{"Version": 4, "banAds": '), "[Data] Không tải được data (DataProcessingError"),
    ]
    try:
        for name, answer, expected in cases:
            server.answer = answer
            server.requests.clear()
            page = ctx.browser.new_page(**PHONE)
            # A fresh data folder each case: the page's storage is per browser profile, so clear it.
            page.navigate(ctx.url + "blank.html")
            page.navigate(f"{ctx.url}?scene=Boot&remote-url={url}")
            page.wait_for("window.kezoPage && kezoPage.state === 'running'", 60, "the game starting")
            try:
                page.wait_console(expected, 40)
            except TimeoutError:
                raise Fail(f"{name}: no line {expected!r}; the log has:\n" +
                           "\n".join(l for l in page.console if "[Data]" in l))
            check(any(r.startswith("/uc?export=download&id=") for r in server.requests),
                  f"{name}: the request lacks the download query: {server.requests}")
            page.send("Page.navigate", {"url": "about:blank"})
            ctx.clear_storage(page)
    finally:
        server.shutdown()


def test_hidden_page_pauses(ctx):
    """Hiding the page stops the game's frames and says so; showing it goes on."""
    page = open_page(ctx.browser, ctx.url + "?level=1&seed=3")
    page.wait_for("kezoPage.frames > 10", 60, "the first frames")

    def visibility(hidden):
        page.eval("Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});"
                  "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '%s'});"
                  "document.dispatchEvent(new Event('visibilitychange'))"
                  % ("true" if hidden else "false", "hidden" if hidden else "visible"))

    visibility(True)
    page.wait_console("Page hidden: the game pauses", 10)
    frames = page.eval("kezoPage.frames")
    time.sleep(2.0)
    check(page.eval("kezoPage.frames") == frames, "frames ran while the page was hidden")
    visibility(False)
    page.wait_console("Page shown: the game goes on", 10)
    page.wait_for(f"kezoPage.frames > {frames + 5}", 20, "frames after the page came back")


TESTS = [test_bot_reaches_the_first_fight, test_touch_moves_and_punches, test_progress_survives_a_reload,
         test_remote_data_file, test_hidden_page_pauses]


class Context:
    def __init__(self, browser, url, keep):
        self.browser = browser
        self.url = url
        self.keep = keep
        self.scratch = tempfile.mkdtemp(prefix="kezo-web-test-")

    def screenshot(self, page, name):
        path = os.path.join(self.keep or self.scratch, name)
        return page.screenshot(path)

    def clear_storage(self, page):
        page.send("Storage.clearDataForOrigin", {"origin": self.url.rstrip("/"), "storageTypes": "all"})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--only")
    parser.add_argument("--keep")
    args = parser.parse_args()
    if not find_chromium():
        print("web tests: chromium is missing (tools/install-deps.sh installs it)", file=sys.stderr)
        return 1
    if not os.path.exists(os.path.join(args.build, "kezo.wasm")):
        print(f"web tests: {args.build} holds no web build (tools/web-build.sh)", file=sys.stderr)
        return 1
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    site = tempfile.mkdtemp(prefix="kezo-web-site-")
    for name in os.listdir(args.build):
        if name.startswith("kezo") or name == "index.html":
            os.symlink(os.path.abspath(os.path.join(args.build, name)), os.path.join(site, name))
    with open(os.path.join(site, "blank.html"), "w") as f:
        f.write("<!doctype html><title>blank</title>")
    passed = failed = 0
    try:
        with serving(site) as url:
            for test in TESTS:
                if args.only and args.only not in test.__name__:
                    continue
                started = time.time()
                # A browser each test: its own profile, so no test sees another's storage.
                try:
                    with Browser() as browser:
                        test(Context(browser, url, args.keep))
                    passed += 1
                    print(f"PASS {test.__name__} ({time.time() - started:.0f} s)", flush=True)
                except (Fail, TimeoutError, RuntimeError, ConnectionError) as e:
                    failed += 1
                    print(f"FAIL {test.__name__} ({time.time() - started:.0f} s): {e}", flush=True)
                except Exception:
                    failed += 1
                    print(f"FAIL {test.__name__}:\n{traceback.format_exc()}", flush=True)
    finally:
        shutil.rmtree(site, ignore_errors=True)
    print(f"web: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
