#!/usr/bin/python3
"""Draws every picture of Howzat into the asset folder.

usage: make_pictures.py OUTDIR

Each picture is a function registered with @picture(name). Sizes are chosen for the layouts the game
uses (centres, child offsets and label boxes); they are listed by tools/make_assets.sh in the manifest.
Coordinates inside these functions are picture coordinates: origin top-left, y down.
The look: a night-time TV quiz studio with a cricket soul; deep indigo and purple, spotlight rays,
gold and silver bevelled frames.
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw

import gfx
from gfx import (BLUE, GOLD, GREEN, INDIGO, MAROON, PURPLE, RED, SILVER, Ellipse, Poly, RRect, blur, canvas,
                 draw_mask, draw_text, hexc, lozenge, over, radial, solid, text_bbox, vgrad)

PICTURES = []


def picture(name):
    def reg(fn):
        PICTURES.append((name, fn))
        return fn
    return reg


WHITE = (1.0, 1.0, 1.0, 1.0)
INK = (0.07, 0.02, 0.16, 1.0)
TEXT_GOLD = [(0.0, hexc("#fffbe0")), (0.45, hexc("#ffd95a")), (0.55, hexc("#e9a91c")), (1.0, hexc("#b8700c"))]
TEXT_SILVER = [(0.0, hexc("#ffffff")), (0.5, hexc("#e6e9f4")), (0.56, hexc("#b8bdd0")), (1.0, hexc("#eef0f8"))]
TEXT_RED = [(0.0, hexc("#ffd0b8")), (0.45, hexc("#ff6a4a")), (0.55, hexc("#e0281e")), (1.0, hexc("#9a0c10"))]
TEXT_GREEN = [(0.0, hexc("#f4ffd8")), (0.45, hexc("#b8ff6a")), (0.55, hexc("#5cd43a")), (1.0, hexc("#2a8a1a"))]


def rot(points, cx, cy, deg):
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in points]


def ring_mask(w, h, cx, cy, r_out, r_in):
    return np.clip(Ellipse(cx - r_out, cy - r_out, cx + r_out, cy + r_out).mask(w, h)
                   - Ellipse(cx - r_in, cy - r_in, cx + r_in, cy + r_in).mask(w, h), 0, 1)


def sparkles(img, rng, n, region, rmax, alpha, colour=(1, 1, 1)):
    """Small four-pointed twinkles and dots, placed by a seeded generator."""
    h, w = img.shape[:2]
    x0, y0, x1, y1 = region

    def fn(d, s):
        for _ in range(n):
            x = rng.uniform(x0, x1)
            y = rng.uniform(y0, y1)
            r = rng.uniform(0.6, rmax)
            d.ellipse(((x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s), fill=int(255 * rng.uniform(0.35, 1)))
            if r > rmax * 0.7:
                L = r * 4
                t = r * 0.35
                d.polygon([((x - L) * s, y * s), (x * s, (y - t) * s), ((x + L) * s, y * s), (x * s, (y + t) * s)],
                          fill=200)
                d.polygon([(x * s, (y - L) * s), ((x + t) * s, y * s), (x * s, (y + L) * s), ((x - t) * s, y * s)],
                          fill=200)

    m = draw_mask(w, h, fn)
    gfx.add_light(img, colour, m, alpha)


def rays(w, h, sx, sy, angles, width_deg, reach, colour, strength):
    """Soft spotlight beams from (sx, sy); angles in degrees from straight down, positive to the right."""
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    dx, dy = xx - sx, yy - sy
    ang = np.degrees(np.arctan2(dx, dy))
    dist = np.sqrt(dx * dx + dy * dy)
    fall = np.clip(1.0 - dist / reach, 0, 1) ** 1.4
    m = np.zeros((h, w), np.float32)
    for a in angles:
        m += np.exp(-((ang - a) / width_deg) ** 2)
    return np.clip(m, 0, 1.5) * fall * strength, colour


# ================================================================================ backgrounds


def studio_base(w, h):
    img = vgrad(w, h, [(0.0, hexc("#12073a")), (0.45, hexc("#27105e")), (0.8, hexc("#1c0b4a")),
                       (1.0, hexc("#0b0424"))])
    over(img, radial(w, h, w / 2, h * 0.5, w * 0.62, [(0.0, hexc("#5a2aa0", 0.55)), (1.0, hexc("#5a2aa0", 0.0))],
                     ry=h * 0.55))
    return img


@picture("QZM_Bg.png")
def play_background():
    w, h = 1024, 768
    img = studio_base(w, h)
    # Three banks of spotlights: the centre one over the question, two crossing from the corners.
    for sx, angs, col in ((512, (-38, -19, 0, 19, 38), (0.55, 0.5, 1.0)),
                          (-40, (-10, 8, 24, 40), (0.75, 0.45, 1.0)),
                          (1064, (10, -8, -24, -40), (0.45, 0.6, 1.0))):
        m, c = rays(w, h, sx, -80, angs, 3.6, 1150, col, 0.16)
        gfx.add_light(img, c, m)
    # Stage floor: a glowing disc with rings, low on the screen behind the prize panel.
    floor = radial(w, h, w / 2, 770, 620, [(0.0, hexc("#8a3ad0", 0.75)), (0.6, hexc("#4a1a8a", 0.35)),
                                         (1.0, hexc("#2a0f5a", 0.0))], ry=190)
    over(img, floor)
    for i, (rx, ry) in enumerate(((560, 150), (440, 112), (320, 80))):
        ring = np.clip(Ellipse(512 - rx, 775 - ry, 512 + rx, 775 + ry).mask(w, h)
                       - Ellipse(512 - rx + 3, 775 - ry + 2, 512 + rx - 3, 775 + ry - 2).mask(w, h), 0, 1)
        gfx.add_light(img, (1.0, 0.8, 0.4), ring, 0.22 - i * 0.04)
    # A faint cricket ball seam arcing over the top, the studio's emblem.
    seam = np.clip(Ellipse(-180, -900, 1204, 260).mask(w, h) - Ellipse(-174, -894, 1198, 254).mask(w, h), 0, 1)
    gfx.add_light(img, (1.0, 0.75, 0.45), seam, 0.25)

    def stitches(d, s):
        for k in range(-26, 27):
            t = k / 27.0 * 0.98
            a = math.pi / 2 - t * math.pi / 2 * 0.98
            cx, cy = 512 + 692 * math.cos(a), -320 + 580 * math.sin(a)
            nx, ny = math.cos(a), math.sin(a)
            tx, ty = -ny, nx
            for sg in (-1, 1):
                x0, y0 = cx + nx * 4 * sg, cy + ny * 4 * sg
                d.line(((x0 - tx * 4) * s, (y0 - ty * 4) * s, (x0 + nx * 8 * sg) * s, (y0 + ny * 8 * sg) * s),
                       fill=255, width=int(2 * s))
    gfx.add_light(img, (1.0, 0.75, 0.45), draw_mask(w, h, stitches), 0.16)
    sparkles(img, np.random.default_rng(31), 90, (0, 0, w, h * 0.7), 2.2, 0.5)
    # Vignette.
    over(img, radial(w, h, w / 2, h / 2, w * 0.75, [(0.0, (0, 0, 0, 0)), (0.7, (0, 0, 0, 0.0)), (1.0, (0, 0, 0, 0.55))],
                     ry=h * 0.75))
    img[..., 3] = 1.0
    return img


def floodlight(img, x, top, pole_bottom, glow_to):
    h, w = img.shape[:2]
    # Light cone towards the field.
    gx, gy = glow_to

    def cone(d, s):
        d.polygon([((x - 40) * s, (top + 40) * s), ((x + 40) * s, (top + 40) * s), ((gx + 260) * s, gy * s),
                   ((gx - 260) * s, gy * s)], fill=255)
    cm = blur(draw_mask(w, h, cone), 30) * np.clip(vgrad(w, h, [(0, (1, 1, 1, 1)), (1, (1, 1, 1, 0.2))],
                                                        top, gy)[..., 0], 0, 1)
    gfx.add_light(img, (0.55, 0.6, 0.85), cm, 0.22)

    # Lattice pole.
    def pole(d, s):
        d.polygon([((x - 6) * s, top * s), ((x + 6) * s, top * s), ((x + 16) * s, pole_bottom * s),
                   ((x - 16) * s, pole_bottom * s)], fill=255)
    over(img, solid(w, h, hexc("#0a0418")), draw_mask(w, h, pole))

    def lattice(d, s):
        y = top + 40
        while y < pole_bottom - 20:
            k = (y - top) / (pole_bottom - top)
            hw = 6 + 10 * k
            d.line(((x - hw) * s, y * s, (x + hw) * s, (y + 22) * s), fill=255, width=int(1.5 * s))
            d.line(((x + hw) * s, y * s, (x - hw) * s, (y + 22) * s), fill=255, width=int(1.5 * s))
            y += 22
    gfx.add_light(img, (0.35, 0.25, 0.6), draw_mask(w, h, lattice), 0.5)
    # Lamp head: a frame with a 4 x 3 grid of lamps and a big halo.
    halo = radial(w, h, x, top - 10, 190, [(0.0, hexc("#ffffff", 0.9)), (0.15, hexc("#cfd8ff", 0.55)),
                                          (0.45, hexc("#7a6aff", 0.18)), (1.0, hexc("#3a2a9a", 0.0))])
    gfx.add_light(img, (1, 1, 1), halo[..., 3], 0.55)
    head = RRect(x - 58, top - 44, x + 58, top + 22, 6)
    over(img, solid(w, h, hexc("#1a1030")), head.mask(w, h))

    def lamps(d, s):
        for r in range(3):
            for c in range(4):
                cx = x - 42 + c * 28
                cy = top - 30 + r * 20
                d.ellipse(((cx - 10) * s, (cy - 7) * s, (cx + 10) * s, (cy + 7) * s), fill=255)
    lm = draw_mask(w, h, lamps)
    over(img, solid(w, h, hexc("#fffbe8")), lm)
    gfx.add_light(img, (0.8, 0.85, 1.0), blur(lm, 6), 0.8)


def stadium_scene(w, h, seed):
    img = vgrad(w, h, [(0.0, hexc("#05021a")), (0.35, hexc("#150845")), (0.62, hexc("#34137a")),
                       (0.74, hexc("#4c1c8c")), (1.0, hexc("#14062e"))])
    sparkles(img, np.random.default_rng(seed), 160, (0, 0, w, h * 0.55), 1.8, 0.75)
    # Big spotlight beams sweeping the sky from behind the stands.
    for sx, angs in ((300, (155, 170, 190)), (724, (-155, -170, -190))):
        m, c = rays(w, h, sx, 640, angs, 2.2, 900, (0.55, 0.45, 1.0), 0.2)
        gfx.add_light(img, c, m)
    field_top = 620

    # Field: lit green oval with the pitch strip in perspective.
    field = Poly([(0, field_top), (w, field_top), (w, h), (0, h)])
    over(img, vgrad(w, h, [(0.0, hexc("#1d6a2e")), (0.5, hexc("#11481f")), (1.0, hexc("#072a12"))], field_top, h),
         field.mask(w, h))
    over(img, radial(w, h, w / 2, 700, 520, [(0.0, hexc("#5ad06a", 0.55)), (1.0, hexc("#2a8a3a", 0.0))], ry=110))

    def stripes(d, s):
        for k in range(-10, 11, 2):
            x0 = w / 2 + k * 60
            d.polygon([(x0 * s, field_top * s), ((x0 + 60) * s, field_top * s), ((w / 2 + (k + 1) * 140) * s, h * s),
                       ((w / 2 + k * 140) * s, h * s)], fill=255)
    gfx.add_light(img, (0.2, 0.5, 0.25), draw_mask(w, h, stripes) * field.mask(w, h), 0.12)
    pitch = Poly([(w / 2 - 34, field_top + 8), (w / 2 + 34, field_top + 8), (w / 2 + 70, h), (w / 2 - 70, h)])
    over(img, vgrad(w, h, [(0.0, hexc("#b9a66a")), (1.0, hexc("#8a7a48"))], field_top, h), pitch.mask(w, h),
         opacity=0.85)

    def creases(d, s):
        for y, half in ((field_top + 22, 48), (h - 40, 96)):
            d.line(((w / 2 - half) * s, y * s, (w / 2 + half) * s, y * s), fill=255, width=int(2 * s))
        # Far stumps.
        for dx in (-6, 0, 6):
            d.line(((w / 2 + dx) * s, (field_top + 4) * s, (w / 2 + dx) * s, (field_top + 20) * s), fill=255,
                   width=int(1.5 * s))
    over(img, solid(w, h, hexc("#f4f0e0")), draw_mask(w, h, creases), opacity=0.8)

    # Stands: a bowl silhouette with a rim light and a speckled crowd.
    def bowl(d, s):
        pts = [(0, 420)]
        for i in range(0, 65):
            x = w * i / 64.0
            u = (x - w / 2) / (w / 2)
            y = 560 - 70 * (1 - u * u) ** 0.5 + 40 * u * u
            pts.append((x, y))
        pts += [(w, 420), (w, field_top + 2), (0, field_top + 2)]
        d.polygon([(x * s, y * s) for x, y in pts], fill=255)
    bm = draw_mask(w, h, bowl)
    over(img, vgrad(w, h, [(0.0, hexc("#1a0a38")), (1.0, hexc("#0b0420"))], 460, field_top), bm)
    edge = np.clip(bm - gfx.shift(bm, 0, 3), 0, 1)
    gfx.add_light(img, (0.75, 0.45, 1.0), edge, 0.6)
    rng = np.random.default_rng(seed + 1)

    def crowd(d, s):
        for _ in range(1400):
            x = rng.uniform(0, w)
            y = rng.uniform(480, field_top - 14)
            r = rng.uniform(0.7, 1.6)
            d.ellipse(((x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s), fill=int(rng.uniform(60, 255)))
    cm = draw_mask(w, h, crowd) * bm
    cols = hgrad_cols(w, h)
    over(img, cols, cm, opacity=0.45)
    # Advertising boards along the boundary.
    boards = Poly([(0, field_top - 12), (w, field_top - 12), (w, field_top + 2), (0, field_top + 2)])
    over(img, gfx.hgrad(w, h, [(0.0, hexc("#3a1a8a")), (0.25, hexc("#c0307a")), (0.5, hexc("#f0b020")),
                               (0.75, hexc("#c0307a")), (1.0, hexc("#3a1a8a"))]), boards.mask(w, h), opacity=0.75)
    floodlight(img, 96, 150, 560, (w / 2 - 120, field_top + 80))
    floodlight(img, w - 96, 150, 560, (w / 2 + 120, field_top + 80))
    over(img, radial(w, h, w / 2, h / 2, w * 0.8, [(0.0, (0, 0, 0, 0)), (0.75, (0, 0, 0, 0)), (1.0, (0, 0, 0, 0.5))],
                     ry=h * 0.8))
    img[..., 3] = 1.0
    return img


def hgrad_cols(w, h):
    return gfx.hgrad(w, h, [(0.0, hexc("#ff9ad0")), (0.2, hexc("#9ad0ff")), (0.4, hexc("#ffe08a")),
                            (0.6, hexc("#c0a0ff")), (0.8, hexc("#ffb080")), (1.0, hexc("#a0e0ff"))])


@picture("QZM_Bg_Main.png")
def menu_background():
    return stadium_scene(1024, 768, 7)


@picture("Splash.png")
def splash():
    # Drawn as it should look on the 1024-wide screen, then stretched to 1280: the splash layer is
    # narrowed to 0.8, which brings it back to 1024 and its true shape, edge to edge.
    return gfx.from_pil(gfx.to_pil(splash_screen()).resize((1280, 768), Image.LANCZOS))


def splash_screen():
    w, h = 1024, 768
    img = stadium_scene(w, h, 11)
    over(img, radial(w, h, w / 2, 320, 420, [(0.0, hexc("#8a4ae0", 0.5)), (1.0, hexc("#8a4ae0", 0.0))], ry=240))
    t = title_picture(scale=1.25)
    th, tw = t.shape[:2]
    x0, y0 = (w - tw) // 2, 300 - th // 2
    over(img[y0:y0 + th, x0:x0 + tw], t)
    draw_text(img, "Test your cricket knowledge!", 30, w / 2, 560, TEXT_SILVER, stroke=3, shadow=3)
    img[..., 3] = 1.0
    return img


@picture("Shape_BG_Black.png")
def dim():
    # 1280 wide: popups hang under the play screen, whose horizontal scale is 0.8; 0.8 x 1280 = 1024
    # keeps the whole screen dimmed. Alpha 140 of 255 (55 %) leaves the play screen faintly visible.
    img = canvas(1280, 768)
    img[..., 3] = 140.0 / 255.0
    return img


# ================================================================================ title


def cricket_ball(img, cx, cy, r):
    h, w = img.shape[:2]
    b = Ellipse(cx - r, cy - r, cx + r, cy + r)
    m = b.mask(w, h)
    over(img, radial(w, h, cx - r * 0.35, cy - r * 0.4, r * 1.6, [(0.0, hexc("#ff8a7a")), (0.35, hexc("#d01818")),
                                                                (1.0, hexc("#5a0408"))]), m)

    def seam(d, s):
        for off in (-r * 0.12, r * 0.12):
            d.arc(((cx - r * 1.6 + off) * s, (cy - r * 1.25) * s, (cx + r * 0.5 + off) * s, (cy + r * 1.25) * s),
                  -52, 52, fill=255, width=max(1, int(r * 0.07 * s)))
    over(img, solid(w, h, hexc("#fff4e0")), draw_mask(w, h, seam) * m, opacity=0.9)
    over(img, radial(w, h, cx - r * 0.4, cy - r * 0.45, r * 0.45, [(0.0, (1, 1, 1, 0.7)), (1.0, (1, 1, 1, 0))]), m)


def title_picture(scale=1.0):
    w, h = int(640 * scale), int(320 * scale)
    S = scale
    img = canvas(w, h)
    over(img, radial(w, h, w / 2, h * 0.45, w * 0.5, [(0.0, hexc("#b070ff", 0.55)), (0.6, hexc("#6a2ac0", 0.25)),
                                                     (1.0, hexc("#3a1070", 0.0))], ry=h * 0.5))
    # Stumps and bails behind the word.
    for k, x in enumerate((270, 320, 370)):
        st = RRect((x - 9) * S, 22 * S, (x + 9) * S, 210 * S, 8 * S)
        over(img, gfx.hgrad(w, h, [(0.0, hexc("#c8a060")), (0.4, hexc("#fff0c8")), (1.0, hexc("#9a7030"))],
                            (x - 9) * S, (x + 9) * S), st.mask(w, h))
    for x0 in (262, 322):
        bail = RRect(x0 * S, 12 * S, (x0 + 56) * S, 22 * S, 5 * S)
        over(img, vgrad(w, h, [(0.0, hexc("#fff0c8")), (1.0, hexc("#b08040"))], 12 * S, 22 * S), bail.mask(w, h))
    # The bat, leaning behind the left of the word.
    def bat_pts(pts):
        return rot([(92 + (x - 94) * 0.78, 160 + (y - 140) * 0.78) for x, y in pts], 92, 160, -24)
    blade = bat_pts([(70, 40), (118, 40), (122, 200), (112, 226), (76, 226), (66, 200)])
    bat = Poly([(x * S, y * S) for x, y in blade])
    over(img, solid(w, h, (0, 0, 0, 0.45)), blur(bat.mask(w, h), 4 * S))
    over(img, gfx.hgrad(w, h, [(0.0, hexc("#f7dca4")), (0.5, hexc("#e2b872")), (1.0, hexc("#a87838"))],
                        40 * S, 170 * S), bat.mask(w, h))
    handle = bat_pts([(86, -30), (102, -30), (102, 44), (86, 44)])
    over(img, solid(w, h, hexc("#8a1a2a")), Poly([(x * S, y * S) for x, y in handle]).mask(w, h))

    def grip(d, s):
        for k in range(7):
            y = -26 + k * 10
            seg = bat_pts([(86, y), (102, y), (102, y + 3), (86, y + 3)])
            d.polygon([(x * S * s, yy * S * s) for x, yy in seg], fill=255)
    over(img, solid(w, h, hexc("#ff6a7a")), draw_mask(w, h, grip), opacity=0.6)
    # The ball, flying in at the top right with speed streaks.

    def streaks(d, s):
        for k, (dy, ln) in enumerate(((-14, 120), (0, 160), (14, 110))):
            d.line(((560 - ln) * S * s, (62 + dy + ln * 0.18) * S * s, 548 * S * s, (62 + dy) * S * s),
                   fill=140 + 40 * k, width=int(4 * S * s))
    over(img, solid(w, h, hexc("#ffd0a0")), blur(draw_mask(w, h, streaks), 2 * S), opacity=0.7)
    cricket_ball(img, 578 * S, 60 * S, 36 * S)
    # The word.
    draw_text(img, "HOWZAT!", 116 * S, w / 2, 150 * S, TEXT_GOLD, stroke=7 * S, stroke_col=hexc("#2a0a4a"),
              shadow=int(6 * S), glow=(hexc("#ffcc40", 0.55), 14 * S), path=gfx.FONT_BLACK)
    # Ribbon with "Cricket Quiz".
    rib = Poly([(x * S, y * S) for x, y in ((120, 236), (520, 236), (500, 263), (520, 290), (120, 290),
                                            (140, 263))])
    over(img, solid(w, h, (0, 0, 0, 0.5)), blur(gfx.shift(rib.mask(w, h), 0, int(4 * S)), 4 * S))
    over(img, vgrad(w, h, GOLD, 236 * S, 290 * S), rib.mask(w, h))
    inner = Poly([(x * S, y * S) for x, y in ((132, 241), (508, 241), (492, 263), (508, 285), (132, 285),
                                              (148, 263))])
    over(img, vgrad(w, h, [(0.0, hexc("#3a5ad8")), (0.5, hexc("#1c2c8a")), (1.0, hexc("#0e1650"))], 241 * S, 285 * S),
         inner.mask(w, h))
    draw_text(img, "Cricket Quiz", 40 * S, w / 2, 262 * S, TEXT_SILVER, stroke=3 * S, shadow=int(2 * S))
    return img


@picture("Title.png")
def title():
    return title_picture()


# ================================================================================ play screen


@picture("QuestionBox.png")
def question_box():
    # The question label's 800 x 200 box hangs from (22, 148) with its text centred, so the text's
    # centre is at (422, 48) from the bottom-left: 844 x 96 puts it in the middle of the frame. Two
    # lines of size 30 (60 units) fit inside; the box's spare height is only room for shrinking.
    w, h = 844, 96
    img = canvas(w, h)
    shape = lozenge(0, 1, w, h - 1, 16)
    inner = vgrad(w, h, [(0.0, hexc("#2a4ab8")), (0.45, hexc("#16237a")), (1.0, hexc("#0a0e3e"))], 8, h - 8)
    gfx.bevel_panel(img, shape, 7, SILVER, inner, gloss=0.12)
    # A thin gold hairline inside the frame.
    line = np.clip(shape.inset(11).mask(w, h) - shape.inset(12.5).mask(w, h), 0, 1)
    over(img, solid(w, h, hexc("#f0c445")), line, opacity=0.7)
    return img


def answer_box(letter):
    w, h = 448, 80
    img = canvas(w, h)
    shape = lozenge(0, 2, w, h - 2, 30)
    inner = vgrad(w, h, [(0.0, hexc("#33208a")), (0.5, hexc("#1a0f56")), (1.0, hexc("#0d0732"))], 6, h - 6)
    gfx.bevel_panel(img, shape, 5, GOLD, inner, gloss=0.14)
    draw_text(img, letter, 30, 29, h / 2 - 1, TEXT_GOLD, stroke=2, shadow=2)
    return img


for _i, _l in enumerate("ABCD"):
    picture("Answer_%d.png" % (_i + 1))(lambda _l=_l: answer_box(_l))


@picture("RupeesBox.png")
def rupees_box():
    # 310 x 78 keeps the popups' prize label (155, 39) at the centre; the frame leaves 8 units clear
    # at the top and bottom, where the popups' headings come close.
    w, h = 310, 78
    img = canvas(w, h)
    shape = lozenge(0, 8, w, h - 8, 24)
    gfx.bevel_panel(img, shape, 6, GOLD, MAROON, gloss=0.14)
    return img


def round_button(size, thick, metal, inner, icon_fn):
    w = h = size
    img = canvas(w, h)
    shape = Ellipse(1, 1, w - 1, h - 1)
    gfx.bevel_panel(img, shape, thick, metal, inner, gloss=0.2)
    m = draw_mask(w, h, icon_fn)
    over(img, solid(w, h, (0, 0, 0, 0.55)), blur(gfx.shift(m, 0, 2), 1.5))
    over(img, solid(w, h, WHITE), m)
    return img


def house(cx, cy, k):
    def fn(d, s):
        d.polygon([((cx - 22 * k) * s, (cy - 1 * k) * s), (cx * s, (cy - 21 * k) * s), ((cx + 22 * k) * s,
                                                                                        (cy - 1 * k) * s)], fill=255)
        d.rectangle(((cx - 15 * k) * s, (cy - 3 * k) * s, (cx + 15 * k) * s, (cy + 18 * k) * s), fill=255)
        d.rectangle(((cx - 5 * k) * s, (cy + 5 * k) * s, (cx + 5 * k) * s, (cy + 18 * k) * s), fill=0)
        d.rectangle(((cx + 9 * k) * s, (cy - 19 * k) * s, (cx + 15 * k) * s, (cy - 8 * k) * s), fill=255)
    return fn


@picture("HomeButton.png")
def home_button():
    return round_button(88, 7, GOLD, PURPLE, house(44, 45, 1.0))


@picture("Pause.png")
def pause_button():
    def fn(d, s):
        for x in (32, 49):
            d.rounded_rectangle((x * s, 27 * s, (x + 8) * s, 61 * s), radius=2 * s, fill=255)
    return round_button(88, 7, GOLD, PURPLE, fn)


def lifeline(icon_fn, icon_mask=None):
    w, h = 120, 84
    img = canvas(w, h)
    shape = Ellipse(1, 1, w - 1, h - 1)
    gfx.bevel_panel(img, shape, 6, SILVER, BLUE, gloss=0.2)
    m = draw_mask(w, h, icon_fn) if icon_mask is None else icon_mask
    over(img, solid(w, h, (0, 0, 0, 0.6)), blur(gfx.shift(m, 0, 2), 1.5))
    over(img, solid(w, h, WHITE), m)
    return img


def arrow_arc(d, s, cx, cy, r, a0, a1, width, head):
    """An arc from a0 to a1 (degrees, clockwise from 3 o'clock, y down) ending in an arrow head."""
    d.arc(((cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s), a0, a1, fill=255, width=int(width * s))
    a = math.radians(a1)
    ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # direction of travel (clockwise)
    nx, ny = math.cos(a), math.sin(a)
    d.polygon([((ex + tx * head) * s, (ey + ty * head) * s), ((ex + nx * head) * s, (ey + ny * head) * s),
               ((ex - nx * head) * s, (ey - ny * head) * s)], fill=255)


@picture("LifeLine_1.png")
def lifeline_swap():
    def fn(d, s):
        arrow_arc(d, s, 60, 42, 20, 200, 330, 6, 9)
        arrow_arc(d, s, 60, 42, 20, 20, 150, 6, 9)
        d.text((60 * s, 43 * s), "?", font=gfx.font(22 * s), fill=255, anchor="mm")
    return lifeline(fn)


@picture("LifeLine_2.png")
def lifeline_audience():
    def fn(d, s):
        for cx, cy, k in ((38, 44, 0.8), (82, 44, 0.8), (60, 40, 1.0)):
            d.ellipse(((cx - 8 * k) * s, (cy - 20 * k) * s, (cx + 8 * k) * s, (cy - 4 * k) * s), fill=255)
            d.pieslice(((cx - 16 * k) * s, (cy - 1 * k) * s, (cx + 16 * k) * s, (cy + 31 * k) * s), 180, 360,
                       fill=255)
            if k < 1:
                d.ellipse(((cx - 9.5 * k) * s, (cy - 21.5 * k) * s, (cx + 9.5 * k) * s, (cy - 2.5 * k) * s),
                          outline=0, width=int(1.5 * s))
        d.ellipse((50 * s, 18 * s, 70 * s, 38 * s), outline=0, width=int(2 * s))
        d.ellipse((51.5 * s, 19.5 * s, 68.5 * s, 36.5 * s), fill=255)
        for i, bh in enumerate((8, 14, 20, 11)):
            x = 44 + i * 9
            d.rectangle((x * s, (70 - bh) * s, (x + 6) * s, 70 * s), fill=255)
    return lifeline(fn)


def handset_mask(w, h, cx, cy, k, angle):
    """A telephone handset: an arched grip with a round-backed cup at each end, both cups facing the
    same way (the ear and the mouth side). k = scale (about 84 units long at 1), turned by angle
    degrees counter-clockwise about its centre (cx, cy)."""
    L = int(100 * k) * gfx.SS
    im = Image.new("L", (L, L), 0)
    d = ImageDraw.Draw(im)
    s = gfx.SS * k
    c = L / 2.0
    # The grip: a band along the top of a wide circle, from cup to cup.
    R, t = 62 * s, 13 * s
    oy = c + 45 * s  # centres the whole handset on (c, c)
    a0, a1 = 234, 306
    d.arc((c - R, oy - R, c + R, oy + R), a0, a1, fill=255, width=int(t))
    for deg in (a0, a1):
        # A cup: a fat capsule standing on the grip's end and reaching down, towards the inside of
        # the arch, as the ear and the mouth piece do.
        u = math.radians(deg)
        ex, ey = c + (R - t / 2) * math.cos(u), oy + (R - t / 2) * math.sin(u)
        nx, ny = -math.cos(u), -math.sin(u)  # towards the centre of the arch
        sx, sy = ex + nx * 2 * s, ey + ny * 2 * s
        fx, fy = ex + nx * 15 * s, ey + ny * 15 * s
        rr = 11 * s
        d.line((sx, sy, fx, fy), fill=255, width=int(2 * rr))
        for qx, qy in ((sx, sy), (fx, fy)):
            d.ellipse((qx - rr, qy - rr, qx + rr, qy + rr), fill=255)
    im = im.rotate(angle, resample=Image.BICUBIC, center=(c, c))
    full = Image.new("L", (w * gfx.SS, h * gfx.SS), 0)
    full.paste(im, (int(cx * gfx.SS - c), int(cy * gfx.SS - c)))
    return np.asarray(full.resize((w, h), Image.BOX), np.float32) / 255.0


@picture("LifeLine_3.png")
def lifeline_phone():
    return lifeline(None, handset_mask(120, 84, 60, 42, 0.8, 35))


@picture("LifeLine_4.png")
def lifeline_fifty():
    w, h = 120, 84
    img = lifeline(lambda d, s: None)
    draw_text(img, "50:50", 30, w / 2, h / 2 - 1, WHITE, stroke=2, shadow=2)
    return img


@picture("RupeesList.png")
def rupees_list():
    # The ladder's backdrop, at (916, 384) in a panel scaled by 0.8 that opens at (272, -50) on the
    # narrowed play screen. There the screen's right edge falls at picture x 186 and its bottom at
    # about y 848: the panel is a drawer that comes out of the right edge, flush with it and with the
    # bottom, and reaches up over the countdown. The rung texts stand at x 114 (16 left of the centre)
    # and 41 + 50 i above the panel's origin; the widest ("10,99,999") ends 3 units short of the edge,
    # so the rung slots run on out of the screen.
    w, h = 260, 860
    img = canvas(w, h)
    shape = RRect(0, 0, w, h, 26)
    inner = vgrad(w, h, [(0.0, hexc("#2a1066", 0.97)), (0.5, hexc("#180a48", 0.97)), (1.0, hexc("#0c0428", 0.97))])
    gfx.bevel_panel(img, shape, 7, SILVER, inner, gloss=0.06)
    draw_text(img, "PRIZES", 24, 114, 40, TEXT_GOLD, stroke=2, shadow=2)
    for i in range(15):
        cy = (384 + h / 2) - (41 + 50 * i)
        slot = lozenge(38, cy - 20, w + 40, cy + 20, 14)
        if i == 14:
            gfx.bevel_panel(img, slot, 3, GOLD, MAROON, gloss=0.2, inner_line=False)
        elif i in (3, 8):  # the safe rungs, questions 4 and 9
            gfx.bevel_panel(img, slot, 3, SILVER, BLUE, gloss=0.2, inner_line=False)
        else:
            over(img, vgrad(w, h, [(0.0, hexc("#3c2488")), (1.0, hexc("#1e1058"))], cy - 20, cy + 20),
                 slot.mask(w, h))
            edge = np.clip(slot.mask(w, h) - slot.inset(1.5).mask(w, h), 0, 1)
            over(img, solid(w, h, hexc("#8a7ad0")), edge, opacity=0.8)
        # The rung's number, left of its slot.
        draw_text(img, str(i + 1), 15, 23, cy, TEXT_GOLD if i in (3, 8, 14) else (0.75, 0.72, 0.9, 1.0),
                  stroke=1)
    return img


def timer_ring(colours, glow):
    w = h = 120
    img = canvas(w, h)
    c = 60
    if glow is not None:
        over(img, solid(w, h, glow), blur(ring_mask(w, h, c, c, 58, 46), 3))
    ring = ring_mask(w, h, c, c, 57, 47)
    over(img, vgrad(w, h, colours, 3, 117), ring)
    mid = ring_mask(w, h, c, c, 53, 50)
    over(img, vgrad(w, h, list(reversed([(1 - p, q) for p, q in colours])), 3, 117), mid, opacity=0.8)
    over(img, solid(w, h, (0.05, 0.02, 0.1, 0.9)), ring_mask(w, h, c, c, 47.6, 46.8))
    return img


@picture("TimerBack.png")
def timer_back():
    w = h = 120
    img = canvas(w, h)
    disc = Ellipse(4, 4, 116, 116)
    over(img, radial(w, h, 60, 50, 60, [(0.0, hexc("#3a1e8a")), (0.7, hexc("#1a0c50")), (1.0, hexc("#0a0428"))]),
         disc.mask(w, h))

    def ticks(d, s):
        for k in range(45):
            a = 2 * math.pi * k / 45
            r0, r1 = (36, 44) if k % 5 == 0 else (40, 44)
            d.line(((60 + r0 * math.sin(a)) * s, (60 - r0 * math.cos(a)) * s, (60 + r1 * math.sin(a)) * s,
                    (60 - r1 * math.cos(a)) * s), fill=255, width=int(1.6 * s))
    over(img, solid(w, h, hexc("#b0a0ff")), draw_mask(w, h, ticks), opacity=0.55)
    return img


@picture("TimerFrame_2.png")
def timer_frame_gold():
    return timer_ring(GOLD, None)


@picture("TimerFrame_1.png")
def timer_frame_red():
    return timer_ring([(0.0, hexc("#ffe0d0")), (0.3, hexc("#ff5a40")), (0.5, hexc("#c01010")),
                       (0.8, hexc("#ff7050")), (1.0, hexc("#800808"))], hexc("#ff3020", 0.8))


@picture("Audiance_Meter.png")
def audience_meter():
    # Placed at (531, 207) with its bars' left ends at x 406 (picture x 50), their centres at y 247, 220,
    # 193 and 166. What is drawn of it stays between the answer boxes C and D (drawn down to y 242) and
    # the prize box (drawn up to y 138), with two units clear of each: y 140 to 240, the bottom 100 rows
    # of a picture 134 high; the top 34 rows are empty. The bars draw 16 units under their centres
    # (Audiance_MeterChannel.png), so their tracks are here at rows 43 + 27 k.
    w, h = 350, 134
    top = 34
    img = canvas(w, h)
    gfx.bevel_panel(img, RRect(0, top, w, h, 12), 3, SILVER, INDIGO, gloss=0.1)
    for k, letter in enumerate("ABCD"):
        cy = top + 9 + 27 * k
        draw_text(img, letter, 15, 31, cy, TEXT_GOLD)
        track = RRect(47, cy - 7, 343, cy + 7, 7)
        over(img, solid(w, h, hexc("#05021a", 0.9)), track.mask(w, h))
        edge = np.clip(track.mask(w, h) - track.inset(1.2).mask(w, h), 0, 1)
        over(img, solid(w, h, hexc("#7a70b0")), edge, opacity=0.9)
    for f in (0.25, 0.5, 0.75):
        x = 50 + 290 * f
        over(img, solid(w, h, hexc("#9a90d0")), RRect(x - 0.6, top + 3, x + 0.6, h - 3, 0).mask(w, h), opacity=0.35)
    return img


@picture("Audiance_MeterChannel.png")
def audience_bar():
    # Anchored at its left end's middle (row 22) on the bar's place; the bar itself is the 12 rows
    # from 32 down, 10 to 22 units under that place, so the top bar (at y 247) is drawn from y 225 to
    # 237, clear of the answer boxes above it. The rows above are empty.
    w, h = 290, 44
    y0 = 32
    img = canvas(w, h)
    bar = RRect(0, y0, w, h, 6)
    over(img, gfx.hgrad(w, h, [(0.0, hexc("#2ac05a")), (0.55, hexc("#b8e030")), (1.0, hexc("#ffb020"))]),
         bar.mask(w, h))
    over(img, vgrad(w, h, [(0.0, (1, 1, 1, 0.55)), (0.45, (1, 1, 1, 0.1)), (0.55, (0, 0, 0, 0)),
                           (1.0, (0, 0, 0, 0.3))], y0, h), bar.mask(w, h))
    return img


@picture("PhonePopup.png")
def phone_popup():
    # At (513, 450) in its panel, which stops at y -300: drawn from row 4 down, its top is at y 238 on
    # the play screen, under the answer boxes C and D (drawn down to y 242), so the call hides none of
    # the options; 936 wide, it hides the bottom panel's lifeline icons whole rather than cutting the
    # last one. The receiver (179, 450) and the friend (862, 448) sit on its two ends. It holds no
    # words: the heading and what the friend says are texts of the game, laid on it.
    w, h = 936, 184
    top = 4
    img = canvas(w, h)
    gfx.bevel_panel(img, RRect(0, top, w, h, 28), 8, SILVER, BLUE, gloss=0.12)
    for cx in (134, 816):
        over(img, radial(w, h, cx, h / 2, 100, [(0.0, hexc("#9ad0ff", 0.45)), (1.0, hexc("#9ad0ff", 0.0))]))

    # The line of the call, from the receiver to the friend's speech bubble, under the flying letter.
    def dots(d, s):
        for k in range(22):
            t = k / 21.0
            x = 218 + 480 * t
            y = 70 + 46 * t - 22 * math.sin(math.pi * t)
            d.ellipse(((x - 3) * s, (y - 3) * s, (x + 3) * s, (y + 3) * s), fill=255)
    over(img, solid(w, h, hexc("#ffe08a")), draw_mask(w, h, dots), opacity=0.55)
    return img


@picture("PhoneReceiver.png")
def phone_receiver():
    w, h = 140, 150
    img = canvas(w, h)
    over(img, radial(w, h, 70, 75, 70, [(0.0, hexc("#ffe9a0", 0.5)), (1.0, hexc("#ffe9a0", 0.0))]))
    m = handset_mask(w, h, 70, 74, 1.65, 35)
    over(img, solid(w, h, (0, 0, 0, 0.6)), blur(gfx.shift(m, 2, 4), 3))
    over(img, vgrad(w, h, [(0.0, hexc("#ff7a6a")), (0.45, hexc("#d8201e")), (1.0, hexc("#6a0608"))], 10, 140), m)
    rim = np.clip(m - gfx.shift(m, 2, 3), 0, 1)
    over(img, solid(w, h, (1, 1, 1, 0.55)), rim)
    return img


@picture("PhoneAFriendCharacter.png")
def friend():
    # At (862, 448) in the call's panel. The friend's letter lands at (842, 422) and swells to twice
    # its size 40 there, that is at (105, 116) here: a dark speech bubble from his mouth holds it, so it
    # reads as his answer; he stands to the right with the handset at his ear.
    w, h = 250, 180
    img = canvas(w, h)
    # Shoulders in a blue team jersey with a gold collar and his number; the call's frame (its inside
    # ends 111 units right of his centre) crops them like a window.
    window = ((np.arange(w)[None, :] < 236) & (np.arange(h)[:, None] < 172)).astype(np.float32)
    body = Ellipse(118, 104, 232, 244)
    glow = radial(w, h, 170, 90, 80, [(0.0, hexc("#bfe0ff", 0.3)), (1.0, hexc("#bfe0ff", 0.0))])
    glow[..., 3] *= window
    over(img, glow)
    over(img, vgrad(w, h, [(0.0, hexc("#3a7aff")), (1.0, hexc("#12307a"))], 104, 180), body.mask(w, h) * window)
    over(img, solid(w, h, hexc("#f0c445")), Poly([(152, 105), (196, 105), (174, 136)]).mask(w, h))
    over(img, solid(w, h, hexc("#d89a6a")), Poly([(158, 104), (190, 104), (174, 125)]).mask(w, h))
    draw_text(img, "7", 24, 202, 150, TEXT_GOLD, stroke=2)
    # Neck and head.
    over(img, solid(w, h, hexc("#c98a5a")), RRect(163, 82, 185, 112, 7).mask(w, h))
    head = Ellipse(140, 16, 206, 90)
    over(img, radial(w, h, 166, 44, 52, [(0.0, hexc("#f2c090")), (1.0, hexc("#c07c4c"))]), head.mask(w, h))
    # Cap with its brim towards the caller, on the left.
    cap = draw_mask(w, h, lambda d, s: d.chord((138 * s, 4 * s, 208 * s, 76 * s), 180, 360, fill=255))
    over(img, vgrad(w, h, [(0.0, hexc("#3a7aff")), (1.0, hexc("#0e2a6a"))], 4, 40), cap)
    over(img, solid(w, h, hexc("#0e2a6a")), Ellipse(116, 33, 178, 47).mask(w, h))
    over(img, solid(w, h, hexc("#f0c445")), Ellipse(168, 5, 178, 14).mask(w, h))

    def face(d, s):
        for ex in (156, 178):
            d.ellipse(((ex - 4) * s, 52 * s, (ex + 4) * s, 61 * s), fill=255)
        d.arc((150 * s, 56 * s, 182 * s, 80 * s), 20, 160, fill=255, width=int(3 * s))
    over(img, solid(w, h, hexc("#2a1206")), draw_mask(w, h, face))
    for ex in (156, 178):
        over(img, solid(w, h, WHITE), Ellipse(ex - 2, 53, ex + 1, 56).mask(w, h))
    # The handset at his right ear, and the hand that holds it.
    pm = handset_mask(w, h, 208, 60, 0.56, 100)
    over(img, solid(w, h, (0, 0, 0, 0.5)), blur(gfx.shift(pm, 1, 2), 2))
    over(img, vgrad(w, h, [(0.0, hexc("#ff7a6a")), (1.0, hexc("#9a0c0c"))], 34, 90), pm)
    over(img, solid(w, h, hexc("#e0a070")), Ellipse(198, 70, 220, 94).mask(w, h))
    # The speech bubble, with its tail pointing at his mouth.
    bubble = Ellipse(51, 70, 159, 162)
    tail = Poly([(134, 84), (152, 98), (158, 72)])
    shape = np.clip(bubble.mask(w, h) + tail.mask(w, h), 0, 1)
    over(img, solid(w, h, (0, 0, 0, 0.45)), blur(gfx.shift(shape, 0, 3), 3))
    over(img, solid(w, h, hexc("#fff4d0")), shape)
    inside = np.clip(bubble.inset(4).mask(w, h) + Poly([(136, 88), (150, 96), (153, 80)]).mask(w, h), 0, 1)
    over(img, radial(w, h, 100, 100, 70, [(0.0, hexc("#2a4ab8")), (1.0, hexc("#0e1a5a"))]), inside)
    return img


# ================================================================================ popups


@picture("CommonPopup.png")
def common_popup():
    w, h = 580, 460
    img = canvas(w, h)
    shape = RRect(0, 0, w, h, 40)
    inner = radial(w, h, w / 2, 40, 520, [(0.0, hexc("#6a2cb0")), (0.45, hexc("#35106a")), (1.0, hexc("#180636"))],
                   ry=460)
    gfx.bevel_panel(img, shape, 14, GOLD, inner, gloss=0.1)
    line = np.clip(shape.inset(24).mask(w, h) - shape.inset(25.5).mask(w, h), 0, 1)
    over(img, solid(w, h, hexc("#f0c445")), line, opacity=0.55)
    m, c = rays(w, h, w / 2, -40, (-30, -12, 12, 30), 4.5, 560, (0.8, 0.6, 1.0), 0.16)
    gfx.add_light(img, c, m * shape.inset(25).mask(w, h))
    sparkles(img, np.random.default_rng(5), 18, (40, 40, w - 40, 140), 1.8, 0.6)
    return img


def heading(text, size, fill, glow=None):
    tw, th = text_bbox(text, size)
    pad = max(8, int(size * 0.22))
    w = int(math.ceil(tw + 2 * pad)) // 2 * 2 + 2
    h = int(math.ceil(th + 2 * pad)) // 2 * 2 + 2
    img = canvas(w, h)
    draw_text(img, text, size, w / 2, h / 2, fill, stroke=max(2, size / 16), stroke_col=hexc("#1a0630"),
              shadow=max(2, int(size / 18)), glow=glow)
    return img


@picture("AreUASureText.png")
def are_you_sure():
    return heading("Are you sure?", 52, TEXT_GOLD)


@picture("LifeLineText.png")
def lifeline_text():
    return heading("Use this lifeline?", 50, TEXT_GOLD)


@picture("GamePaused.png")
def game_paused():
    return heading("Game Paused", 60, TEXT_GOLD, glow=(hexc("#a070ff", 0.5), 6))


@picture("CorrectAnswerText.png")
def correct_answer():
    return heading("Correct Answer!", 52, TEXT_GREEN, glow=(hexc("#60ff60", 0.45), 6))


@picture("WrongAnswer.png")
def wrong_answer():
    # Centred 54 units below the prize box's centre: the word stays under the box's frame.
    return heading("Wrong Answer!", 34, TEXT_RED, glow=(hexc("#ff3030", 0.4), 3))


def text_button(w, h, text, size, fill, lit=False, radius=None, margin=3):
    """A pill button; margin is the clear space left round it (the lit glow spreads into it)."""
    img = canvas(w, h)
    r = h / 2 - margin - 1 if radius is None else radius
    shape = RRect(3, margin, w - 3, h - margin, r)
    if lit:
        over(img, solid(w, h, hexc("#fff0a0")), blur(shape.mask(w, h), 3), opacity=0.9)
        fill = [(p, tuple(min(1.0, ch * 1.25 + 0.06) for ch in c[:3]) + (1.0,)) for p, c in fill]
    gfx.bevel_panel(img, shape, 5, GOLD, fill, gloss=0.22)
    draw_text(img, text, size, w / 2, h / 2 - 1, WHITE, stroke=3, stroke_col=hexc("#140420"), shadow=2,
              glow=(hexc("#ffffff", 0.35), 4) if lit else None)
    return img


@picture("PopupYes.png")
def yes():
    return text_button(220, 76, "YES", 36, GREEN)


@picture("Popup_No.png")
def no():
    return text_button(220, 76, "NO", 36, RED)


@picture("Continueous.png")
def continue_button():
    return text_button(260, 76, "CONTINUE", 34, GREEN)


@picture("NextQuestion.png")
def next_question():
    return text_button(300, 76, "NEXT QUESTION", 30, BLUE)


@picture("NextQuestion2.png")
def next_question_lit():
    return text_button(300, 76, "NEXT QUESTION", 30, BLUE, lit=True)


@picture("Quit.png")
def quit_button():
    # At (533, 208) the button's top would touch the true-answer line above it: the pill is drawn 50
    # units tall in its 64, which leaves that line room.
    return text_button(220, 64, "QUIT", 30, RED, margin=7)


@picture("Quit2.png")
def quit_lit():
    return text_button(220, 64, "QUIT", 30, RED, lit=True, margin=7)


@picture("Home.png")
def home():
    return text_button(220, 76, "HOME", 36, BLUE)


@picture("Retry.png")
def retry():
    return text_button(220, 76, "RETRY", 36, GREEN)


# ================================================================================ menu


@picture("Play.png")
def play():
    w, h = 260, 110
    img = canvas(w, h)
    shape = RRect(4, 4, w - 4, h - 4, 50)
    over(img, solid(w, h, hexc("#ffe080")), blur(shape.mask(w, h), 4), opacity=0.6)
    gfx.bevel_panel(img, shape, 8, GOLD, GREEN, gloss=0.25)
    tri = Poly([(44, 34), (44, 76), (78, 55)])
    over(img, solid(w, h, (0, 0, 0, 0.5)), blur(gfx.shift(tri.mask(w, h), 0, 2), 1.5))
    over(img, solid(w, h, WHITE), tri.mask(w, h))
    draw_text(img, "PLAY", 52, 156, 54, WHITE, stroke=4, stroke_col=hexc("#0a3010"), shadow=3)
    return img


@picture("Share.png")
def share():
    def fn(d, s):
        pts = [(40, 56), (72, 38), (72, 76)]
        for a, b in ((0, 1), (0, 2)):
            d.line((pts[a][0] * s, pts[a][1] * s, pts[b][0] * s, pts[b][1] * s), fill=255, width=int(5 * s))
        for x, y in pts:
            d.ellipse(((x - 10) * s, (y - 10) * s, (x + 10) * s, (y + 10) * s), fill=255)
    return round_button(112, 8, GOLD, BLUE, fn)


def speaker(d, s):
    d.rectangle((30 * s, 46 * s, 44 * s, 66 * s), fill=255)
    d.polygon([(42 * s, 46 * s), (62 * s, 30 * s), (62 * s, 82 * s), (42 * s, 66 * s)], fill=255)


@picture("SoundOn.png")
def sound_on():
    def fn(d, s):
        speaker(d, s)
        for r in (12, 22):
            d.arc(((60 - r) * s, (56 - r) * s, (60 + r) * s, (56 + r) * s), -50, 50, fill=255, width=int(5 * s))
    return round_button(112, 8, GOLD, BLUE, fn)


@picture("SoundOff.png")
def sound_off():
    def fn(d, s):
        speaker(d, s)
        d.line((68 * s, 44 * s, 88 * s, 68 * s), fill=255, width=int(6 * s))
        d.line((88 * s, 44 * s, 68 * s, 68 * s), fill=255, width=int(6 * s))
    return round_button(112, 8, GOLD, [(0.0, hexc("#6a6a8a")), (0.5, hexc("#3a3a5a")), (1.0, hexc("#1a1a30"))],
                        fn)


@picture("PrivacyPolicy.png")
def privacy():
    w, h = 190, 56
    img = canvas(w, h)
    gfx.bevel_panel(img, RRect(2, 2, w - 2, h - 2, 26), 4, SILVER, INDIGO, gloss=0.2)
    draw_text(img, "Privacy Policy", 23, w / 2, h / 2 - 1, WHITE, stroke=2, shadow=2)
    return img


@picture("MoreApps.png")
def more_apps():
    w, h = 126, 84
    img = canvas(w, h)
    gfx.bevel_panel(img, RRect(2, 2, w - 2, h - 2, 18), 5, SILVER, BLUE, gloss=0.2)

    def grid(d, s):
        for r in range(2):
            for c in range(2):
                x, y = 49 + c * 16, 14 + r * 16
                d.rounded_rectangle((x * s, y * s, (x + 12) * s, (y + 12) * s), radius=3 * s, fill=255)
    over(img, gfx.solid(w, h, hexc("#ffd95a")), draw_mask(w, h, grid))
    draw_text(img, "MORE APPS", 17, w / 2, 62, WHITE, stroke=2, shadow=1)
    return img


def more_badge(frame):
    w = h = 100
    img = canvas(w, h)
    shape = Ellipse(6, 6, 94, 94)
    if frame > 1:
        over(img, solid(w, h, hexc("#ffe070")), blur(shape.mask(w, h), 2 + 2 * frame), opacity=0.35 * frame)
    gfx.bevel_panel(img, shape, 6, GOLD, MAROON if frame == 1 else PURPLE, gloss=0.2)
    ins = shape.inset(6).mask(w, h)
    # A diagonal shine that sweeps across the badge over the frames.
    pos = {1: -60, 2: 0, 3: 60}[frame]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    band = np.exp(-(((xx - yy) - pos) / 12.0) ** 2)
    gfx.add_light(img, (1, 1, 1), band * ins, 0.35)
    draw_text(img, "MORE", 24, 50, 50, TEXT_GOLD, stroke=2, shadow=2)
    return img


for _f in (1, 2, 3):
    picture("A1_More_%d.png" % _f)(lambda _f=_f: more_badge(_f))


# ================================================================================ particle textures


def banknote(w, h, stops, ink, text):
    img = canvas(w, h)
    note = RRect(1, 1, w - 1, h - 1, 3)
    over(img, gfx.hgrad(w, h, stops), note.mask(w, h))
    edge = np.clip(note.mask(w, h) - note.inset(1.5).mask(w, h), 0, 1)
    over(img, solid(w, h, ink), edge, opacity=0.8)
    over(img, solid(w, h, (1, 1, 1, 0.35)), Ellipse(w * 0.18, h * 0.2, w * 0.18 + h * 0.6, h * 0.8).mask(w, h))
    draw_text(img, text, h * 0.42, w * 0.68, h * 0.5, ink)
    return img


@picture("ParticleNote20.png")
def note20():
    return banknote(48, 26, [(0.0, hexc("#c6e87a")), (0.5, hexc("#8ed06a")), (1.0, hexc("#b8e088"))],
                    hexc("#2a5a1a"), "20")


@picture("ParticleNote500.png")
def note500():
    return banknote(64, 32, [(0.0, hexc("#e8d8a0")), (0.35, hexc("#ffd84a")), (0.65, hexc("#c8b070")),
                             (1.0, hexc("#f0e0a8"))], hexc("#5a3a08"), "500")


@picture("ParticleSpark.png")
def spark():
    w = h = 32
    img = canvas(w, h)
    over(img, radial(w, h, 16, 16, 16, [(0.0, (1, 1, 1, 1)), (0.25, (1, 0.95, 0.8, 0.7)), (1.0, (1, 0.9, 0.6, 0))]))
    star = Poly([(16, 0), (18, 14), (32, 16), (18, 18), (16, 32), (14, 18), (0, 16), (14, 14)])
    over(img, solid(w, h, (1, 1, 1, 1)), star.mask(w, h))
    return img


@picture("ParticleRing.png")
def ring():
    w = h = 64
    img = canvas(w, h)
    m = blur(ring_mask(w, h, 32, 32, 29, 24), 1.5)
    over(img, solid(w, h, (1, 1, 1, 1)), np.clip(m * 1.3, 0, 1))
    return img


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, fn in PICTURES:
        img = fn()
        gfx.save(img, os.path.join(out, name))
        print("%s %dx%d" % (name, img.shape[1], img.shape[0]))


if __name__ == "__main__":
    main()
