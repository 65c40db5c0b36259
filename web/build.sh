#!/usr/bin/env bash
# Builds the browser version into build/web: the page, howzat.js + howzat.wasm, the asset packages
# (howzat-first.data, howzat-menu.data, howzat-game.data), the picture decoder's worker, the manifest,
# the icons and the service worker with its file list, and each downloaded file Brotli-compressed (.br).
#   web/build.sh            (then web/serve.py serves build/web)
# Uses Debian's emscripten (no ports are fetched) through the web preset (build/wasm), which also
# makes the built asset folder with the fonts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/wasm
out=$root/build/web
jobs=${JOBS:-$(nproc)}

# Debian's emscripten finds acorn (for its JavaScript optimizer) through NODE_PATH, which the preset
# sets to Debian's node module folder.
[ -f /usr/share/nodejs/acorn/package.json ] ||
  { echo "web/build.sh: node-acorn is missing: run scripts/setup.sh" >&2; exit 1; }
command -v emcc >/dev/null || { echo "web/build.sh: emscripten is missing: run scripts/setup.sh" >&2; exit 1; }
command -v brotli >/dev/null || { echo "web/build.sh: brotli is missing: run scripts/setup.sh" >&2; exit 1; }

# Closure Compiler, which the link runs on the program's script, from the npm lock (web/package.json).
if [ ! -d "$root/web/node_modules/google-closure-compiler" ] || [ "$root/web/package-lock.json" -nt "$root/web/node_modules" ]; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
fi

cd "$root"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

