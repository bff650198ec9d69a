#!/usr/bin/python3
"""The game in headless Chromium as a phone shows it: 390x844 CSS pixels at a device pixel ratio of
3 with touch, then landscape. The page loads with no console error, its canvas covers the viewport
at full resolution, a touch drag wins level 1, the stored level becomes 2, a reload starts level 2,
and with the server stopped a reload still starts the game (from the service worker's copy).

    tests/web/browser_test.py SITE [--screenshots DIR]

Prints the figures it measured (first frame after navigation, first and cached) and ends with
"N passed, N failed".
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common import utils

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
results = []


class LoopbackService(Service):
    """The driver reached by number: a bare machine may have no /etc/hosts to name localhost."""

    @property
    def service_url(self):
        return f"http://127.0.0.1:{self.port}"

    def is_connectable(self):
        return utils.is_connectable(self.port, "127.0.0.1")


def check(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)
    return ok


def wait_for(what, timeout, step=0.05):
    end = time.time() + timeout
    while time.time() < end:
        value = what()
        if value:
            return value
        time.sleep(step)
    return None


class Page:
    def __init__(self, url, profile):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--autoplay-policy=user-gesture-required", f"--user-data-dir={profile}",
                     "--no-first-run", "--window-size=390,844"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=LoopbackService("/usr/bin/chromedriver"), options=options)
        self.url = url
        self.console = []

    def phone(self, width, height, ratio=3):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary" if height > width else "landscapePrimary",
                                  "angle": 0 if height > width else 90}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def js(self, code, *args):
        return self.driver.execute_script(code, *args)

    def logs(self):
        self.console += self.driver.get_log("browser")
        return self.console

    def state(self):
        return json.loads(self.js("return window.Module && Module._tesslar_state ? "
                                  "UTF8ToString(Module._tesslar_state()) : '{}'") or "{}")

    def open(self):
        self.driver.get(self.url)
        first = wait_for(lambda: self.js("const m = performance.getEntriesByName('tesslar-first-frame');"
                                         "return m.length ? m[0].startTime : null;"), 20)
        return first

    def touch(self, kind, x, y, id=0):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": id, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def frames_pass(self, count, seconds):
        # A slow machine draws fewer frames a second: a hop takes frames as well as time.
        start, end = self.state().get("frames", 0), time.time() + seconds
        wait_for(lambda: time.time() >= end and self.state().get("frames", 0) >= start + count, 30)

    def drag(self, points):
        x, y = points[0]
        self.touch("touchStart", x, y)
        self.frames_pass(6, 0.1)
        for nx, ny in points[1:]:
            for i in range(1, 7):  # a finger moves through the tiles between, as a hand would
                self.touch("touchMove", x + (nx - x) * i / 6, y + (ny - y) * i / 6)
                time.sleep(0.02)
            x, y = nx, ny
            self.frames_pass(20, 0.3)  # the hop (0.18 s) lands
        self.touch("touchEnd", x, y)
        time.sleep(0.2)

    def stored_level(self):
        return self.js("return localStorage.getItem('tesslar:CurrentLevel');")

    def close(self):
        self.driver.quit()


def serve(site):
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts/web_serve.py"), site, "0"],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    m = re.search(r"http://127\.0\.0\.1:\d+/", line)
    if not m:
        server.kill()
        sys.exit(f"browser test: the server did not start ({line.strip()})")
    return server, m.group(0)


def errors(console):
    return [e["message"] for e in console if e.get("level") == "SEVERE"]


def main():
    args = sys.argv[1:]
    shots = None
    if "--screenshots" in args:
        i = args.index("--screenshots")
        shots = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1 or not os.path.exists(os.path.join(args[0], "index.html")):
        sys.exit("usage: browser_test.py SITE [--screenshots DIR]  (SITE: build/web/site, from scripts/web.sh)")
    site = args[0]
    server, url = serve(site)
    profile = tempfile.mkdtemp(prefix="tesslar-browser-")
    page = Page(url, profile)
    try:
        page.phone(390, 844)
        first = page.open()
        check("the page draws its first frame", first is not None,
              f"{first:.0f} ms after navigation" if first else "no frame within 20 s")
        if first is None:
            print("\n".join(e["message"] for e in page.logs()))
            return
        vp = page.js("const r = document.getElementById('canvas').getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height, innerWidth, innerHeight, devicePixelRatio,"
                     "document.getElementById('canvas').width, document.getElementById('canvas').height,"
                     "document.scrollingElement.scrollHeight, document.scrollingElement.scrollWidth];")
        check("the canvas covers the viewport", vp[:4] == [0, 0, vp[4], vp[5]] and vp[9] <= vp[5] and vp[10] <= vp[4],
              f"canvas {vp[2]}x{vp[3]} at {vp[0]},{vp[1]}, viewport {vp[4]}x{vp[5]}, page {vp[10]}x{vp[9]}")
        check("it draws at the device pixel ratio", vp[6] == 3 and vp[7] == vp[4] * 3 and vp[8] == vp[5] * 3,
              f"{vp[7]}x{vp[8]} pixels at ratio {vp[6]}")
        # Level 1's board: a tap on the start screen if it has one.
        level = wait_for(lambda: page.state().get("buildIndex", 0) > 0 or None, 3)
        if not level:
            page.touch("touchStart", 195, 600)
            page.touch("touchEnd", 195, 600)
        board = wait_for(lambda: json.loads(page.js("return UTF8ToString(Module._tesslar_winning_drags());")), 10)
        check("level 1 comes up with its board", bool(board), json.dumps(page.state()))
        if shots:
            page.driver.get_screenshot_as_file(os.path.join(shots, "web-portrait.png"))
        for drag in board or []:
            page.drag(drag)
        during = page.state()
        print(f"     frames of the dragged level: {during.get('frameMs', 0):.1f} ms of main thread each on average, "
              f"{during.get('frameMsMax', 0):.1f} ms the longest (of the last 120)", flush=True)
        stored = wait_for(lambda: page.stored_level() == "2" and "2", 10)
        check("a touch drag wins level 1 and the stored level becomes 2", stored == "2",
              f"tesslar:CurrentLevel is {page.stored_level()}")
        wait_for(lambda: page.js("return navigator.serviceWorker.controller !== null || "
                                 "navigator.serviceWorker.ready.then(() => true);"), 5)
        first = page.open()
        state = wait_for(lambda: page.state().get("level") == 2 and page.state(), 5)
        check("a reload starts level 2", bool(state), json.dumps(page.state()) + (f", first frame at {first:.0f} ms" if first else ""))
        check("no console error", not errors(page.logs()), "; ".join(errors(page.console)))
        server.terminate()
        server.wait()
        cached = page.open()
        state = wait_for(lambda: page.state().get("level") == 2 and page.state(), 5)
        check("with the server stopped a reload still starts the game", cached is not None and bool(state),
              f"first frame at {cached:.0f} ms from the service worker's copy" if cached else "no frame")
        page.phone(844, 390)
        time.sleep(0.5)
        vp = page.js("const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();"
                     "return [r.width, r.height, innerWidth, innerHeight, c.width, c.height];")
        check("in landscape the canvas follows", vp[0] == vp[2] and vp[1] == vp[3] and vp[4] == vp[2] * 3
              and vp[5] == vp[3] * 3, f"canvas {vp[0]}x{vp[1]} ({vp[4]}x{vp[5]} pixels), viewport {vp[2]}x{vp[3]}")
        if shots:
            page.driver.get_screenshot_as_file(os.path.join(shots, "web-landscape.png"))
        check("still no console error", not errors(page.logs()), "; ".join(errors(page.console)))
    finally:
        page.close()
        if server.poll() is None:
            server.terminate()
        subprocess.run(["rm", "-rf", profile])
        print(f"{results.count(True)} passed, {results.count(False)} failed")
    sys.exit(0 if all(results) and results else 1)


if __name__ == "__main__":
    main()
