#!/usr/bin/env python3
"""The browser build in a real browser: serves build/web on 127.0.0.1 and opens it in headless
Chromium, reading the game's log from the page's console.

  browser_test.py build              make web (incremental)
  browser_test.py level1             the autoplay demo plays level 1 and completes it; a second load
                                     of the same browser profile finds level 2 open (progress kept)
  browser_test.py screenshot         a picture of the gameplay scene is not a uniform image
  browser_test.py http               the promotion catalogue and its icons come over HTTP through
                                     the page's fetch, and a body over its cap is refused

Exits 77 (skipped) with the reason when emscripten or chromium is not installed.
"""
import http.server
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import base64

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB = os.environ.get("WS_WEB_BUILD", os.path.join(ROOT, "build", "web"))
SKIP = 77
CONSOLE = re.compile(r'CONSOLE:\d+\] "(.*)", source: ')


def skip_reason():
    for tool, package in (("emcc", "emscripten"), ("chromium", "chromium")):
        if not shutil.which(tool):
            return f"{tool} is not installed (apt-get install {package}; scripts/setup-web does it)"
    return None


class Server:
    """The build folder on a free loopback port; POST /screenshot keeps the picture the page sends."""

    def __init__(self):
        self.shot = None
        self.routes = {}  # path -> (content type, bytes): served besides the build folder
        self.requested = []
        outer = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **k):
                super().__init__(*a, directory=WEB, **k)

            def log_message(self, *a):
                pass

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                outer.requested.append(path)
                if path in outer.routes:
                    kind, body = outer.routes[path]
                    self.send_response(200)
                    self.send_header("Content-Type", kind)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

            def do_POST(self):
                n = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(n).decode("ascii", "replace")
                if self.path.endswith("/screenshot") and body.startswith("data:image/png;base64,"):
                    outer.shot = base64.b64decode(body.split(",", 1)[1])
                    self.send_response(204)
                else:
                    self.send_response(400)
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, query):
        return f"http://127.0.0.1:{self.port}/index.html?{query}"

    def close(self):
        self.httpd.shutdown()


def run_page(url, profile, timeout, size="480,270", echo=True):
    """Opens the page, returns (exit code or None on time-out, console lines)."""
    cmd = ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--autoplay-policy=no-user-gesture-required", f"--window-size={size}", "--enable-logging=stderr",
           "--v=0", "--remote-debugging-port=0", "--no-first-run", "--disable-extensions",
           f"--user-data-dir={profile}", url]
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace", start_new_session=True)
    lines, code = [], None
    deadline = time.monotonic() + timeout
    timer = threading.Timer(timeout, lambda: os.killpg(proc.pid, signal.SIGTERM))
    timer.start()
    try:
        for raw in proc.stderr:
            m = CONSOLE.search(raw)
            if not m:
                continue
            line = m.group(1)
            lines.append(line)
            if echo:
                print(line, flush=True)
            e = re.fullmatch(r"whistlestop: exit (\d+)", line)
            if e:
                code = int(e.group(1))
                break
            if time.monotonic() > deadline:
                break
    finally:
        timer.cancel()
        # A clean shutdown, so the profile's storage is on disk for the next load.
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    return code, lines


def fail(why):
    print(f"FAIL: {why}", flush=True)
    return 1


def case_build():
    env = dict(os.environ, JOBS=os.environ.get("JOBS", "4"))
    r = subprocess.run([os.path.join(ROOT, "scripts", "build-web")], cwd=ROOT, env=env)
    if r.returncode != 0:
        return fail("make web failed")
    for f in ("index.html", "whistlestop.js", "whistlestop.wasm", "whistlestop.data"):
        if not os.path.isfile(os.path.join(WEB, f)):
            return fail(f"make web left no {f}")
    return 0


