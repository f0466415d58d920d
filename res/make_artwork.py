#!/usr/bin/env python3
"""Draws the artwork of the Vexmor Plurivo Tolva start-up launcher.

Running this script writes, next to itself:

  background.bmp  546 x 350, 24 bpp  - the picture shown in the launcher window
  block.bmp        75 x 12,  24 bpp  - the moving block of the progress strip
  start.ico       48/32/16 px at 4, 8, 24 and 32 bpp - the program icon

Only the Python standard library is used. Nothing depends on the time, the
machine or a random source, so every run writes exactly the same bytes.
The picture carries no words but the product name, as the launcher speaks
the user's language and the picture cannot; a pictogram (camera, dots,
computer) says what is going on. The name is drawn with a small stroke font
kept in this file: each glyph is a few lines and elliptic arcs on a grid (cap
height 10 units), rendered with anti-aliased round-capped pens at any size.
The pictogram is drawn in the same stroke language.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

BACKGROUND_SIZE = (546, 350)
BLOCK_SIZE = (75, 12)
STRIP_RGB = (212, 220, 215)      # colour of the progress strip the window paints
ICON_SIZES = (48, 32, 16)
ICON_DEPTHS = (4, 8, 24, 32)


# ---------------------------------------------------------------------------
# Small helpers
# ---------------------------------------------------------------------------

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    return (lerp(c0[0], c1[0], t), lerp(c0[1], c1[1], t), lerp(c0[2], c1[2], t))


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def hexrgb(s):
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16))


# 4x4 ordered dither, used when the float pictures are turned into bytes so
# the long dark gradients do not show bands.
BAYER4 = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))


def to_byte(v, x=0, y=0, dither=False):
    if dither:
        v += (BAYER4[y & 3][x & 3] + 0.5) / 16.0 - 0.5
    i = int(math.floor(v + 0.5))
    return 0 if i < 0 else 255 if i > 255 else i


class Canvas:
    """An RGB picture kept as floats (0..255), top row first."""

    def __init__(self, width, height, rgb=(0, 0, 0)):
        self.w = width
        self.h = height
        n = width * height
        self.r = [float(rgb[0])] * n
        self.g = [float(rgb[1])] * n
        self.b = [float(rgb[2])] * n

    def blend(self, i, rgb, a):
        if a <= 0.0:
            return
        if a >= 1.0:
            self.r[i], self.g[i], self.b[i] = rgb
            return
        self.r[i] += (rgb[0] - self.r[i]) * a
        self.g[i] += (rgb[1] - self.g[i]) * a
        self.b[i] += (rgb[2] - self.b[i]) * a

    def paint_mask(self, mask, rgb, alpha=1.0, dx=0, dy=0):
        """Blends a colour through a coverage mask of the same size.

        rgb is a colour or a function of the column giving one.
        """
        colour_at = rgb if callable(rgb) else (lambda x: rgb)
        w, h = self.w, self.h
        for y in range(h):
            sy = y - dy
            if sy < 0 or sy >= h:
                continue
            row = sy * w
            for x in range(w):
                sx = x - dx
                if sx < 0 or sx >= w:
                    continue
                a = mask[row + sx]
                if a > 0.0:
                    self.blend(y * w + x, colour_at(x), a * alpha)

    def rows_bgr(self, dither=False):
        """Yields the rows bottom-up as BGR bytes, as a DIB stores them."""
        for y in range(self.h - 1, -1, -1):
            out = bytearray()
            base = y * self.w
            for x in range(self.w):
                i = base + x
                out += bytes((to_byte(self.b[i], x, y, dither),
                              to_byte(self.g[i], x, y, dither),
                              to_byte(self.r[i], x, y, dither)))
            yield bytes(out)


def write_bmp24(path, canvas, dither=False):
    """Writes an uncompressed bottom-up 24-bit BMP (BITMAPINFOHEADER)."""
    stride = (canvas.w * 3 + 3) & ~3
    pad = b"\0" * (stride - canvas.w * 3)
    pixels = b"".join(row + pad for row in canvas.rows_bgr(dither))
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


# ---------------------------------------------------------------------------
# Stroke font
#
# Units: baseline y = 0, capitals 10 high, lower case x-height 7, ascenders
# 10, descenders -3; x grows to the right.  A glyph is (width, strokes) where
# the strokes are separated by "|":
#   P x,y x,y ...                 a polyline
#   E cx,cy,rx,ry,a0,a1           an elliptic arc from angle a0 to a1 (degrees,
#                                 counter-clockwise, may go either way)
#   D x,y                         a dot, a little rounder than the pen
# ---------------------------------------------------------------------------

FONT = {
    "A": (7.4, "P 0,0 3.7,10 7.4,0 | P 1.25,3.4 6.15,3.4"),
    "B": (6.2, "P 0,0 0,10 3.3,10 | E 3.3,7.6,2.5,2.4,90,-90 | P 3.3,5.2 0,5.2 | "
               "P 3.3,5.2 3.6,5.2 | E 3.6,2.6,2.6,2.6,90,-90 | P 3.6,0 0,0"),
    "C": (8.0, "E 4.6,5,4.6,5.1,42,318"),
    "D": (7.0, "P 2.2,0 0,0 0,10 2.2,10 | E 2.2,5,4.8,5,90,-90"),
    "E": (5.6, "P 5.6,10 0,10 0,0 5.6,0 | P 0,5.2 4.8,5.2"),
    "F": (5.4, "P 5.4,10 0,10 0,0 | P 0,5.2 4.6,5.2"),
    "G": (9.2, "E 4.6,5,4.6,5.1,42,360 | P 9.2,5 5.2,5"),
    "H": (6.6, "P 0,0 0,10 | P 6.6,0 6.6,10 | P 0,5.2 6.6,5.2"),
    "I": (0.0, "P 0,0 0,10"),
    "J": (4.4, "P 4.4,10 4.4,3.2 | E 2.2,3.2,2.2,3.2,0,-180"),
    "K": (6.0, "P 0,0 0,10 | P 5.8,10 0,3.6 | P 2.05,5.9 6.0,0"),
    "L": (5.2, "P 0,10 0,0 5.2,0"),
    "M": (8.4, "P 0,0 0,10 4.2,2.4 8.4,10 8.4,0"),
    "N": (6.8, "P 0,0 0,10 6.8,0 6.8,10"),
    "O": (9.4, "E 4.7,5,4.7,5.1,0,360"),
    "P": (6.2, "P 0,0 0,10 3.2,10 | E 3.2,7.2,3.0,2.8,90,-90 | P 3.2,4.4 0,4.4"),
    "Q": (9.4, "E 4.7,5,4.7,5.1,0,360 | P 5.9,2.6 9.4,-0.6"),
    "R": (6.4, "P 0,0 0,10 3.2,10 | E 3.2,7.2,3.0,2.8,90,-90 | P 3.2,4.4 0,4.4 | "
               "P 3.2,4.4 6.4,0"),
    "S": (6.0, "E 3.0,7.5,2.8,2.5,28,270 | E 3.0,2.55,3.1,2.55,90,-152"),
    "T": (6.6, "P 0,10 6.6,10 | P 3.3,10 3.3,0"),
    "U": (6.6, "P 0,10 0,3.4 | E 3.3,3.4,3.3,3.4,180,360 | P 6.6,3.4 6.6,10"),
    "V": (7.4, "P 0,10 3.7,0 7.4,10"),
    "W": (10.6, "P 0,10 2.65,0 5.3,9.2 7.95,0 10.6,10"),
    "X": (6.6, "P 0,10 6.6,0 | P 0,0 6.6,10"),
    "Y": (6.8, "P 0,10 3.4,5 6.8,10 | P 3.4,5 3.4,0"),
    "Z": (6.4, "P 0,10 6.4,10 0,0 6.4,0"),

    "a": (6.2, "E 3.1,3.5,3.1,3.6,0,360 | P 6.2,7 6.2,0"),
    "b": (6.2, "P 0,10 0,0 | E 3.1,3.5,3.1,3.6,0,360"),
    "c": (5.6, "E 3.2,3.5,3.2,3.6,48,312"),
    "d": (6.2, "E 3.1,3.5,3.1,3.6,0,360 | P 6.2,10 6.2,0"),
    "e": (6.2, "P 0,3.5 6.2,3.5 | E 3.1,3.5,3.1,3.6,0,318"),
    "f": (4.2, "P 1.4,0 1.4,8 | E 3.4,8,2.0,2.0,180,55 | P 0,7 3.9,7"),
    "g": (6.2, "E 3.1,3.5,3.1,3.6,0,360 | P 6.2,7 6.2,-0.6 | E 3.1,-0.6,3.1,2.4,0,-155"),
    "h": (5.8, "P 0,10 0,0 | E 2.9,4.1,2.9,2.9,180,0 | P 5.8,4.1 5.8,0"),
    "i": (0.0, "P 0,0 0,7 | D 0,9.4"),
    "j": (1.6, "P 1.6,7 1.6,-1.5 | E 0,-1.5,1.6,1.5,0,-165 | D 1.6,9.4"),
    "k": (5.2, "P 0,10 0,0 | P 5.0,7 0,2.3 | P 1.75,3.95 5.2,0"),
    "l": (0.0, "P 0,10 0,0"),
    "m": (9.2, "P 0,7 0,0 | E 2.3,4.7,2.3,2.3,180,0 | P 4.6,4.7 4.6,0 | "
               "E 6.9,4.7,2.3,2.3,180,0 | P 9.2,4.7 9.2,0"),
    "n": (5.8, "P 0,7 0,0 | E 2.9,4.1,2.9,2.9,180,0 | P 5.8,4.1 5.8,0"),
    "o": (6.6, "E 3.3,3.5,3.3,3.6,0,360"),
    "p": (6.2, "P 0,7 0,-3 | E 3.1,3.5,3.1,3.6,0,360"),
    "q": (6.2, "E 3.1,3.5,3.1,3.6,0,360 | P 6.2,7 6.2,-3"),
    "r": (3.8, "P 0,7 0,0 | E 3.0,4.0,3.0,3.0,180,72"),
    "s": (5.0, "E 2.5,5.3,2.3,1.75,35,270 | E 2.5,1.8,2.55,1.8,90,-148"),
    "t": (3.8, "P 1.4,9.3 1.4,1.7 | E 3.1,1.7,1.7,1.7,180,285 | P 0,7 3.7,7"),
    "u": (5.8, "P 0,7 0,2.9 | E 2.9,2.9,2.9,2.9,180,360 | P 5.8,7 5.8,0"),
    "v": (6.0, "P 0,7 3.0,0 6.0,7"),
    "w": (9.2, "P 0,7 2.3,0 4.6,6.4 6.9,0 9.2,7"),
    "x": (5.6, "P 0,7 5.6,0 | P 0,0 5.6,7"),
    "y": (6.0, "P 0,7 3.0,0 | P 6.0,7 1.75,-2.9"),
    "z": (5.4, "P 0,7 5.4,7 0,0 5.4,0"),

    "0": (6.4, "E 3.2,5,3.2,5.1,0,360"),
    "1": (3.2, "P 0,8 3.0,10.1 3.0,0"),
    "2": (6.2, "E 3.0,7.0,3.0,3.0,160,-28 | P 5.65,5.6 0,0 6.2,0"),
    "3": (6.0, "E 2.9,7.55,2.8,2.45,155,-90 | E 2.9,2.6,3.1,2.6,90,-155"),
    "4": (6.6, "P 4.6,0 4.6,10 0,3.1 6.6,3.1"),
    "5": (6.2, "P 5.8,10 0.8,10 0.5,5.6 | E 3.1,3.2,3.1,3.3,138,-152"),
    "6": (6.2, "E 3.1,3.2,3.1,3.3,0,360 | E 5.2,3.4,5.2,6.6,180,100"),
    "7": (6.2, "P 0,10 6.2,10 2.1,0"),
    "8": (6.2, "E 3.1,7.6,2.65,2.4,0,360 | E 3.1,2.7,3.1,2.7,0,360"),
    "9": (6.2, "E 3.1,6.8,3.1,3.3,0,360 | E 1.0,6.6,5.2,6.6,0,-80"),

    " ": (2.3, ""),
    ".": (0.0, "D 0,0.05"),
    ",": (0.4, "P 0.4,0.3 -0.5,-1.9"),
    "-": (3.6, "P 0,3.6 3.6,3.6"),
}

# Glyphs whose sides are round or open get a little less room on that side.
ROUND_LEFT = set("COQGacdegoqs0689")
ROUND_RIGHT = set("BCDOQPRSbcegopsD0689")
OPEN_LEFT = set("AVWXYTJvwxyjf")
OPEN_RIGHT = set("AVWXYTKLFvwxykrtf")

KERNING = {
    ("T", "o"): -1.4, ("T", "e"): -1.4, ("T", "a"): -1.4, ("V", "e"): -1.0,
    ("V", "o"): -1.0, ("V", "a"): -1.0, ("P", "l"): -0.2, ("r", "a"): -0.3,
    ("r", "e"): -0.3, ("r", "o"): -0.3, ("l", "v"): -0.3, ("v", "a"): -0.3,
    ("f", "t"): -0.5, ("w", "a"): -0.3, ("r", "i"): -0.2, ("r", ","): -0.8,
    ("e", ","): -0.3,
}


def parse_glyph(text):
    """Turns a glyph description into a list of polylines (lists of points)."""
    paths = []
    for part in text.split("|"):
        part = part.strip()
        if not part:
            continue
        kind, _, rest = part.partition(" ")
        if kind == "P":
            pts = [tuple(float(v) for v in p.split(",")) for p in rest.split()]
            paths.append(("line", pts))
        elif kind == "E":
            cx, cy, rx, ry, a0, a1 = (float(v) for v in rest.split(","))
            steps = max(6, int(math.ceil(abs(a1 - a0) / 5.0)))
            pts = []
            for k in range(steps + 1):
                a = math.radians(a0 + (a1 - a0) * k / steps)
                pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
            paths.append(("line", pts))
        elif kind == "D":
            x, y = (float(v) for v in rest.split(","))
            paths.append(("dot", [(x, y)]))
        else:
            raise ValueError("unknown stroke kind %r" % kind)
    return paths


GLYPHS = {ch: (w, parse_glyph(s)) for ch, (w, s) in FONT.items()}


def side_bearings(ch):
    left = 1.25
    right = 1.25
    if ch in ROUND_LEFT:
        left = 0.95
    if ch in OPEN_LEFT:
        left = 0.7
    if ch in ROUND_RIGHT:
        right = 0.95
    if ch in OPEN_RIGHT:
        right = 0.7
    if ch in " ,":
        left = right = 0.9
    if ch == ".":
        left = right = 1.15
    return left, right


def text_layout(text, tracking=0.0):
    """Returns [(char, x offset in units)] and the total advance in units."""
    x = 0.0
    placed = []
    prev = None
    for ch in text:
        if ch not in GLYPHS:
            raise ValueError("no glyph for %r" % ch)
        width = GLYPHS[ch][0]
        left, right = side_bearings(ch)
        if prev is not None:
            x += KERNING.get((prev, ch), 0.0) + tracking
        x += left
        placed.append((ch, x))
        x += width + right
        prev = ch
    return placed, x


def text_width(text, size, pen, tracking=0.0):
    """Width in pixels of a line whose capitals are `size` pixels high."""
    placed, advance = text_layout(text, tracking)
    scale = size / 10.0
    # strip the outer side bearings so the ink is what gets measured
    first_left = side_bearings(text[0])[0]
    last_right = side_bearings(text[-1])[1]
    return (advance - first_left - last_right) * scale + pen


def seg_distance(px, py, ax, ay, bx, by):
    dx = bx - ax
    dy = by - ay
    ll = dx * dx + dy * dy
    if ll <= 1e-12:
        t = 0.0
    else:
        t = ((px - ax) * dx + (py - ay) * dy) / ll
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    ex = px - (ax + dx * t)
    ey = py - (ay + dy * t)
    return math.sqrt(ex * ex + ey * ey)


def stroke_segment(mask, w, h, ax, ay, bx, by, radius):
    """Adds an anti-aliased round-capped pen stroke to a coverage mask."""
    x0 = max(0, int(math.floor(min(ax, bx) - radius - 1)))
    x1 = min(w - 1, int(math.ceil(max(ax, bx) + radius + 1)))
    y0 = max(0, int(math.floor(min(ay, by) - radius - 1)))
    y1 = min(h - 1, int(math.ceil(max(ay, by) + radius + 1)))
    for y in range(y0, y1 + 1):
        py = y + 0.5
        row = y * w
        for x in range(x0, x1 + 1):
            cov = radius + 0.5 - seg_distance(x + 0.5, py, ax, ay, bx, by)
            if cov > 0.0:
                if cov > 1.0:
                    cov = 1.0
                if cov > mask[row + x]:
                    mask[row + x] = cov


def draw_text(mask, w, h, text, left, baseline, size, pen, tracking=0.0,
              slant=0.0):
    """Strokes `text` into `mask`; `left` is where the first ink starts.

    size is the capital height in pixels, pen the stroke width in pixels.
    """
    scale = size / 10.0
    placed, _ = text_layout(text, tracking)
    origin = left + pen / 2.0 - side_bearings(text[0])[0] * scale
    for ch, gx in placed:
        draw_paths(mask, w, h, GLYPHS[ch][1], origin + gx * scale, baseline,
                   scale, pen, slant)


def draw_paths(mask, w, h, paths, x0, baseline, scale, pen, slant=0.0):
    """Strokes parsed paths (units, y up) with (x0, baseline) as the origin."""
    radius = pen / 2.0
    for kind, pts in paths:
        pix = [(x0 + (x + y * slant) * scale, baseline - y * scale)
               for x, y in pts]
        if kind == "dot":
            (x, y), = pix
            stroke_segment(mask, w, h, x, y, x, y, radius * 1.12)
        else:
            for (ax, ay), (bx, by) in zip(pix, pix[1:]):
                stroke_segment(mask, w, h, ax, ay, bx, by, radius)


def box_blur(mask, w, h, radius, passes=3):
    """Approximates a Gaussian blur of a mask with repeated box blurs."""
    src = list(mask)
    n = 2 * radius + 1
    for _ in range(passes):
        tmp = [0.0] * (w * h)
        for y in range(h):
            row = y * w
            acc = 0.0
            for x in range(-radius, radius + 1):
                if 0 <= x < w:
                    acc += src[row + x]
            for x in range(w):
                tmp[row + x] = acc / n
                xo = x - radius
                xi = x + radius + 1
                if 0 <= xo < w:
                    acc -= src[row + xo]
                if 0 <= xi < w:
                    acc += src[row + xi]
        out = [0.0] * (w * h)
        for x in range(w):
            acc = 0.0
            for y in range(-radius, radius + 1):
                if 0 <= y < h:
                    acc += tmp[y * w + x]
            for y in range(h):
                out[y * w + x] = acc / n
                yo = y - radius
                yi = y + radius + 1
                if 0 <= yo < h:
                    acc -= tmp[yo * w + x]
                if 0 <= yi < h:
                    acc += tmp[yi * w + x]
        src = out
    return src


# ---------------------------------------------------------------------------
# Background picture
# ---------------------------------------------------------------------------

class Lcg:
    """A tiny fixed-seed generator, so the decoration never changes."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


