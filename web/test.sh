#!/usr/bin/env bash
# The browser tests: builds the web version, serves it on a free loopback port, runs tests/web in
# Debian's Chromium (playwright-core from npm, installed from the lock file), stops the server, prints
# "N passed, N failed", the download sizes and the load figures measured under the mobile profile
# (tests/web/delivery.test.mjs), and exits non-zero on a failure. The files run one at a time, so the
# measured load has the machine to itself.
#   web/test.sh            (HOWZAT_UPDATE_REFERENCE=1 rewrites tests/render/reference/web_play.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/web/build.sh"

tests=$root/tests/web
if [ ! -d "$tests/node_modules/playwright-core" ] || [ "$tests/package-lock.json" -nt "$tests/node_modules" ]; then
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
fi

log=$(mktemp)
/usr/bin/python3 "$root/web/serve.py" --port 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
url=
for _ in $(seq 100); do
  url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$log" || true)
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "web/test.sh: the server did not start" >&2; cat "$log" >&2; exit 1; }

status=0
report=$(mktemp)
(cd "$tests" && HOWZAT_WEB_URL=$url node --test --test-concurrency=1 --test-reporter=tap \
  --test-reporter-destination=stdout --test-reporter=tap --test-reporter-destination="$report" \
  web.test.mjs access.test.mjs update.test.mjs heal.test.mjs headers.test.mjs delivery.test.mjs) || status=$?
figures=$(grep -E '^ *# (\\)?# figure' "$report" | sed -E 's/^ *# (\\)?# figure /web: /' || true)
passed=$(grep -c '^ok ' "$report" || true)
failed=$(grep -c '^not ok ' "$report" || true)
rm -f "$report"

out=$root/build/web
gz() { gzip -9c "$out/$1" | wc -c; }
code=$(( $(gz howzat.js) + $(gz howzat.wasm) ))
all=0
for f in "$out"/*; do [[ $f == *.br ]] || all=$(( all + $(gz "$(basename "$f")") )); done
# What web/serve.py sends a browser that takes Brotli: the build's .br copies.
sent=$(( $(wc -c <"$out/howzat.js.br") + $(wc -c <"$out/howzat.wasm.br") ))
echo "web: howzat.wasm + howzat.js gzipped $((code / 1024)) KB (target 300 KB), as Brotli (as sent) $((sent / 1024)) KB; whole first load gzipped $((all / 1024)) KB (target 1536 KB)"
[ -n "$figures" ] && echo "$figures"
echo "$passed passed, $failed failed"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
