#!/usr/bin/env bash
# Rebuilds every committed file in assets/ from the generators in tools/, then writes
# assets/manifest.txt and a review contact sheet (build/contact-sheet.png, not committed).
# Same tools, same bytes: the generators use fixed seeds and write no time stamps.
# Needs python3-pil, python3-numpy, sox, lame and pngquant (scripts/apt-packages.txt); the game build
# needs none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/tools
out=$root/assets
sheet=${HOWZAT_CONTACT_SHEET:-$root/build/contact-sheet.png}
py=/usr/bin/python3   # Debian's python, where python3-pil and python3-numpy live

for cmd in sox lame pngquant "$py"; do
  command -v "$cmd" >/dev/null || { echo "make_assets: $cmd is missing (run scripts/setup.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/assets"

echo "make_assets: pictures" >&2
"$py" "$tools/make_pictures.py" "$tmp/assets" > "$tmp/pictures.txt"
# Every picture, however drawn, is shrunk as it will be shipped; one kept as JPEG is renamed .jpg.
"$py" "$tools/compress_pictures.py" "$tmp/assets" > "$tmp/compressed.txt"
# The manifest lists the pictures under the names they are kept as.
awk 'NR == FNR {kept[$1] = $2; next} {$1 = kept[$1]; print}' "$tmp/compressed.txt" "$tmp/pictures.txt" > "$tmp/kept.txt"
echo "make_assets: sounds" >&2
"$py" "$tools/make_sounds.py" "$tmp/assets" > "$tmp/sounds.txt"
echo "make_assets: particles" >&2
"$py" "$tools/make_particles.py" "$tmp/assets" > "$tmp/particles.txt"

{
  echo "# Every asset file of Howzat, written by tools/make_assets.sh. Pictures: name WxH."
  sort "$tmp/kept.txt"
  awk '{print $1}' "$tmp/sounds.txt" | sort
  awk '{print $1}' "$tmp/particles.txt" | sort
} > "$tmp/assets/manifest.txt"

# Replace the folder's contents only once everything was made.
mkdir -p "$out"
find "$out" -maxdepth 1 -type f \( -name '*.png' -o -name '*.jpg' -o -name '*.mp3' -o -name '*.plist' -o -name 'manifest.txt' \) -delete
cp "$tmp/assets/"* "$out/"

"$py" "$tools/contact_sheet.py" "$out" "$sheet"
cat "$tmp/sounds.txt" >&2
echo "make_assets: $(grep -vc '^#' "$out/manifest.txt") assets in $out; contact sheet $sheet" >&2