def paint_background_base(c):
    w, h = c.w, c.h
    top = hexrgb("0f2140")       # deep blue
    bottom = hexrgb("0b0e14")    # charcoal
    glow = hexrgb("1d4a7a")
    gx, gy = 0.36 * w, 0.40 * h
    for y in range(h):
        for x in range(w):
            t = clamp(0.72 * y / h + 0.28 * x / w)
            t = t * t * (3.0 - 2.0 * t)
            col = mix(top, bottom, t)
            # soft light behind the title
            dx = (x - gx) / (0.62 * w)
            dy = (y - gy) / (0.55 * h)
            g = math.exp(-(dx * dx + dy * dy) * 2.2) * 0.42
            col = mix(col, glow, g)
            i = y * w + x
            c.r[i], c.g[i], c.b[i] = col


def paint_lens(c, cx, cy):
    """Concentric rings on the right, like looking into a camera lens."""
    w, h = c.w, c.h
    ice = hexrgb("9fc8ff")
    teal = hexrgb("38c8b4")
    green = hexrgb("4fd27a")
    glass = hexrgb("050a12")
    for y in range(h):
        for x in range(w):
            dx = x + 0.5 - cx
            dy = y + 0.5 - cy
            d = math.sqrt(dx * dx + dy * dy)
            if d > 232.0:
                continue
            i = y * w + x
            ang = math.atan2(dy, dx)
            # faint outer hairlines
            c.blend(i, ice, 0.10 * clamp(0.6 + 0.5 - abs(d - 226.0)))
            c.blend(i, ice, 0.07 * clamp(0.6 + 0.5 - abs(d - 206.0)))
            # wide, barely visible barrel of the lens
            c.blend(i, ice, 0.045 * smoothstep(188.0, 184.0, d) * smoothstep(148.0, 152.0, d))
            c.blend(i, ice, 0.16 * clamp(0.7 + 0.5 - abs(d - 187.0)))
            # the coloured ring, brighter towards the upper left
            lit = 0.55 + 0.45 * math.cos(ang - math.radians(-135.0))
            ring = math.exp(-((d - 136.0) / 5.5) ** 2)
            c.blend(i, mix(teal, green, 0.5 + 0.5 * math.sin(ang)), 0.30 * ring * lit)
            c.blend(i, teal, 0.35 * clamp(0.6 + 0.5 - abs(d - 136.0)) * lit)
            # dark glass inside
            c.blend(i, glass, 0.42 * smoothstep(124.0, 112.0, d))
            c.blend(i, ice, 0.10 * clamp(0.6 + 0.5 - abs(d - 118.0)))
            c.blend(i, ice, 0.06 * clamp(0.6 + 0.5 - abs(d - 86.0)))
            c.blend(i, glass, 0.30 * smoothstep(60.0, 44.0, d))
            c.blend(i, teal, 0.08 * math.exp(-((d - 52.0) / 4.0) ** 2))
            # a curved reflection in the glass
            a = math.degrees(ang)
            arc = smoothstep(-175.0, -150.0, a) * smoothstep(-95.0, -120.0, a)
            c.blend(i, (255, 255, 255), 0.10 * arc * math.exp(-((d - 96.0) / 6.0) ** 2))
            small = math.exp(-(((dx + 34.0) ** 2 + (dy + 40.0) ** 2) / 90.0))
            c.blend(i, (255, 255, 255), 0.10 * small)


