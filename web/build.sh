#!/usr/bin/env bash
# Builds the browser version into build/web: the page, howzat.js + howzat.wasm, the asset package
# howzat.data, the manifest, the icons and the service worker with its file list.
#   web/build.sh            (then web/serve.py serves build/web)
# Uses Debian's emscripten (no ports are fetched). The bank generator and the asset folder (with the
# fonts) come from a host build in build/web-host, made with the project's own CMake files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=$root/build/web-host
cmake_dir=$root/build/web-cmake
out=$root/build/web
jobs=${JOBS:-$(nproc)}

# Debian's emscripten finds acorn (for its JavaScript optimizer) through NODE_PATH.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$' || true)
if [ -z "$acorn" ]; then
  echo "web/build.sh: node-acorn is missing: run scripts/setup.sh" >&2
  exit 1
fi
export NODE_PATH=$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}
command -v emcmake >/dev/null || { echo "web/build.sh: emscripten is missing: run scripts/setup.sh" >&2; exit 1; }

# RelWithDebInfo as in the default preset (g++ 12 at -O3 warns falsely in bankgen).
if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOWZAT_TESTS=OFF -DHOWZAT_BENCH=OFF >/dev/null
fi
cmake --build "$host" -j "$jobs" --target howzat_bankgen howzat_assets

if [ ! -f "$cmake_dir/CMakeCache.txt" ]; then
  emcmake cmake -S "$root/web" -B "$cmake_dir" -DHOWZAT_HOST_BUILD="$host" -DHOWZAT_WEB_OUT="$out" >/dev/null
fi
cmake --build "$cmake_dir" -j "$jobs"

# The page and what it links to.
cp "$root/web/index.html" "$root/web/manifest.webmanifest" "$root"/web/icon-*.png "$out/"

# The service worker caches every file of the folder; its version changes with any of them.
files=(./ index.html manifest.webmanifest howzat.js howzat.wasm howzat.data)
for f in "$out"/icon-*.png; do files+=("$(basename "$f")"); done
version=$(cd "$out" && cat "${files[@]:1}" "$root/web/sw.js" | sha256sum | cut -c1-16)
list=$(printf '"%s",' "${files[@]}")
sed -e "s|__HOWZAT_VERSION__|$version|" -e "s|__HOWZAT_FILES__|[${list%,}]|" "$root/web/sw.js" > "$out/sw.js"
echo "web/build.sh: built $out (version $version)"
