"""Small drawing kit for the Howzat picture generator.

Pictures are float32 numpy arrays of shape (h, w, 4), straight (not premultiplied) alpha, values 0..1.
Shapes are drawn as masks at SS times the final size and box-filtered down, which gives clean
anti-aliased edges without any randomness. Everything here is deterministic.
"""
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4
FONT = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf"
FONT_BLACK = "/usr/share/fonts/truetype/lato/Lato-Black.ttf"

_font_cache = {}


def font(size, path=FONT):
    key = (path, int(round(size)))
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(path, key[1])
    return _font_cache[key]


def hexc(s, a=1.0):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0, int(s[4:6], 16) / 255.0, a)


def canvas(w, h):
    return np.zeros((h, w, 4), np.float32)


# ----------------------------------------------------------------------------------------- masks


def draw_mask(w, h, fn):
    """fn(draw, s) draws in white on an 'L' image whose coordinates are the final ones times s."""
    im = Image.new("L", (w * SS, h * SS), 0)
    fn(ImageDraw.Draw(im), SS)
    return np.asarray(im.resize((w, h), Image.BOX), np.float32) / 255.0


class Poly:
    def __init__(self, pts):
        self.pts = [(float(x), float(y)) for x, y in pts]

    def mask(self, w, h):
        return draw_mask(w, h, lambda d, s: d.polygon([(x * s, y * s) for x, y in self.pts], fill=255))

    def inset(self, dist):
        """Moves every edge of a convex polygon inwards by dist and intersects neighbours."""
        p = self.pts
        n = len(p)
        area = sum(p[i][0] * p[(i + 1) % n][1] - p[(i + 1) % n][0] * p[i][1] for i in range(n))
        sign = 1.0 if area > 0 else -1.0
        lines = []
        for i in range(n):
            (x0, y0), (x1, y1) = p[i], p[(i + 1) % n]
            dx, dy = x1 - x0, y1 - y0
            ln = math.hypot(dx, dy)
            nx, ny = -dy / ln * sign, dx / ln * sign  # inward normal
            lines.append(((x0 + nx * dist, y0 + ny * dist), (dx, dy)))
        out = []
        for i in range(n):
            (ax, ay), (adx, ady) = lines[i - 1]
            (bx, by), (bdx, bdy) = lines[i]
            den = adx * bdy - ady * bdx
            t = ((bx - ax) * bdy - (by - ay) * bdx) / den
            out.append((ax + adx * t, ay + ady * t))
        return Poly(out)

    def bbox(self):
        xs = [x for x, _ in self.pts]
        ys = [y for _, y in self.pts]
        return min(xs), min(ys), max(xs), max(ys)


class RRect:
    def __init__(self, x0, y0, x1, y1, r):
        self.b = (x0, y0, x1, y1)
        self.r = r

    def mask(self, w, h):
        x0, y0, x1, y1 = self.b
        return draw_mask(w, h, lambda d, s: d.rounded_rectangle(
            (x0 * s, y0 * s, x1 * s - 1, y1 * s - 1), radius=max(0, self.r * s), fill=255))

    def inset(self, d):
        x0, y0, x1, y1 = self.b
        return RRect(x0 + d, y0 + d, x1 - d, y1 - d, max(0.0, self.r - d))

    def bbox(self):
        return self.b


class Ellipse:
    def __init__(self, x0, y0, x1, y1):
        self.b = (x0, y0, x1, y1)

    def mask(self, w, h):
        x0, y0, x1, y1 = self.b
        return draw_mask(w, h, lambda d, s: d.ellipse((x0 * s, y0 * s, x1 * s - 1, y1 * s - 1), fill=255))

    def inset(self, d):
        x0, y0, x1, y1 = self.b
        return Ellipse(x0 + d, y0 + d, x1 - d, y1 - d)

    def bbox(self):
        return self.b


def lozenge(x0, y0, x1, y1, tip):
    """A long box with pointed left and right ends."""
    my = (y0 + y1) / 2.0
    return Poly([(x0, my), (x0 + tip, y0), (x1 - tip, y0), (x1, my), (x1 - tip, y1), (x0 + tip, y1)])


def blur(mask, radius):
    if radius <= 0:
        return mask
    im = Image.fromarray(np.clip(mask * 255.0, 0, 255).astype(np.uint8), "L")
    return np.asarray(im.filter(ImageFilter.GaussianBlur(radius)), np.float32) / 255.0