def paint_bokeh(c):
    """A few soft out-of-focus discs for depth."""
    w, h = c.w, c.h
    rnd = Lcg(20260101)
    colours = [hexrgb("7fb2ff"), hexrgb("5fd6c0"), hexrgb("a8c4e8")]
    for k in range(16):
        x = 20.0 + rnd.next() * (w - 40.0)
        y = 16.0 + rnd.next() * (h * 0.75)
        r = 5.0 + rnd.next() * 22.0
        alpha = 0.025 + rnd.next() * 0.05
        col = colours[k % len(colours)]
        x0, x1 = max(0, int(x - r - 2)), min(w - 1, int(x + r + 2))
        y0, y1 = max(0, int(y - r - 2)), min(h - 1, int(y + r + 2))
        for py in range(y0, y1 + 1):
            for px in range(x0, x1 + 1):
                d = math.hypot(px + 0.5 - x, py + 0.5 - y)
                a = smoothstep(r + 2.5, r - 3.5, d)
                rim = math.exp(-((d - r + 1.2) / 1.2) ** 2)
                c.blend(py * w + px, col, alpha * (0.8 * a + 0.25 * rim))


def paint_vignette(c):
    w, h = c.w, c.h
    for y in range(h):
        for x in range(w):
            dx = (x + 0.5) / w * 2.0 - 1.0
            dy = (y + 0.5) / h * 2.0 - 1.0
            v = clamp((dx * dx * 0.55 + dy * dy * 0.75) - 0.35) * 0.55
            c.blend(y * w + x, (4, 6, 10), v)