def case_level1(server, profile):
    # Quarter-second frames: the software GL of a headless browser draws a few frames a second.
    code, lines = run_page(server.url("autoplay=1&level=1&dt=0.25"), profile, timeout=600)
    if code is None:
        return fail("the page did not end within 600 s")
    if "autoplay: 1 of 1 level(s) completed" not in " ".join(l.split("  game")[0].strip() for l in lines):
        return fail(f"level 1 was not completed (exit {code})")
    if code != 0:
        return fail(f"the game ended with {code}")
    first_cache = "I MoreAppsPage: First time file load"
    if first_cache not in lines:
        return fail("the first load wrote no promotion cache")
    # Same profile, new page: level 2 must be open now (else the demo reports it locked, exit 1):
    # the store's database was written back. So was the promotion cache, a file written whole
    # and renamed into place: the second load finds it.
    code, lines = run_page(server.url("autoplay=1&level=2&frames=80&dt=0.25"), profile, timeout=300)
    if code != 0 or not any(l.startswith("autoplay: scene GamePlay") for l in lines):
        return fail(f"the progress of the first load was not there after a reload (exit {code})")
    if first_cache in lines:
        return fail("the promotion cache of the first load was not there after a reload")
    print("level 1 completed; level 2 open and the promotion cache there after a reload", flush=True)
    return 0


def image_spread(png):
    """Distinct colours and the standard deviation of the picture, by ImageMagick."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(png)
        f.flush()
        out = subprocess.run(["identify", "-format", "%k %[fx:standard_deviation]", f.name],
                             capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]), float(out[1])


def case_screenshot(server, profile):
    code, lines = run_page(server.url("autoplay=1&level=1&dt=0.25&shot-at=4&shot=1"), profile, timeout=300,
                           size="640,360")
    if code != 0:
        return fail(f"the page ended with {code}")
    if not any(l.startswith("autoplay: scene GamePlay") for l in lines):
        return fail("the gameplay scene never started")
    if not server.shot:
        return fail("the page sent no picture")
    out = os.path.join(tempfile.gettempdir(), "whistlestop-web-gameplay.png")
    with open(out, "wb") as f:
        f.write(server.shot)
    colours, spread = image_spread(server.shot)
    print(f"picture {out}: {colours} colours, standard deviation {spread:.3f}", flush=True)
    if colours < 64 or spread < 0.03:
        return fail("the picture is (nearly) one colour: the scene was not drawn")
    return 0


def case_http(server, profile):
    """The boot scene's promotion handler downloads the catalogue named by promo.catalogue_url and
    then each icon; the icon's cap (promo.icon_max_bytes) decides whether it is kept."""
    icon = open(os.path.join(ROOT, "assets", "promo", "icons", "signalbox.png"), "rb").read()
    base = f"http://127.0.0.1:{server.port}"
    catalogue = ('{"Version": 1, "AppsList-Android": [{"AppTitle": "Signal Box", "Image_1_Url": "'
                 + base + '/promo/icon0.png", "Id": "com.whistlestopgames.signalbox"}]}').encode()
    server.routes = {"/promo/catalogue.json": ("application/json", catalogue), "/promo/icon0.png": ("image/png", icon)}
    failures = 0
    for name, cap, refused in (("within the cap", 1 << 20, False), ("over the cap", len(icon) - 1, True)):
        server.requested.clear()
        shutil.rmtree(profile, ignore_errors=True)
        query = (f"frames=60&dt=0.1&set=promo.catalogue_url={base}/promo/catalogue.json"
                 f"&set=promo.icon_max_bytes={cap}")
        code, lines = run_page(server.url(query), profile, timeout=180)
        got = set(server.requested)
        error = f"catalogue.json: Error: the response is larger than {cap} bytes"
        ok = (code == 0 and "/promo/catalogue.json" in got and "/promo/icon0.png" in got
              and "MoreAppsPage: First time file load" in " ".join(lines)
              and any(l.endswith(error) for l in lines) == refused)
        print(f"{name}: {'ok' if ok else 'FAILED'} (exit {code}, requests {sorted(got)})", flush=True)
        failures += not ok
    return fail("the promotion downloads did not behave") if failures else 0


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("build", "level1", "screenshot", "http"):
        print(__doc__)
        return 2
    why = skip_reason()
    if why:
        print(f"SKIP: {why}", flush=True)
        return SKIP
    if sys.argv[1] == "build":
        return case_build()
    if not os.path.isfile(os.path.join(WEB, "whistlestop.wasm")):
        return fail(f"no web build in {WEB} (the web.build test makes it)")
    server = Server()
    profile = tempfile.mkdtemp(prefix="whistlestop-chromium-")
    try:
        case = {"level1": case_level1, "screenshot": case_screenshot, "http": case_http}[sys.argv[1]]
        return case(server, profile)
    finally:
        server.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
