#!/usr/bin/env python3
"""Draws the application icon (16 to 256 pixels) and the splash image
(450 x 450, with alpha) of the player. Standard library only; run it from any
folder to rewrite the PNG files beside this script:

    python3 resources/icons/make_icons.py

Shapes are signed distance functions; a pixel's coverage is its distance to
the edge, clamped to one pixel, which gives smooth edges at every size.
"""
import math
import os
import struct
import zlib

NAVY_TOP = (0x1A, 0x1A, 0x2E)
NAVY_BOTTOM = (0x0F, 0x34, 0x60)
CORAL = (0xE9, 0x45, 0x60)
WHITE = (0xFF, 0xFF, 0xFF)
MIST = (0xC8, 0xC8, 0xC8)


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


# --- distance functions (negative inside), in pixels --------------------------

def rounded_box(px, py, cx, cy, half_w, half_h, radius):
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def circle(px, py, cx, cy, radius):
    return math.hypot(px - cx, py - cy) - radius


def convex_polygon(px, py, points):
    """Points counter-clockwise in screen space (y down); edge distances,
    exact enough for edge smoothing."""
    d = -1e9
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        # Outward normal for clockwise-on-screen order.
        nx, ny = ey / length, -ex / length
        d = max(d, (px - ax) * nx + (py - ay) * ny)
    return d


def capsule(px, py, ax, ay, bx, by, half_width):
    ex, ey = bx - ax, by - ay
    t = ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(px - (ax + t * ex), py - (ay + t * ey)) - half_width


def coverage(d):
    return min(max(0.5 - d, 0.0), 1.0)


# --- compositing --------------------------------------------------------------

class Canvas:
    """Premultiplied RGBA floats, composited with "over"."""

    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def over(self, x, y, rgb, alpha):
        if alpha <= 0.0:
            return
        p = self.px[y * self.size + x]
        keep = 1.0 - alpha
        p[0] = rgb[0] / 255.0 * alpha + p[0] * keep
        p[1] = rgb[1] / 255.0 * alpha + p[1] * keep
        p[2] = rgb[2] / 255.0 * alpha + p[2] * keep
        p[3] = alpha + p[3] * keep

    def fill(self, distance, colour, bounds=None, opacity=1.0):
        """colour: an (r, g, b) tuple or a function of (x, y)."""
        x0, y0, x1, y1 = bounds or (0, 0, self.size, self.size)
        x0, y0 = max(int(x0), 0), max(int(y0), 0)
        x1, y1 = min(int(math.ceil(x1)), self.size), min(int(math.ceil(y1)), self.size)
        for y in range(y0, y1):
            for x in range(x0, x1):
                a = coverage(distance(x + 0.5, y + 0.5)) * opacity
                if a > 0.0:
                    self.over(x, y, colour(x, y) if callable(colour) else colour, a)

    def rows(self):
        out = []
        for y in range(self.size):
            row = []
            for x in range(self.size):
                r, g, b, a = self.px[y * self.size + x]
                if a <= 0.0:
                    row += [0, 0, 0, 0]
                    continue
                row += [round(min(r / a, 1.0) * 255), round(min(g / a, 1.0) * 255),
                        round(min(b / a, 1.0) * 255), round(min(a, 1.0) * 255)]
            out.append(row)
        return out


def gradient(top, bottom, y0, y1):
    def colour(_x, y):
        t = min(max((y - y0) / max(y1 - y0, 1.0), 0.0), 1.0)
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
    return colour


def play_triangle(cx, cy, r):
    """A rightward triangle centred optically in a circle of radius r."""
    return [(cx - 0.42 * r, cy - 0.62 * r), (cx + 0.68 * r, cy), (cx - 0.42 * r, cy + 0.62 * r)]


def draw_badge(canvas, cx, cy, r):
    """Coral disc with a white play mark."""
    canvas.fill(lambda x, y: circle(x, y, cx, cy, r), CORAL, (cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2))
    tri = play_triangle(cx, cy, r)
    canvas.fill(lambda x, y: convex_polygon(x, y, tri), WHITE, (cx - r, cy - r, cx + r, cy + r))


# --- the application icon -------------------------------------------------------

def app_icon(size):
    c = Canvas(size)
    s = float(size)
    margin = max(s * 0.04, 0.5)
    half = s / 2 - margin
    c.fill(lambda x, y: rounded_box(x, y, s / 2, s / 2, half, half, s * 0.22),
           gradient(NAVY_TOP, NAVY_BOTTOM, margin, s - margin))
    if size >= 48:
        # A thin coral ring, only where it stays crisp.
        ring_r = s * 0.33
        width = s * 0.018
        c.fill(lambda x, y: abs(circle(x, y, s / 2, s / 2, ring_r)) - width, CORAL, opacity=0.55)
    draw_badge(c, s / 2, s / 2, s * (0.27 if size >= 48 else 0.32))
    return c