def paint_accent_line(c, x0, x1, y, rgb):
    """A thin line that fades out at both ends."""
    w = c.w
    for x in range(int(x0), int(x1) + 1):
        t = (x + 0.5 - x0) / (x1 - x0)
        a = smoothstep(0.0, 0.3, t) * smoothstep(1.0, 0.7, t)
        c.blend(y * w + x, rgb, 0.85 * a)
        c.blend((y - 1) * w + x, rgb, 0.18 * a)
        c.blend((y + 1) * w + x, rgb, 0.18 * a)


def paint_text(c, text, left, baseline, size, pen, rgb, tracking=0.0,
               shadow=0.6, shadow_blur=2, shadow_offset=(0, 2)):
    w, h = c.w, c.h
    mask = [0.0] * (w * h)
    draw_text(mask, w, h, text, left, baseline, size, pen, tracking)
    if shadow > 0.0:
        soft = box_blur(mask, w, h, shadow_blur)
        c.paint_mask(soft, (0, 2, 6), shadow, shadow_offset[0], shadow_offset[1])
    c.paint_mask(mask, rgb)


def make_background():
    w, h = BACKGROUND_SIZE
    c = Canvas(w, h)
    paint_background_base(c)
    paint_bokeh(c)
    paint_lens(c, 452.0, 150.0)
    paint_vignette(c)

    # Title: the brand a shade greener, the product name in white, set as
    # one line so both word spaces are the same.
    title = "Vexmor Plurivo Tolva"
    size, pen, tracking = 33.0, 4.1, 0.15
    width = text_width(title, size, pen, tracking)
    left = (w - width) / 2.0
    baseline = 152.0
    placed, _ = text_layout(title, tracking)
    scale = size / 10.0
    origin = left + pen / 2.0 - side_bearings(title[0])[0] * scale
    space_x = dict((i, gx) for i, (_, gx) in enumerate(placed))[title.index(" ")]
    split = int(round(origin + (space_x + GLYPHS[" "][0] / 2.0) * scale))
    paint_text(c, title, left, baseline, size, pen,
               lambda x: hexrgb("9ce8c4") if x < split else hexrgb("f4f7fb"),
               tracking, shadow=0.75, shadow_blur=3, shadow_offset=(0, 3))
    paint_accent_line(c, left, left + width, int(baseline + 22), hexrgb("43c46a"))

    paint_install_sign(c, 26.0, 326.0)
    return c