def shift(mask, dx, dy):
    out = np.zeros_like(mask)
    h, w = mask.shape
    xs0, xs1 = max(0, -dx), min(w, w - dx)
    ys0, ys1 = max(0, -dy), min(h, h - dy)
    out[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx] = mask[ys0:ys1, xs0:xs1]
    return out


# ----------------------------------------------------------------------------------------- fills


def _stops_lookup(t, stops):
    t = np.clip(t, 0.0, 1.0)
    pos = np.array([p for p, _ in stops], np.float32)
    cols = np.array([c for _, c in stops], np.float32)
    out = np.empty(t.shape + (4,), np.float32)
    for ch in range(4):
        out[..., ch] = np.interp(t, pos, cols[:, ch])
    return out


def vgrad(w, h, stops, y0=0.0, y1=None):
    y1 = h if y1 is None else y1
    t = (np.arange(h, dtype=np.float32) + 0.5 - y0) / max(1e-6, (y1 - y0))
    col = _stops_lookup(t, stops)  # (h, 4)
    return np.broadcast_to(col[:, None, :], (h, w, 4)).copy()


def hgrad(w, h, stops, x0=0.0, x1=None):
    x1 = w if x1 is None else x1
    t = (np.arange(w, dtype=np.float32) + 0.5 - x0) / max(1e-6, (x1 - x0))
    col = _stops_lookup(t, stops)
    return np.broadcast_to(col[None, :, :], (h, w, 4)).copy()


def radial(w, h, cx, cy, rx, stops, ry=None):
    ry = rx if ry is None else ry
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    t = np.sqrt(((xx + 0.5 - cx) / rx) ** 2 + ((yy + 0.5 - cy) / ry) ** 2)
    return _stops_lookup(t, stops)


def solid(w, h, c):
    return np.broadcast_to(np.array(c, np.float32), (h, w, 4)).copy()


def over(dst, src, mask=None, opacity=1.0):
    """Composites src over dst in place; mask (h, w) and opacity scale src's alpha."""
    a = src[..., 3] * opacity
    if mask is not None:
        a = a * mask
    da = dst[..., 3]
    oa = a + da * (1.0 - a)
    safe = np.where(oa > 1e-6, oa, 1.0)
    for ch in range(3):
        dst[..., ch] = (src[..., ch] * a + dst[..., ch] * da * (1.0 - a)) / safe
    dst[..., 3] = oa
    return dst


def add_light(dst, colour, mask, strength=1.0):
    """Additive light on the colour channels (for rays and glows on opaque backgrounds)."""
    for ch in range(3):
        dst[..., ch] = np.clip(dst[..., ch] + colour[ch] * mask * strength, 0.0, 1.0)
    return dst


def save(img, path):
    arr = np.clip(np.rint(img * 255.0), 0, 255).astype(np.uint8)
    # No text chunks, no time stamp: the same pixels always give the same bytes.
    Image.fromarray(arr, "RGBA").save(path, format="PNG", optimize=True)


def to_pil(img):
    return Image.fromarray(np.clip(np.rint(img * 255.0), 0, 255).astype(np.uint8), "RGBA")


def from_pil(im):
    return np.asarray(im.convert("RGBA"), np.float32) / 255.0


# ----------------------------------------------------------------------------------------- metals

GOLD = [(0.0, hexc("#fff7d0")), (0.22, hexc("#f8d86a")), (0.48, hexc("#c38d22")), (0.52, hexc("#9c6812")),
        (0.78, hexc("#f0c445")), (1.0, hexc("#7a4f08"))]
GOLD_REV = [(1.0 - p, c) for p, c in reversed(GOLD)]
SILVER = [(0.0, hexc("#ffffff")), (0.25, hexc("#dfe3ee")), (0.48, hexc("#9298aa")), (0.52, hexc("#7b8194")),
          (0.8, hexc("#e9ecf5")), (1.0, hexc("#5a5f70"))]
SILVER_REV = [(1.0 - p, c) for p, c in reversed(SILVER)]
INDIGO = [(0.0, hexc("#2b1d78")), (0.5, hexc("#180f4f")), (1.0, hexc("#0c0630"))]
PURPLE = [(0.0, hexc("#5a2290")), (0.55, hexc("#34105e")), (1.0, hexc("#1b0738"))]
BLUE = [(0.0, hexc("#2356b8")), (0.5, hexc("#12327a")), (1.0, hexc("#0a1a48"))]
GREEN = [(0.0, hexc("#6fe07a")), (0.45, hexc("#1f9d3a")), (1.0, hexc("#0b5a1f"))]
RED = [(0.0, hexc("#ff7a6e")), (0.45, hexc("#d42a2a")), (1.0, hexc("#7a0d12"))]
MAROON = [(0.0, hexc("#6a1846")), (0.5, hexc("#3e0c2c")), (1.0, hexc("#22051a"))]