# --- the splash -------------------------------------------------------------------

# Letters as strokes in a unit box (x right, y down), scaled at draw time.
LETTERS = {
    "T": [((0, 0), (1, 0)), ((0.5, 0), (0.5, 1))],
    "A": [((0, 1), (0.5, 0)), ((0.5, 0), (1, 1)), ((0.2, 0.64), (0.8, 0.64))],
    "V": [((0, 0), (0.5, 1)), ((0.5, 1), (1, 0))],
    "R": [((0, 0), (0, 1)), ((0, 0), (0.68, 0)), ((0.68, 0), (0.95, 0.14)), ((0.95, 0.14), (0.95, 0.34)),
          ((0.95, 0.34), (0.68, 0.5)), ((0.68, 0.5), (0, 0.5)), ((0.42, 0.5), (0.95, 1))],
    "I": [((0.5, 0), (0.5, 1))],
    "N": [((0, 1), (0, 0)), ((0, 0), (1, 1)), ((1, 1), (1, 0))],
}
LETTER_WIDTH = {"I": 0.2}


def draw_word(canvas, word, cx, top, height, stroke, colour):
    widths = [LETTER_WIDTH.get(ch, 0.72) * height for ch in word]
    gap = height * 0.36
    total = sum(widths) + gap * (len(word) - 1)
    x = cx - total / 2
    for ch, w in zip(word, widths):
        left = x - (height * 0.5 - w) / 2 if ch == "I" else x
        box_w = height if ch == "I" else w
        for (ax, ay), (bx, by) in LETTERS[ch]:
            p = (left + ax * box_w if ch != "I" else x + w / 2, top + ay * height)
            q = (left + bx * box_w if ch != "I" else x + w / 2, top + by * height)
            canvas.fill(lambda px, py, p=p, q=q: capsule(px, py, p[0], p[1], q[0], q[1], stroke), colour,
                        (min(p[0], q[0]) - stroke - 2, min(p[1], q[1]) - stroke - 2,
                         max(p[0], q[0]) + stroke + 2, max(p[1], q[1]) + stroke + 2))
        x += w + gap


def splash():
    size = 450
    c = Canvas(size)
    cx = cy = size / 2
    half = 170.0
    # Soft shadow: the card's distance field turned into a falling alpha.
    for y in range(size):
        for x in range(size):
            d = rounded_box(x + 0.5, y + 6.5, cx, cy, half, half, 44)
            if 0 < d < 34:
                c.over(x, y, (0, 0, 0), 0.38 * (1 - d / 34) ** 2)
    c.fill(lambda x, y: rounded_box(x, y, cx, cy, half, half, 44),
           gradient(NAVY_TOP, NAVY_BOTTOM, cy - half, cy + half), (cx - half - 1, cy - half - 1, cx + half + 1, cy + half + 1))
    c.fill(lambda x, y: abs(rounded_box(x, y, cx, cy, half - 1, half - 1, 43)) - 0.75, CORAL,
           (cx - half - 2, cy - half - 2, cx + half + 2, cy + half + 2), opacity=0.45)
    badge_y = cy - 34
    c.fill(lambda x, y: abs(circle(x, y, cx, badge_y, 80)) - 2.0, CORAL, (cx - 84, badge_y - 84, cx + 84, badge_y + 84),
           opacity=0.5)
    draw_badge(c, cx, badge_y, 62)
    draw_word(c, "TAVRIN", cx, cy + 72, 34, 3.2, WHITE)
    for i, opacity in enumerate((1.0, 0.6, 0.3)):
        dx = cx + (i - 1) * 22
        c.fill(lambda x, y, dx=dx: circle(x, y, dx, cy + 138, 5), MIST, (dx - 7, cy + 130, dx + 7, cy + 146), opacity)
    return c


def write_ico(path, png_paths):
    """A Windows icon file holding the PNG images as they are (every Windows
    since Vista reads PNG entries, at every size)."""
    images = [open(p, "rb").read() for p in png_paths]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for data in images:
        width, height = struct.unpack(">II", data[16:24])
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(images))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sizes = (16, 32, 48, 64, 128, 256)
    for size in sizes:
        write_png(os.path.join(here, "tavrin-%d.png" % size), size, size, app_icon(size).rows())
    write_png(os.path.join(here, "splash.png"), 450, 450, splash().rows())
    write_ico(os.path.join(here, "tavrin.ico"),
              [os.path.join(here, "tavrin-%d.png" % size) for size in sizes])


if __name__ == "__main__":
    main()