# ---------------------------------------------------------------------------
# Install sign: camera, dots, computer with an arrow into it. It says what is
# happening in no particular language.
# ---------------------------------------------------------------------------

def rounded_rect_path(x0, y0, x1, y1, r):
    """A closed rounded rectangle in the stroke language, corners drawn as arcs."""
    return ("P %g,%g %g,%g | E %g,%g,%g,%g,-90,0 | P %g,%g %g,%g | "
            "E %g,%g,%g,%g,0,90 | P %g,%g %g,%g | E %g,%g,%g,%g,90,180 | "
            "P %g,%g %g,%g | E %g,%g,%g,%g,180,270") % (
        x0 + r, y0, x1 - r, y0, x1 - r, y0 + r, r, r,
        x1, y0 + r, x1, y1 - r, x1 - r, y1 - r, r, r,
        x1 - r, y1, x0 + r, y1, x0 + r, y1 - r, r, r,
        x0, y1 - r, x0, y0 + r, x0 + r, y0 + r, r, r)


CAMERA_SIGN = parse_glyph(rounded_rect_path(0, 0, 14, 8.6, 1.6) +
                          " | P 4.6,8.6 5.4,10.2 8.6,10.2 9.4,8.6"
                          " | E 7,4.3,2.6,2.6,0,360 | D 11.7,6.8")
