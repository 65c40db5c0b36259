#!/usr/bin/python3
"""Cuts fonts down to the characters the game can show.

usage: subset_fonts.py OUTDIR FONT.ttf... --text FILE...

The characters kept: printable ASCII (every digit, letter and sign a label may be given), the rupee
sign, the typographic quotes, dashes and ellipsis, the no-break space, and every character of the
--text files (the question bank and the game's sources, where the interface's own texts live). Each
font keeps its kerning and other layout tables for those characters and drops its hinting, which the
game's rasteriser does not use. The output has the input's file name and no time stamp of its own,
so the same fonts and texts give the same bytes. Prints one line per font: name, bytes before, after,
and how many of the wanted characters the font has.
"""
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ALWAYS = "".join(chr(c) for c in range(0x20, 0x7F)) + "\u20b9\u2018\u2019\u201c\u201d\u2013\u2014\u2026\u00a0"


def main():
    # fontTools notes the fonts' early creation dates and the tables it drops; neither matters here.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    args = sys.argv[1:]
    if "--text" not in args or len(args) < 3:
        sys.exit(__doc__)
    split = args.index("--text")
    outdir, fonts, texts = args[0], args[1:split], args[split + 1:]
    wanted = set(ALWAYS)
    for path in texts:
        with open(path, encoding="utf-8") as f:
            wanted.update(c for c in f.read() if c.isprintable())
    os.makedirs(outdir, exist_ok=True)
    options = subset.Options()
    options.layout_features = ["*"]
    options.hinting = False
    options.name_IDs = ["*"]
    options.notdef_outline = True
    for path in fonts:
        font = TTFont(path, recalcTimestamp=False)
        have = set(font.getBestCmap())
        kept = sorted(ord(c) for c in wanted if ord(c) in have)
        s = subset.Subsetter(options)
        s.populate(unicodes=kept)
        s.subset(font)
        out = os.path.join(outdir, os.path.basename(path))
        font.save(out)
        print("%s %d %d %d/%d" % (os.path.basename(path), os.path.getsize(path), os.path.getsize(out), len(kept),
                                  len(wanted)))


if __name__ == "__main__":
    main()
