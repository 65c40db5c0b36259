#!/usr/bin/python3
"""Shrinks every picture of a folder in place, keeping its look at phone size.

usage: compress_pictures.py DIR

An opaque picture of at least 256 x 256 (a full-screen background) may become a baseline JPEG at
quality 80 with 4:2:0 chroma: photographic gradients and grain cost a fraction of their PNG size. Every
other picture is quantised to a palette of at most 256 colours with alpha by pngquant (Floyd-Steinberg
dithering, speed 1, no metadata), unless pngquant cannot keep it within its quality range. The smallest
of the candidates and the original is kept, under a name that says its type: a JPEG replaces NAME.png
with NAME.jpg (the game maps its own name to that file, core/AppDelegate.cpp). Both encoders are
deterministic, so the same input gives the same bytes.
Prints one line per picture: name drawn, name kept, bytes before, bytes after, the kind kept and the
PSNR (dB) of the kept pixels against the original (inf for a lossless keep), so a change of look shows
in the log.
"""
import io
import math
import os
import subprocess
import sys

import numpy as np
from PIL import Image

JPEG_QUALITY = 80
JPEG_MIN_SIDE = 256
PNGQUANT = ["pngquant", "--quality", "75-98", "--speed", "1", "--strip", "--force", "-"]


def jpeg(im):
    out = io.BytesIO()
    im.convert("RGB").save(out, "JPEG", quality=JPEG_QUALITY, optimize=True, subsampling=2)
    return out.getvalue()


def quantised(raw):
    r = subprocess.run(PNGQUANT, input=raw, capture_output=True)
    # 99: the picture cannot be kept within the quality range; the original stays.
    if r.returncode == 99:
        return None
    if r.returncode != 0:
        sys.exit("compress_pictures: pngquant failed (%d): %s" % (r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def psnr(a, b):
    x = np.asarray(a.convert("RGBA"), np.float64)
    y = np.asarray(Image.open(io.BytesIO(b)).convert("RGBA"), np.float64)
    # Colour counts where the pixel shows; alpha counts everywhere.
    w = x[..., 3:4] / 255.0
    err = np.concatenate([(x[..., :3] - y[..., :3]) * w, x[..., 3:4] - y[..., 3:4]], axis=2)
    mse = float(np.mean(err ** 2))
    return math.inf if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)


def main():
    folder = sys.argv[1]
    before = after = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".png"):
            continue
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            raw = f.read()
        im = Image.open(io.BytesIO(raw))
        im.load()
        opaque = im.mode == "RGB" or (im.mode == "RGBA" and im.getchannel("A").getextrema()[0] == 255)
        candidates = [("png", raw)]
        q = quantised(raw)
        if q is not None:
            candidates.append(("palette", q))
        if opaque and min(im.size) >= JPEG_MIN_SIDE:
            candidates.append(("jpeg", jpeg(im)))
        kind, data = min(candidates, key=lambda c: len(c[1]))
        kept = name[: -len(".png")] + ".jpg" if kind == "jpeg" else name
        with open(os.path.join(folder, kept), "wb") as f:
            f.write(data)
        if kept != name:
            os.remove(path)
        before += len(raw)
        after += len(data)
        print("%s %s %d %d %s %.1f" % (name, kept, len(raw), len(data), kind, psnr(im, data)))
    print("pictures: %d bytes before, %d after" % (before, after), file=sys.stderr)


if __name__ == "__main__":
    main()