COMPUTER_SIGN = parse_glyph(rounded_rect_path(0, 2.8, 16, 12.4, 1.2) +
                            " | P 8,2.8 8,0.6 | P 5,0 11,0")
ARROW_SIGN = parse_glyph("P 8,10.4 8,5.0 | P 5.7,7.3 8,5.0 10.3,7.3")
DOT_SIGN = parse_glyph("D 0,5")


def paint_install_sign(c, left, baseline):
    w, h = c.w, c.h
    scale, pen = 1.75, 1.6
    grey = hexrgb("c9d4e2")
    green = hexrgb("5fd680")
    # The dots brighten towards the computer: the software goes that way.
    parts = ((CAMERA_SIGN, 0.0, grey, 0.9, pen),
             (DOT_SIGN, 18.2, green, 0.5, 2.4),
             (DOT_SIGN, 21.0, green, 0.75, 2.4),
             (DOT_SIGN, 23.8, green, 1.0, 2.4),
             (COMPUTER_SIGN, 28.0, grey, 0.9, pen),
             (ARROW_SIGN, 28.0, green, 1.0, pen))
    for paths, x, rgb, alpha, width in parts:
        mask = [0.0] * (w * h)
        draw_paths(mask, w, h, paths, left + x * scale, baseline, scale, width)
        c.paint_mask(box_blur(mask, w, h, 1), (0, 2, 6), 0.8 * alpha, 1, 1)
        c.paint_mask(mask, rgb, alpha)


