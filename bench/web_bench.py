#!/usr/bin/env python3
"""What the web build costs a phone, measured in headless Chromium (software WebGL, SwiftShader):

  - download: the bytes a phone fetches (page, script, wasm, data), raw and gzip-compressed as a
    server would send them; targets 12 MB raw, 5 MB compressed;
  - first menu frame: from the start of the page load to the end of the first frame drawn of the
    menu as the player sees it (the frame after the one that loads the menu scene, when its
    objects have started), over a fresh browser profile each time; target 3 s; with where the
    time goes: to the boot scene's first frame, the boot sequence, the menu's start; and the
    menu's first 2 s after that frame as the player feels them: the longest frame in the program,
    the frames over 50 ms, the longest interval between two frames;
  - fight frame: the level 1 fight with the bot, at a phone's size: the time one frame spends in
    the program (wasm, GL calls queued) and the frame interval the page reaches (including the
    software rasteriser), beside the desktop build's offscreen run of the same fight (Mesa).

    bench/web_bench.py [--start-only] [--cold-browser] [BUILD_WEB] [DESKTOP_KEZO]
                                                          (defaults build-web, build/kezo)

--start-only leaves out the fight. Run it under taskset to measure a machine of fewer cores
(the browser's processes inherit the cores). Each page load waits until the fresh browser has
done its own start-up (headless Chromium spends about a second of CPU loading its address bar's
pages, which on two cores would be counted against the page), as a phone's browser is already
running when the game's address is opened; --cold-browser loads the page at once instead."""
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import web_tests  # noqa: E402
from cdp import Browser  # noqa: E402

SHIPPED = ["index.html", "kezo-page.js", "kezo.js", "kezo.wasm", "kezo.data"]


def download(build):
    raw = packed = 0
    for name in SHIPPED:
        data = open(os.path.join(build, name), "rb").read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    return raw, packed


# Seconds a fresh browser is given to finish its own start-up before the page loads.
BROWSER_SETTLE = 3.0


# The span after the first menu frame whose frames are reported one by one, and the frame time
# over which a frame counts as a stutter (three frames at 60 fps).
MENU_SPAN_MS = 2000.0
STUTTER_MS = 50.0


def menu_frames(ms, at, first_menu):
    """The program's longest frame (ms), the frames over STUTTER_MS, and the longest interval
    between two frames' ends (ms: the program, the browser's drawing of the canvas and anything
    else in between), over the frames ending in the MENU_SPAN_MS after the first menu frame."""
    span = [(m, a) for m, a in zip(ms, at) if first_menu < a <= first_menu + MENU_SPAN_MS]
    ends = [first_menu] + [a for _, a in span]
    longest = max((m for m, _ in span), default=0.0)
    over = sum(1 for m, _ in span if m > STUTTER_MS)
    interval = max((b - a for a, b in zip(ends, ends[1:])), default=0.0)
    return longest, over, interval


def first_menu_frame(url, query, settle, runs=5):
    """Medians over fresh browser profiles (seconds, or ms for frames) of: the first menu frame
    (the first frame drawn after the menu's objects started), the program's start (its files
    downloaded, compiled and unpacked), the first frame of all (the boot scene's), the frame that
    loaded the menu, and the menu's first MENU_SPAN_MS: its longest frame in the program, its
    frames over STUTTER_MS and its longest interval between frames; and the first menu frame of
    every run."""
    menu, runtime, first, loaded, longest, over, interval = [], [], [], [], [], [], []
    for _ in range(runs):
        with Browser() as browser:
            page = browser.new_page(width=915, height=412, scale=2.6)
            if settle:
                time.sleep(BROWSER_SETTLE)
            page.navigate(url + "?trace=1" + query)
            page.wait_for("window.kezoPage && kezoPage.menuFrameAt", 60, "the menu")
            at = page.eval("[kezoPage.menuFrameAt, kezoPage.runtimeAt || 0, kezoPage.firstFrameAt, "
                           "kezoPage.menuLoadedAt]")
            for times, ms in zip((menu, runtime, first, loaded), at):
                times.append(ms / 1000.0)
            time.sleep(MENU_SPAN_MS / 1000.0 + 0.5)
            ms, ends = page.eval("[kezoPage.frameMs, kezoPage.frameAt || []]")
            for values, value in zip((longest, over, interval), menu_frames(ms, ends, at[0])):
                values.append(value)
    return [statistics.median(t) for t in (menu, runtime, first, loaded, longest, over, interval)] + [menu]


