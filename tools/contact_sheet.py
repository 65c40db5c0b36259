#!/usr/bin/python3
"""Writes one review picture showing every PNG of a folder with its name and size.

usage: contact_sheet.py ASSETDIR OUT.png
Pictures are shrunk to fit their cell (never enlarged) over a checkerboard, so transparency shows.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H, LABEL_H, COLS = 300, 230, 34, 6
FONT = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf"


def checker(w, h, size=10):
    im = Image.new("RGB", (w, h), (90, 90, 100))
    d = ImageDraw.Draw(im)
    for y in range(0, h, size):
        for x in range((y // size) % 2 * size, w, size * 2):
            d.rectangle((x, y, x + size - 1, y + size - 1), fill=(130, 130, 142))
    return im


def main():
    src, out = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(src) if n.endswith((".png", ".jpg")))
    rows = (len(names) + COLS - 1) // COLS
    sheet = Image.new("RGB", (COLS * CELL_W, rows * (CELL_H + LABEL_H) + 50), (24, 16, 44))
    d = ImageDraw.Draw(sheet)
    f = ImageFont.truetype(FONT, 15)
    d.text((10, 12), "Howzat assets: %d pictures" % len(names), font=ImageFont.truetype(FONT, 24),
           fill=(255, 220, 110))
    for i, n in enumerate(names):
        im = Image.open(os.path.join(src, n)).convert("RGBA")
        cx, cy = (i % COLS) * CELL_W, 50 + (i // COLS) * (CELL_H + LABEL_H)
        k = min(1.0, (CELL_W - 12) / im.width, (CELL_H - 12) / im.height)
        tw, th = max(1, int(im.width * k)), max(1, int(im.height * k))
        thumb = im.resize((tw, th), Image.LANCZOS) if k < 1.0 else im
        ox, oy = cx + (CELL_W - tw) // 2, cy + (CELL_H - th) // 2
        sheet.paste(checker(tw, th), (ox, oy))
        sheet.paste(thumb, (ox, oy), thumb)
        d.text((cx + 6, cy + CELL_H + 2), n, font=f, fill=(240, 240, 255))
        d.text((cx + 6, cy + CELL_H + 18), "%d x %d" % (im.width, im.height), font=f, fill=(200, 190, 240))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    sheet.save(out, format="PNG", optimize=True)


if __name__ == "__main__":
    main()