# ---------------------------------------------------------------------------
# Progress block
# ---------------------------------------------------------------------------

def make_block():
    w, h = BLOCK_SIZE
    c = Canvas(w, h, STRIP_RGB)
    top = hexrgb("8fe39c")
    mid = hexrgb("3fb65a")
    low = hexrgb("23893c")
    fade = 15.0
    for y in range(h):
        t = (y + 0.5) / h
        if t < 0.5:
            col = mix(top, mid, t / 0.5)
        else:
            col = mix(mid, low, (t - 0.5) / 0.5)
        # glossy band across the upper half
        gloss = 0.28 * smoothstep(0.55, 0.1, t) * smoothstep(0.0, 0.12, t)
        col = mix(col, (255, 255, 255), gloss)
        # the top and bottom rows melt a little into the strip
        edge = 1.0
        if y == 0 or y == h - 1:
            edge = 0.55
        for x in range(w):
            d = min(x + 0.5, w - x - 0.5)
            a = smoothstep(0.0, fade, d) * edge
            c.blend(y * w + x, col, a)
    return c


# ---------------------------------------------------------------------------
# Icon
# ---------------------------------------------------------------------------

def rounded_box_sd(px, py, x0, y0, x1, y1, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx = (x0 + x1) / 2.0
    cy = (y0 + y1) / 2.0
    hx = (x1 - x0) / 2.0 - radius
    hy = (y1 - y0) / 2.0 - radius
    qx = abs(px - cx) - hx
    qy = abs(py - cy) - hy
    ox = max(qx, 0.0)
    oy = max(qy, 0.0)
    return math.sqrt(ox * ox + oy * oy) + min(max(qx, qy), 0.0) - radius


def icon_rgba(size):
    """Draws the icon at one size; returns rows of (r, g, b, a) floats, top first."""
    s = float(size)
    sub = 4                      # 4 x 4 samples per pixel
    margin = {48: 2.0, 32: 1.0, 16: 0.0}[size]
    corner = {48: 9.0, 32: 6.0, 16: 3.5}[size]
    cx = s / 2.0
    cy = s / 2.0 + (0.5 if size == 16 else s * 0.03)
    r_bezel = s * 0.40
    r_ring_out = s * 0.33
    r_ring_in = s * (0.20 if size > 16 else 0.17)
    r_pupil = s * 0.09
    body_top = hexrgb("3a4658")
    body_bottom = hexrgb("141a23")
    rim = hexrgb("6d7d93")
    bezel = hexrgb("0b0f15")
    ring_a = hexrgb("2fa8f0")
    ring_b = hexrgb("3fd06c")
    glass_c = hexrgb("1b3350")
    glass_e = hexrgb("08111c")
    led = hexrgb("5cff8a")
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(sub):
                for sx in range(sub):
                    px = x + (sx + 0.5) / sub
                    py = y + (sy + 0.5) / sub
                    sd = rounded_box_sd(px, py, margin, margin, s - margin,
                                        s - margin, corner)
                    if sd > 0.0:
                        continue
                    col = mix(body_top, body_bottom, (py - margin) / (s - 2 * margin))
                    if sd > -max(1.0, s / 32.0):
                        col = mix(col, rim, 0.55 if py < s / 2 else 0.25)
                    d = math.hypot(px - cx, py - cy)
                    if d < r_bezel:
                        col = bezel
                        if d > r_bezel - max(1.0, s / 40.0):
                            col = mix(bezel, rim, 0.6)
                    if d < r_ring_out:
                        t = clamp((py - (cy - r_ring_out)) / (2 * r_ring_out))
                        col = mix(ring_a, ring_b, t)
                        # light from the upper left
                        lit = (-(px - cx) - (py - cy)) / (1.414 * r_ring_out)
                        col = mix(col, (255, 255, 255), 0.22 * clamp(lit))
                    if d < r_ring_in:
                        col = mix(glass_c, glass_e, d / r_ring_in)
                    if d < r_pupil:
                        col = (3, 6, 10)
                    hx = cx - r_ring_in * 0.42
                    hy = cy - r_ring_in * 0.42
                    if math.hypot(px - hx, py - hy) < max(0.8, s * 0.05):
                        col = mix(col, (255, 255, 255), 0.85)
                    if size > 16:
                        lx, ly = s - margin - s * 0.16, margin + s * 0.14
                        if math.hypot(px - lx, py - ly) < s * 0.045:
                            col = led
                    acc[0] += col[0]
                    acc[1] += col[1]
                    acc[2] += col[2]
                    acc[3] += 1.0
            n = float(sub * sub)
            if acc[3] > 0.0:
                row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3],
                            acc[3] / n))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return rows


