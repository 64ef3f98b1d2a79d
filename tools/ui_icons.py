#!/usr/bin/env python3
"""Draws the interface icons into assets/sprites as white shapes on a transparent ground (the
buttons tint them): IconPause, IconHelp, IconView, IconHome, IconRetry, IconNext, IconLock.
Each shape is a signed distance in pixels, so edges are smooth at every size. Run it from the
repository root:

    python3 tools/ui_icons.py
"""
import math, os, struct, sys, zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else "assets/sprites"
SIZE = 96


def png(path, w, h, rgba):
    raw = b"".join(b"\x00" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---- distances (negative inside), in pixels; y grows downwards as in the picture -------------
def box(px, py, cx, cy, hw, hh, r=0.0):
    qx, qy = abs(px - cx) - hw + r, abs(py - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def segment(px, py, ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - w


def arc(px, py, cx, cy, r, w, a0, a1):
    # A ring of radius r and half width w from angle a0 to a1 (degrees, clockwise from +x on
    # screen), with round ends.
    a = math.degrees(math.atan2(py - cy, px - cx)) % 360
    lo, hi = a0 % 360, (a1 - a0) % 360
    if (a - lo) % 360 <= hi:
        return abs(math.hypot(px - cx, py - cy) - r) - w
    ends = [(cx + r * math.cos(math.radians(t)), cy + r * math.sin(math.radians(t))) for t in (a0, a1)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends) - w


def polygon(px, py, pts, r=0.0):
    # Convex polygon, corners rounded by r (points listed clockwise on screen).
    d = -1e9
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        ln = math.hypot(ex, ey)
        # outward normal for clockwise order with y down
        nx, ny = ey / ln, -ex / ln
        d = max(d, (px - ax) * nx + (py - ay) * ny)
    return d - r


def union(*ds):
    return min(ds)


def cut(a, b):
    return max(a, -b)


# ---- the icons (96 x 96) ------------------------------------------------------------------------
def pause(x, y):
    return union(box(x, y, 34, 48, 9, 28, 4), box(x, y, 62, 48, 9, 28, 4))


def help_(x, y):
    hook = arc(x, y, 48, 36, 15, 6.5, 180, 90)
    stem = segment(x, y, 48, 51, 48, 58, 6.5)
    dot = circle(x, y, 48, 75, 7)
    return union(hook, stem, dot)


def view(x, y):
    # An eye: the outline of a lens between two arcs, and the iris.
    lens = max(circle(x, y, 48, 78, 46), circle(x, y, 48, 18, 46))
    inner = max(circle(x, y, 48, 78, 39), circle(x, y, 48, 18, 39))
    return union(cut(lens, inner), circle(x, y, 48, 48, 11))


def home(x, y):
    roof = polygon(x, y, [(48, 14), (84, 46), (12, 46)], 3)
    body = box(x, y, 48, 62, 24, 20, 3)
    door = box(x, y, 48, 70, 7, 13, 2)
    return cut(union(roof, body), door)


def arrow_head(cx, cy, r, at, length, half):
    # A triangle on a circle of radius r at angle `at`, pointing along it anticlockwise.
    t = math.radians(at)
    px, py = cx + r * math.cos(t), cy + r * math.sin(t)
    tx, ty = math.sin(t), -math.cos(t)
    nx, ny = math.cos(t), math.sin(t)
    pts = [(px + tx * length, py + ty * length), (px - tx * 3 + nx * half, py - ty * 3 + ny * half),
           (px - tx * 3 - nx * half, py - ty * 3 - ny * half)]
    # clockwise on screen (y down): positive cross product
    (ax, ay), (bx, by), (qx, qy) = pts
    if (bx - ax) * (qy - ay) - (by - ay) * (qx - ax) < 0:
        pts = [pts[0], pts[2], pts[1]]
    return pts


def retry(x, y):
    ring = arc(x, y, 48, 50, 26, 6.5, -20, 235)
    return union(ring, polygon(x, y, arrow_head(48, 50, 26, -24, 20, 15), 1.5))


def next_(x, y):
    return union(polygon(x, y, [(22, 20), (56, 48), (22, 76)], 4), box(x, y, 70, 48, 7, 28, 3))


def lock(x, y):
    shackle = arc(x, y, 48, 40, 16, 6, 180, 0)
    legs = union(segment(x, y, 32, 40, 32, 50, 6), segment(x, y, 64, 40, 64, 50, 6))
    body = box(x, y, 48, 64, 27, 22, 6)
    hole = union(circle(x, y, 48, 60, 6), box(x, y, 48, 70, 3, 8, 1.5))
    return union(cut(body, hole), shackle, legs)


ICONS = {"IconPause": pause, "IconHelp": help_, "IconView": view, "IconHome": home, "IconRetry": retry,
         "IconNext": next_, "IconLock": lock}


def render(shape):
    rgba = bytearray(SIZE * SIZE * 4)
    for j in range(SIZE):
        for i in range(SIZE):
            d = shape(i + 0.5, j + 0.5)
            a = max(0.0, min(1.0, 0.5 - d))
            k = (j * SIZE + i) * 4
            rgba[k:k + 4] = bytes((255, 255, 255, int(round(a * 255))))
    return rgba


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, shape in ICONS.items():
        path = os.path.join(OUT, name + ".png")
        png(path, SIZE, SIZE, render(shape))
        print("wrote", path)