def web_fight(url, scale):
    with Browser() as browser:
        page = browser.new_page(width=915, height=412, scale=scale)
        page.navigate(url + "?level=1&bot=1&seed=3&trace=1")
        web_tests.wait_trace(page, 90, "the first wave", lambda e: e.get("event") == "wave")
        time.sleep(3.0)
        frames0, t0 = page.eval("kezoPage.frames"), time.time()
        time.sleep(10.0)
        frames1, t1 = page.eval("kezoPage.frames"), time.time()
        ms = sorted(page.eval(f"kezoPage.frameMs.slice(-{max(1, frames1 - frames0)})"))
    interval = (t1 - t0) * 1000.0 / max(1, frames1 - frames0)
    return statistics.median(ms), ms[int(0.95 * (len(ms) - 1))], interval


def desktop_fight(kezo, width, height, frames=600):
    with tempfile.TemporaryDirectory() as data:
        start = time.time()
        subprocess.run([kezo, "--offscreen", "--level", "1", "--bot", "--seed", "3", "--frames", str(frames),
                        "--size", f"{width}x{height}", "--data-dir", data],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return (time.time() - start) * 1000.0 / frames


def main():
    args = [a for a in sys.argv[1:] if a not in ("--start-only", "--cold-browser")]
    start_only = "--start-only" in sys.argv[1:]
    settle = "--cold-browser" not in sys.argv[1:]
    build = args[0] if args else os.path.join(ROOT, "build-web")
    kezo = args[1] if len(args) > 1 else os.path.join(ROOT, "build", "kezo")
    raw, packed = download(build)
    print(f"download: {raw / 1e6:.2f} MB raw (target <= 12 MB), {packed / 1e6:.2f} MB gzip (target <= 5 MB)")
    with web_tests.serving(build) as url:
        # With the shipped remote address the boot waits for the network (out of reach here) until
        # its time-out; a refused loopback address shows the page's own cost.
        for what, query in (("shipped remote address", ""),
                            ("remote address refused", "&remote-url=http://127.0.0.1:9/uc")):
            menu, runtime, first, loaded, longest, over, interval, all_runs = first_menu_frame(url, query, settle)
            # A page from before runtimeAt was noted shows no split of its start.
            start = (f"page to the program's start {runtime:.2f} s, its start to the boot scene's first frame "
                     f"{first - runtime:.2f} s" if runtime else f"page to the boot scene's first frame {first:.2f} s")
            print(f"first menu frame ({what}{'' if settle else ', cold browser'}): {menu:.2f} s median of "
                  f"{', '.join(f'{t:.2f}' for t in all_runs)} (target <= 3 s); {start}, the boot sequence "
                  f"to the menu's load {loaded - first:.2f} s, the menu's start {menu - loaded:.2f} s", flush=True)
            print(f"  the menu's first {MENU_SPAN_MS / 1000:.0f} s after its first frame: longest frame {longest:.0f} ms "
                  f"in the program, {over:g} frames over {STUTTER_MS:.0f} ms, longest interval between frames "
                  f"{interval:.0f} ms (medians)", flush=True)
        for scale, size in () if start_only else ((1.0, (915, 412)), (2.6, (2379, 1071))):
            in_frame, p95, interval = web_fight(url, scale)
            line = (f"fight frame at {size[0]}x{size[1]} px: web {in_frame:.1f} ms in the program (p95 {p95:.1f}),"
                    f" {interval:.1f} ms a frame in headless Chromium")
            if os.path.exists(kezo):
                line += f"; desktop offscreen {desktop_fight(kezo, *size):.1f} ms a frame"
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