def median_cut(colours, count):
    """Reduces {rgb: weight} to at most `count` colours, deterministically."""
    boxes = [sorted(colours.items())]
    while len(boxes) < count:
        best = None
        for bi, box in enumerate(boxes):
            if len(box) < 2:
                continue
            ranges = [max(c[k] for c, _ in box) - min(c[k] for c, _ in box)
                      for k in range(3)]
            channel = max(range(3), key=lambda k: (ranges[k], -k))
            weight = sum(wt for _, wt in box)
            score = ranges[channel] * math.sqrt(weight)
            if best is None or score > best[0]:
                best = (score, bi, channel)
        if best is None or best[0] <= 0:
            break
        _, bi, channel = best
        box = sorted(boxes[bi], key=lambda cw: (cw[0][channel], cw[0]))
        total = sum(wt for _, wt in box)
        acc = 0
        cut = 1
        for k, (_, wt) in enumerate(box):
            acc += wt
            if acc * 2 >= total:
                cut = min(max(k + 1, 1), len(box) - 1)
                break
        boxes[bi:bi + 1] = [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(wt for _, wt in box)
        palette.append(tuple(int(sum(c[k] * wt for c, wt in box) / total + 0.5)
                             for k in range(3)))
    return sorted(set(palette))


def nearest(palette, rgb):
    best = None
    for i, p in enumerate(palette):
        dr = (p[0] - rgb[0]) * 0.30
        dg = (p[1] - rgb[1]) * 0.59
        db = (p[2] - rgb[2]) * 0.11
        d = dr * dr + dg * dg + db * db
        if best is None or d < best[0]:
            best = (d, i)
    return best[1]


def pack_bits(values, bpp, width):
    """Packs one row of small integers MSB first, padded to 4 bytes."""
    out = bytearray()
    acc = 0
    nbits = 0
    for v in values:
        acc = (acc << bpp) | v
        nbits += bpp
        if nbits == 8:
            out.append(acc)
            acc = 0
            nbits = 0
    if nbits:
        out.append(acc << (8 - nbits))
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def icon_image(size, bpp, rgba):
    """Builds one DIB icon image: header, palette, XOR bitmap and AND mask."""
    opaque = [[a >= 0.5 for (_, _, _, a) in row] for row in rgba]
    mask_rows = [pack_bits([0 if o else 1 for o in row], 1, size)
                 for row in opaque]
    palette = []
    xor_rows = []
    if bpp in (4, 8):
        colours = {}
        for row, orow in zip(rgba, opaque):
            for (r, g, b, _), o in zip(row, orow):
                if o:
                    key = (to_byte(r), to_byte(g), to_byte(b))
                    colours[key] = colours.get(key, 0) + 1
        slots = (1 << bpp) - 1           # entry 0 stays black for the mask
        pal = median_cut(colours, slots) if len(colours) > slots else sorted(colours)
        palette = [(0, 0, 0)] + [p for p in pal]
        palette += [(0, 0, 0)] * ((1 << bpp) - len(palette))
        cache = {}
        for row, orow in zip(rgba, opaque):
            idx = []
            for (r, g, b, _), o in zip(row, orow):
                if not o:
                    idx.append(0)
                    continue
                key = (to_byte(r), to_byte(g), to_byte(b))
                if key not in cache:
                    cache[key] = 1 + nearest(palette[1:1 + len(pal)], key)
                idx.append(cache[key])
            xor_rows.append(pack_bits(idx, bpp, size))
    elif bpp == 24:
        for row, orow in zip(rgba, opaque):
            out = bytearray()
            for (r, g, b, _), o in zip(row, orow):
                out += bytes((to_byte(b), to_byte(g), to_byte(r))) if o else b"\0\0\0"
            while len(out) % 4:
                out.append(0)
            xor_rows.append(bytes(out))
    else:
        for row in rgba:
            out = bytearray()
            for (r, g, b, a) in row:
                ab = to_byte(a * 255.0)
                if ab == 0:
                    out += b"\0\0\0\0"
                else:
                    out += bytes((to_byte(b), to_byte(g), to_byte(r), ab))
            xor_rows.append(bytes(out))
    xor = b"".join(reversed(xor_rows))       # DIBs are stored bottom-up
    and_mask = b"".join(reversed(mask_rows))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    return header + pal + xor + and_mask


def write_icon(path):
    drawings = {size: icon_rgba(size) for size in ICON_SIZES}
    entries = []
    for bpp in ICON_DEPTHS:
        for size in ICON_SIZES:
            entries.append((size, bpp, icon_image(size, bpp, drawings[size])))
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    blobs = []
    for size, bpp, data in entries:
        colour_count = 16 if bpp == 4 else 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256,
                                 colour_count, 0, 1, bpp, len(data), offset)
        blobs.append(data)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(directory + b"".join(blobs))


def main():
    write_bmp24(os.path.join(HERE, "background.bmp"), make_background(), dither=True)
    write_bmp24(os.path.join(HERE, "block.bmp"), make_block())
    write_icon(os.path.join(HERE, "start.ico"))


if __name__ == "__main__":
    main()