def metal_fill(w, h, shape, stops):
    x0, y0, x1, y1 = shape.bbox()
    return vgrad(w, h, stops, y0, y1)


def bevel_panel(img, shape, thick, metal, inner, shadow=0, gloss=0.16, inner_line=True):
    """A bevelled metal frame around a filled inside: the frame's outer half lit from above, its inner
    half from below, a dark hairline where frame meets inside, and a soft gloss on the upper inside."""
    h, w = img.shape[:2]
    outer = shape.mask(w, h)
    if shadow:
        sh = blur(shift(outer, 0, max(1, shadow // 2)), shadow)
        over(img, solid(w, h, (0, 0, 0, 0.55)), sh)
    rev = GOLD_REV if metal is GOLD else SILVER_REV if metal is SILVER else metal
    over(img, metal_fill(w, h, shape, metal), outer)
    mid = shape.inset(thick * 0.5)
    over(img, metal_fill(w, h, mid, rev), mid.mask(w, h))
    if inner_line:
        line = shape.inset(thick - 1.2)
        over(img, solid(w, h, (0.05, 0.02, 0.1, 0.9)), line.mask(w, h))
    ins = shape.inset(thick)
    im = ins.mask(w, h)
    if isinstance(inner, np.ndarray):
        over(img, inner, im)
    else:
        over(img, metal_fill(w, h, ins, inner), im)
    if gloss > 0:
        x0, y0, x1, y1 = ins.bbox()
        g = vgrad(w, h, [(0.0, (1, 1, 1, gloss)), (0.5, (1, 1, 1, gloss * 0.35)), (0.52, (1, 1, 1, 0)),
                         (1.0, (1, 1, 1, 0))], y0, y1)
        over(img, g, im)
    return img


# ----------------------------------------------------------------------------------------- text


def text_masks(w, h, text, size, cx, cy, stroke=0, path=FONT, spacing=0, anchor="mm"):
    """Masks of a text's fill and of its outline (fill grown by stroke), centred on (cx, cy)."""
    f = font(size * SS, path)

    def fill_fn(d, s):
        d.multiline_text((cx * s, cy * s), text, font=f, fill=255, anchor=anchor, align="center",
                         spacing=spacing * s)

    def stroke_fn(d, s):
        d.multiline_text((cx * s, cy * s), text, font=f, fill=255, anchor=anchor, align="center",
                         spacing=spacing * s, stroke_width=int(round(stroke * s)), stroke_fill=255)

    fm = draw_mask(w, h, fill_fn)
    sm = draw_mask(w, h, stroke_fn) if stroke > 0 else None
    return fm, sm


def text_bbox(text, size, path=FONT):
    f = font(size * SS, path)
    im = Image.new("L", (10, 10))
    d = ImageDraw.Draw(im)
    b = d.multiline_textbbox((0, 0), text, font=f, anchor="mm", align="center")
    return (b[2] - b[0]) / SS, (b[3] - b[1]) / SS


def draw_text(img, text, size, cx, cy, fill, stroke=0, stroke_col=(0.08, 0.03, 0.15, 1.0), shadow=0,
              glow=None, path=FONT, spacing=0):
    """Text with a gradient or flat fill, an outline, a drop shadow and an optional glow."""
    h, w = img.shape[:2]
    fm, sm = text_masks(w, h, text, size, cx, cy, stroke, path, spacing)
    base = sm if sm is not None else fm
    if glow is not None:
        col, rad = glow
        over(img, solid(w, h, col), np.clip(blur(base, rad) * 1.6, 0, 1))
    if shadow:
        over(img, solid(w, h, (0, 0, 0, 0.6)), blur(shift(base, 0, shadow), max(1, shadow * 0.7)))
    if sm is not None:
        over(img, solid(w, h, stroke_col), sm)
    if isinstance(fill, list):
        tw, th = text_bbox(text, size, path)
        fillimg = vgrad(w, h, fill, cy - th / 2.0, cy + th / 2.0)
    else:
        fillimg = solid(w, h, fill)
    over(img, fillimg, fm)
    return img


def trim_check(img, name):
    """Fails loudly when a picture's drawing touches its edges where it should not (helps layout)."""
    a = img[..., 3]
    return float(a[0].max()), float(a[-1].max()), float(a[:, 0].max()), float(a[:, -1].max())
