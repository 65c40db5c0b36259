#!/usr/bin/env bash
# Remakes the committed seed corpus under fuzz/corpus/ (the protocol scripts and kinds.plist are
# written by hand and left alone). Needs the fuzz build (for seed_settings), python3-pil and
# python3-fonttools.
set -euo pipefail
. "$(dirname "$0")/common.sh"
corpus="$root/fuzz/corpus"
py=/usr/bin/python3

build_fuzzers
"$build/seed_settings" "$corpus/settings"

cp "$root"/assets/{20Rsparticle,PhoneWaveParticle,Tool_Completion_Particle}.plist "$corpus/plist/"

cp "$root"/assets/{ParticleSpark,ParticleNote20,ParticleRing}.png "$corpus/png/"
"$py" - "$corpus/png" <<'PY'
import sys
from PIL import Image
out = sys.argv[1]
im = Image.new('L', (5, 3)); im.putdata([i * 17 for i in range(15)]); im.save(f'{out}/gray.png')
Image.new('LA', (3, 4), (100, 50)).save(f'{out}/gray-alpha.png')
im = Image.new('P', (6, 2)); im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0] + [0] * 759)
im.putdata([0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 2]); im.save(f'{out}/palette-trns.png', transparency=0)
im = Image.new('I;16', (4, 4)); im.putdata([i * 4000 for i in range(16)]); im.save(f'{out}/gray16.png')
Image.new('RGB', (7, 5), (10, 200, 30)).save(f'{out}/rgb.png')
im = Image.new('1', (9, 3)); im.putdata([i % 2 for i in range(27)]); im.save(f'{out}/bilevel.png')
# The backgrounds ship as JPEG: a small baseline and a progressive one.
im = Image.new('RGB', (12, 9)); im.putdata([(i * 9 % 256, 90, i * 2) for i in range(108)])
im.save(f'{out}/baseline.jpg', 'JPEG', quality=80)
im.save(f'{out}/progressive.jpg', 'JPEG', quality=80, progressive=True, subsampling=2)
# A header that lies: one pixel of data under an IHDR claiming 16384 x 16384 (CRC mended).
import io, struct, zlib
b = io.BytesIO(); Image.new('RGBA', (1, 1), (1, 2, 3, 4)).save(b, 'PNG'); png = bytearray(b.getvalue())
png[16:24] = struct.pack('>II', 16384, 16384); png[29:33] = struct.pack('>I', zlib.crc32(bytes(png[12:29])))
open(f'{out}/lying-header.png', 'wb').write(png)
PY

# A few kilobytes of each font the game uses: the glyphs of a short text, with their kerning (GPOS),
# the copyright and licence names kept and the family name dropped.
for f in lato/Lato-Bold liberation/LiberationSans-Regular comfortaa/Comfortaa-Bold; do
  "$py" -m fontTools.subset "/usr/share/fonts/truetype/$f.ttf" --text="Howzat AVTo.,Wy 019–₹" \
    --layout-features=kern --no-hinting --name-IDs=0,13,14 \
    --drop-tables+=DSIG,post,OS/2,GSUB,FFTM,meta,prep,fpgm,cvt,gasp \
    --output-file="$corpus/font/$(basename "$f")-subset.ttf" 2>/dev/null
done