# The assets as the browser gets them: the built asset folder with its fonts cut down to the characters
# the game shows (the question bank and the game's own texts), in the packages web/packages.txt
# names: the splash's, the menu's, then the rest of the game's (web/pack.py).
py=/usr/bin/python3
stage=$root/build/web-assets
rm -rf "$stage" && mkdir -p "$stage"
find "$build/assets" -maxdepth 1 -type f ! -name manifest.txt -exec cp {} "$stage/" \;
"$py" "$root/tools/subset_fonts.py" "$stage" "$build"/assets/*.ttf --text "$root/bank/questions.tsv" \
  "$root"/core/*.cpp "$root"/menus/*.cpp "$root"/play/*.cpp "$root"/popups/*.cpp "$root"/ui/*.cpp >/dev/null
rm -f "$out"/howzat*.data "$out"/*.br "$out"/page.css "$out"/page.js
toc=$("$py" "$root/web/pack.py" "$stage" "$out" "$root/web/packages.txt")

# The page and what it links to.
cp "$root/web/manifest.webmanifest" "$root/web/decode.js" "$root"/web/icon-*.png "$out/"

# The service worker caches every file the game and its tab need; its version changes with any file of
# the folder. The home-screen icons (512 px) stay out of its list: the browser fetches them itself if
# the game is installed, so a visit that does not install it never downloads them.
files=(./ index.html manifest.webmanifest decode.js howzat.js howzat.wasm)
for f in "$out"/howzat-*.data "$out"/icon-192.png; do files+=("$(basename "$f")"); done
# The version: the built files and the page's sources (the page is written below, with it in it).
version=$(cd "$out" && cat "${files[@]:2}" icon-*512.png "$root/web/index.html" "$root/web/page.js" "$root/web/page.css" \
  "$root/web/sw.js" "$root/web/csp.txt" "$build/app.txt" | sha256sum | cut -c1-16)
# The page gets the version, the package table (JSON), its style (web/page.css) and its script
# (web/page.js, as the program's: short local names, no comments, web/minify.js), both inline so its
# first paint and its script wait for no request, the Content-Security-Policy (web/csp.txt, allowing
# just that style and that script by their SHA-256) and the application's constants (the title, the
# frame's aspect range and the backdrop colour, as the build gave them to the game: app.txt) and the
# program's size.
# web/serve.py sends the policy the page carries; a static host is given it below.
emscripten=$(em-config EMSCRIPTEN_ROOT)
policy=$("$py" - "$root/web" "$out" "$version" "$toc" "$build/app.txt" "$emscripten" <<'PY'
import base64, hashlib, html, os, subprocess, sys
web, out, version, toc, app_txt, emscripten = sys.argv[1:7]
app = dict(line.split('=', 1) for line in open(app_txt, encoding='utf-8').read().splitlines() if '=' in line)
values = {'__HOWZAT_VERSION__': version, '__HOWZAT_PACKAGES__': toc.replace('</', '<\\/'),
          '__HOWZAT_TITLE__': html.escape(app['title']), '__HOWZAT_MIN_ASPECT__': app['minAspect'],
          '__HOWZAT_MAX_ASPECT__': app['maxAspect'], '__HOWZAT_BACKDROP__': app['backdrop'],
          '__HOWZAT_PROGRAM_SIZE__': str(os.path.getsize(os.path.join(out, 'howzat.wasm')))}
def filled(name):
    text = open(os.path.join(web, name), encoding='utf-8').read()
    for key, value in values.items():
        text = text.replace(key, value)
    return text
def sha256(text):
    return base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode()
style = filled('page.css')
script_file = os.path.join(out, 'page.js')
open(script_file, 'w', encoding='utf-8').write(filled('page.js'))
subprocess.run(['node', os.path.join(web, 'minify.js'), emscripten, script_file], check=True)
script = open(script_file, encoding='utf-8').read()
os.remove(script_file)
# Text that would end the element early (or, for a script, change how the page reads it).
if '</' in style:
    sys.exit('web/build.sh: web/page.css holds "</", which would end the page\'s <style> early')
if '</script' in script.lower() or '<!--' in script:
    sys.exit('web/build.sh: web/page.js holds "</script" or "<!--", which the page would not read as script')
policy = open(os.path.join(web, 'csp.txt'), encoding='utf-8').read().strip()
policy = policy.replace('__HOWZAT_STYLE_SHA256__', sha256(style)).replace('__HOWZAT_SCRIPT_SHA256__', sha256(script))
values.update({'__HOWZAT_STYLE__': style, '__HOWZAT_SCRIPT__': script, '__HOWZAT_CSP__': html.escape(policy)})
open(os.path.join(out, 'index.html'), 'w', encoding='utf-8').write(filled('index.html'))
print(policy)
PY
)
# The picture decoder's worker as the program's too (web/minify.js): with the page's script, 2.5 KB less
# of Brotli.
node "$root/web/minify.js" "$emscripten" "$out/decode.js"
# The worker gets the version and each file's size and SHA-256, which it checks every copy against
# ("./" is the page, index.html).
"$py" - "$root/web/sw.js" "$out" "$version" "${files[@]}" <<'PY'
import hashlib, json, os, sys
src, out, version, *files = sys.argv[1:]
table = {}
for name in files:
    data = open(os.path.join(out, 'index.html' if name == './' else name), 'rb').read()
    table[name] = [len(data), hashlib.sha256(data).hexdigest()]
worker = open(src, encoding='utf-8').read()
worker = worker.replace('__HOWZAT_VERSION__', version).replace('__HOWZAT_FILES__', json.dumps(table, separators=(',', ':')))
open(os.path.join(out, 'sw.js'), 'w', encoding='utf-8').write(worker)
PY
# Each file the browser downloads also as Brotli at its best (X.br beside X), which web/serve.py and a
# static host serve to a browser that accepts it: the program is a sixth smaller than gzipped. Kept
# only where it is smaller (not the PNGs). X.br is written after X, so X written again later is
# newer than its .br, which serve.py then leaves alone.
for f in "$out"/*; do
  case $f in *.png|*.br) continue ;; esac
  brotli -q 11 -f -n -o "$f.br" "$f" && chmod 644 "$f.br"
  [ "$(stat -c %s "$f.br")" -lt "$(stat -c %s "$f")" ] || rm -f "$f.br"
done
echo "web/build.sh: built $out (version $version)"
echo "web/build.sh: the header a static host sends with every file: Content-Security-Policy: $policy"
