#!/usr/bin/python3
# Makes the page's icons from the game's pictures: the middle of the stadium of QZM_Bg_Main.jpg behind
# the title of Title.png. Run by hand after a picture changes (needs python3-pil, and zopfli, whose
# zopflipng packs each icon again, losslessly, about an eighth smaller); the PNGs are committed.
#   web/make_icons.py
import os
import subprocess

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
assets = os.path.join(here, '..', 'assets')
stadium = Image.open(os.path.join(assets, 'QZM_Bg_Main.jpg')).convert('RGBA')
title = Image.open(os.path.join(assets, 'Title.png')).convert('RGBA')

# The middle square: the night sky above the pitch.
side = stadium.height
left = (stadium.width - side) // 2
sky = stadium.crop((left, 0, left + side, side))


def icon(size, title_part):
    base = sky.resize((size, size), Image.LANCZOS)
    w = int(size * title_part)
    h = int(title.height * w / title.width)
    t = title.resize((w, h), Image.LANCZOS)
    base.alpha_composite(t, ((size - w) // 2, (size - h) // 2))
    # A palette of 256 colours keeps the icons small; they are downloaded with the game.
    return base.convert('RGB').quantize(256, dither=Image.FLOYDSTEINBERG)


def save(image, name):
    path = os.path.join(here, name)
    image.save(path, optimize=True)
    subprocess.run(['zopflipng', '-y', '-m', path, path], check=True, stdout=subprocess.DEVNULL)


save(icon(192, 0.96), 'icon-192.png')
save(icon(512, 0.96), 'icon-512.png')
# A maskable icon keeps its content inside the middle 80% circle.
save(icon(512, 0.74), 'icon-maskable-512.png')
