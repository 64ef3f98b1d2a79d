#!/usr/bin/env python3
"""The browser build's budgets, measured: download size (raw and gzip -9) of what the page loads,
time from page load to the first main-menu frame on loopback, the game's frame time in the
gameplay scene (real clock, 30 s of driving) and the wasm heap, in headless Chromium (SwiftShader
WebGL2). Needs a web build (make web), chromium and emscripten; see tests/web/browser_test.py.

  bench/web_budgets.py [--size 1280,720] [--drive 30]
"""
import argparse
import gzip
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "web"))
import browser_test as bt  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", default="1280,720")
    ap.add_argument("--drive", type=float, default=30)
    a = ap.parse_args()
    why = bt.skip_reason()
    if why:
        print(f"skipped: {why}")
        return 0
    total_raw = total_gz = 0
    for f in ("index.html", "whistlestop.js", "whistlestop.wasm", "whistlestop.data"):
        data = open(os.path.join(bt.WEB, f), "rb").read()
        gz = len(gzip.compress(data, 9))
        total_raw += len(data)
        total_gz += gz
        print(f"download {f:18} {len(data) / 1e6:7.2f} MB   gzip {gz / 1e6:6.2f} MB")
    print(f"download {'total':18} {total_raw / 1e6:7.2f} MB   gzip {total_gz / 1e6:6.2f} MB")
    server = bt.Server()
    profile = tempfile.mkdtemp(prefix="whistlestop-bench-")
    try:
        code, lines = bt.run_page(server.url(f"autoplay=1&level=1&shot-at={a.drive}"), profile, timeout=600,
                                  size=a.size, echo=False)
    finally:
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
    for l in lines:
        if l.startswith("web: ") or l.startswith("I window: "):
            print(l)
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
