#!/usr/bin/env bash
# make bench: builds the benchmarks in build/bench (Release), measures every figure and prints one
# markdown table. The comparison with LÖVE runs both programs on the same scene for the same frames,
# in turns, under one xvfb-run with Mesa's software GL.
#
#   bench/run.sh                      # ROUNDS=5 FRAMES=600 by default
#   ROUNDS=9 FRAMES=1200 bench/run.sh
set -euo pipefail

cd "$(dirname "$0")/.."
ROUNDS=${ROUNDS:-5}
FRAMES=${FRAMES:-600}
BUILD=build/bench
JOBS=${JOBS:-$(nproc)}
OUT=$BUILD/bench/results
export LIBGL_ALWAYS_SOFTWARE=1

# Packages only the benchmarks need (love; x11-utils and libxtst6 for the desktop at rest); the build's own come from scripts/setup.sh.
need=()
for p in love xvfb xauth x11-utils libxtst6; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "bench: missing Debian packages ${need[*]}; install them as root" >&2
    exit 1
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The bench preset (Release; g++ 12 at -O3 reports a false -Wrestrict inside std::string for
# tools/bankgen, which stays a warning there) builds the programs below.
mkdir -p "$OUT"
{
  cmake --preset bench
  cmake --build --preset bench -j "$JOBS"
} >"$OUT/build.log" 2>&1 || { tail -30 "$OUT/build.log" >&2; exit 1; }
bin=$BUILD/bench
launch=$bin/howzat-bench-launch

median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
field() { grep -o "$1=[-0-9.na]*" | head -1 | cut -d= -f2; }
verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN {ok = (op == "<=") ? v <= t : v >= t; print ok ? "met" : "**missed**"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "bench: engine frame (Google Benchmark)" >&2
"$bin/howzat_bench" --benchmark_repetitions="$ROUNDS" --benchmark_format=csv 2>/dev/null >"$OUT/frame.csv"
frame_us=$(grep '^"BM_PlayScreenPollFrame[^"]*_median"' "$OUT/frame.csv" | awk -F, '{printf "%.2f", $4 / 1000}')
nodes_us=$(grep '^"BM_Frame200Nodes50Actions_median"' "$OUT/frame.csv" | awk -F, '{printf "%.2f", $4 / 1000}')
# Telling a still frame of the waiting play screen from the one drawn: what each way costs.
still_ns() { grep "^\"BM_StillFrame$1_median\"" "$OUT/frame.csv" | awk -F, '{printf "%.0f", $4}'; }
still_build=$(still_ns BuildList); still_compare=$(still_ns ByteCompare); still_hash=$(still_ns Hash)

echo "bench: whole won game, headless" >&2
game_s=$("$bin/howzat-bench-wonscript" "$OUT/won.txt" | grep -o '[0-9.]* s of game' | cut -d' ' -f1)
for _ in $(seq "$ROUNDS"); do
  "$launch" ok "$BUILD/app/howzat-headless" --seed 1 --script "$OUT/won.txt" | tail -1 | field wall_ms
done >"$OUT/won.ms"
won_ms=$(median <"$OUT/won.ms")
won_x=$(awk -v g="$game_s" -v w="$won_ms" 'BEGIN {printf "%.0f", g * 1000 / w}')

echo "bench: start-up offscreen, draw calls" >&2
printf 'frames 1\nrenderstats\nquit\n' >"$OUT/first.txt"
for _ in $(seq "$ROUNDS"); do
  "$launch" drawCalls "$BUILD/app/howzat-headless" --render --script "$OUT/first.txt" | tail -1 | field first_ms
done >"$OUT/startup.ms"
startup_ms=$(median <"$OUT/startup.ms")
# The play screen during the audience poll, as the game shows it.
cat >"$OUT/poll.txt" <<'EOF'
frames 60
step 2.6
tapnode playButton
step 2
step 8
tapnode lifelineIcons[1]
tapnode yesButton
step 1.25
state
renderstats
quit
EOF
poll=$("$BUILD/app/howzat-headless" --render --script "$OUT/poll.txt")
grep -q '"lifelineOpen":true' <<<"$poll" || { echo "bench: the poll script did not reach the audience poll" >&2; exit 1; }
draws=$(tail -2 <<<"$poll" | head -1 | grep -o '"drawCalls":[0-9]*' | cut -d: -f2)

echo "bench: frames drawn, offscreen" >&2
json() { grep -o "\"$1\":[0-9.]*" | cut -d: -f2; }
share() { awk -v d="$1" -v t="$2" 'BEGIN {printf "%.1f", 100 * d / t}'; }
# Twenty seconds of the play screen while question 1 waits for its answer (the countdown running).
cat >"$OUT/waiting.txt" <<'EOF'
frames 60
step 2.6
tapnode playButton
step 2
step 9
renderstats
frames 1200
renderstats
quit
EOF
waiting=$("$BUILD/app/howzat-headless" --render --script "$OUT/waiting.txt" | grep framesDrawn)
wait_drawn=$(( $(tail -1 <<<"$waiting" | json framesDrawn) - $(head -1 <<<"$waiting" | json framesDrawn) ))
wait_ticked=$(( $(tail -1 <<<"$waiting" | json framesTicked) - $(head -1 <<<"$waiting" | json framesTicked) ))
wait_share=$(share "$wait_drawn" "$wait_ticked")
# The seeded won game, its figures asked for before it quits.
sed '$d' "$OUT/won.txt" >"$OUT/won-stats.txt"
printf 'renderstats\nquit\n' >>"$OUT/won-stats.txt"
won_stats=$("$BUILD/app/howzat-headless" --render --seed 1 --script "$OUT/won-stats.txt" | grep framesDrawn | tail -1)
won_drawn=$(json framesDrawn <<<"$won_stats"); won_ticked=$(json framesTicked <<<"$won_stats")
won_share=$(share "$won_drawn" "$won_ticked")

echo "bench: desktop game and the LÖVE comparison under xvfb-run ($ROUNDS rounds of $FRAMES frames)" >&2
xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  set -u
  bin=$1; build=$2; out=$3; rounds=$4; frames=$5
  "$build/app/howzat" --frames "$frames" --stats --settings "$out/desktop-settings.txt" >"$out/desktop.txt" 2>&1 || true
  # The seeded won game played in the window, drawing only what changed, then drawing every frame.
  "$build/app/howzat" --seed 1 --script "$out/won.txt" --stats --settings "$out/desktop-settings.txt" \
    >/dev/null 2>"$out/desktop-won.txt" || true
  "$build/app/howzat" --seed 1 --script "$out/won.txt" --stats --draw-every-frame \
    --settings "$out/desktop-settings.txt" >/dev/null 2>"$out/desktop-won-all.txt" || true
  : >"$out/ours.txt"; : >"$out/love.txt"
  for r in $(seq "$rounds"); do
    # Turns alternate, and so does who goes first.
    if ((r % 2)); then order="ours love"; else order="love ours"; fi
    for who in $order; do
      if [[ $who == ours ]]; then
        "$bin/howzat-bench-launch" first-frame "$bin/howzat-bench-scene" --frames "$frames" | tr "\n" " " >>"$out/ours.txt"
        echo >>"$out/ours.txt"
      else
        "$bin/howzat-bench-launch" first-frame love bench/love "$build/assets" "$frames" | tr "\n" " " >>"$out/love.txt"
        echo >>"$out/love.txt"
      fi
    done
  done
  "$bin/howzat-bench-launch" first-frame "$bin/howzat-bench-scene" --frames "$frames" --empty | tr "\n" " " >"$out/ours-empty.txt"
  "$bin/howzat-bench-launch" first-frame love bench/love "$build/assets" "$frames" - empty | tr "\n" " " >"$out/love-empty.txt"
  # One textured quad and nothing else, in turns as the scene: the floor of both.
  : >"$out/ours-quad.txt"; : >"$out/love-quad.txt"
  for r in $(seq "$rounds"); do
    "$bin/howzat-bench-launch" first-frame "$bin/howzat-bench-scene" --frames "$frames" --one-quad | tr "\n" " " >>"$out/ours-quad.txt"
    echo >>"$out/ours-quad.txt"
    "$bin/howzat-bench-launch" first-frame love bench/love "$build/assets" "$frames" - quad | tr "\n" " " >>"$out/love-quad.txt"
    echo >>"$out/love-quad.txt"
  done
  # The desktop game at rest: a question waiting for its answer, the window sleeping between counts.
  python3 bench/desktop_rest.py "$build/app/howzat" 30 >"$out/desktop-rest.txt" 2>&1 || true
' bench "$bin" "$BUILD" "$OUT" "$ROUNDS" "$FRAMES"

desktop_rss=$(grep -o 'peak RSS [0-9]* MB' "$OUT/desktop.txt" | grep -o '[0-9]*' || echo nan)
col() { field "$2" <"$1" | median; }
col_all() { while read -r line; do field "$2" <<<"$line"; done <"$1" | median; }
o_main=$(col_all "$OUT/ours.txt" main_cpu_ms); l_main=$(col_all "$OUT/love.txt" main_cpu_ms)
o_total=$(col_all "$OUT/ours.txt" total_cpu_ms); l_total=$(col_all "$OUT/love.txt" total_cpu_ms)
o_first=$(col_all "$OUT/ours.txt" first_ms); l_first=$(col_all "$OUT/love.txt" first_ms)
o_rss=$(col_all "$OUT/ours.txt" peak_rss_mb); l_rss=$(col_all "$OUT/love.txt" peak_rss_mb)
o_draws=$(col_all "$OUT/ours.txt" draw_calls); l_draws=$(col_all "$OUT/love.txt" draw_calls)
o_notes=$(col_all "$OUT/ours.txt" particles); l_notes=$(col_all "$OUT/love.txt" particles)
oe_main=$(col "$OUT/ours-empty.txt" main_cpu_ms); le_main=$(col "$OUT/love-empty.txt" main_cpu_ms)
oe_first=$(col "$OUT/ours-empty.txt" first_ms); le_first=$(col "$OUT/love-empty.txt" first_ms)
oe_rss=$(col "$OUT/ours-empty.txt" peak_rss_mb); le_rss=$(col "$OUT/love-empty.txt" peak_rss_mb)
r_main=$(ratio "$o_main" "$l_main"); r_first=$(ratio "$o_first" "$l_first"); r_rss=$(ratio "$o_rss" "$l_rss")
oq_rss=$(col_all "$OUT/ours-quad.txt" peak_rss_mb); lq_rss=$(col_all "$OUT/love-quad.txt" peak_rss_mb)
o_above=$(awk -v a="$o_rss" -v b="$oq_rss" 'BEGIN {printf "%.1f", a - b}')
l_above=$(awk -v a="$l_rss" -v b="$lq_rss" 'BEGIN {printf "%.1f", a - b}')
r_above=$(ratio "$o_above" "$l_above")
# Whole-process CPU per minute of game, from the desktop's --stats line ("X s CPU ... for Y s of game").
per_minute() { grep -o '[0-9.]* s CPU in the whole process since start for [0-9.]* s of game' "$1" |
  awk '{printf "%.2f", $1 * 60 / $11}'; }
d_min=$(per_minute "$OUT/desktop-won.txt"); d_all_min=$(per_minute "$OUT/desktop-won-all.txt")
d_frames=$(grep -o '[0-9]* frames ticked, [0-9]* drawn' "$OUT/desktop-won.txt" | awk '{printf "%d of %d", $4, $1}')
d_share=$(grep -o 'drawn ([0-9.]* %)' "$OUT/desktop-won.txt" | grep -o '[0-9.]*')
r_min=$(ratio "${d_min:-nan}" "${d_all_min:-nan}")
d_won_rss=$(grep -o 'peak RSS [0-9]* MB' "$OUT/desktop-won.txt" | grep -o '[0-9]*' || echo nan)
r_won_rss=$(ratio "$d_won_rss" "$l_rss")
rest_main=$(field main_cpu_s_per_min <"$OUT/desktop-rest.txt"); rest_all=$(field process_cpu_s_per_min <"$OUT/desktop-rest.txt")
rest_reached=$(field question_reached <"$OUT/desktop-rest.txt")
l_min=$(awk -v c="$l_total" 'BEGIN {printf "%.2f", c * 3600 / 1000}')

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo '?')
cat <<EOF
Machine: $cpu, $(nproc) threads, load average $(cut -d' ' -f1-3 /proc/loadavg); Debian $(cat /etc/debian_version), Mesa $mesa (llvmpipe), LÖVE $(love --version 2>/dev/null | grep -o '[0-9][0-9.]*' | head -1). Command: \`make bench\` (ROUNDS=$ROUNDS, FRAMES=$FRAMES; medians).

| Figure | Ours | Target | LÖVE 11.4 | |
|---|---|---|---|---|
| Engine frame, play screen in the audience poll with banknotes (tick + draw list, headless) | $frame_us µs | ≤ 20 µs | | $(verdict "$frame_us" 20 "<=") |
| Engine frame, 200 nodes and 50 actions | $nodes_us µs | | | |
| A still frame told from the one drawn (waiting play screen): byte compare of the draw lists / 64-bit hash of the list / building the list (what tracking changes in the nodes could save at most) | $still_compare ns / $still_hash ns / $still_build ns | | | |
| Whole won game headless ($game_s s of game, one process) | ${won_ms} ms = ${won_x} × real time | ≥ 2000 × | | $(verdict "$won_x" 2000 ">=") |
| Start-up offscreen, process start to first frame presented | $startup_ms ms | ≤ 100 ms | | $(verdict "$startup_ms" 100 "<=") |
| Draw calls per frame, play screen in the poll (offscreen / scene with banknotes) | $draws / $o_draws | ≤ 10 | $l_draws | $(verdict "$draws" 10 "<=") |
| Peak RSS, desktop game (xvfb, software GL, $FRAMES frames) | $desktop_rss MB | ≤ 60 MB | | $(verdict "$desktop_rss" 60 "<=") |
| Scene: main-thread CPU per frame | $o_main ms | ≤ 0.2 × LÖVE | $l_main ms | $r_main × $(verdict "$r_main" 0.2 "<=") |
| Scene: total CPU per frame (Mesa's rasteriser threads included) | $o_total ms | | $l_total ms | $(ratio "$o_total" "$l_total") × |
| Scene: start-up to first frame presented | $o_first ms | ≤ 0.3 × LÖVE | $l_first ms | $r_first × $(verdict "$r_first" 0.3 "<=") |
| Scene: peak memory (RSS) | $o_rss MB | ≤ 0.5 × LÖVE | $l_rss MB | $r_rss × $(verdict "$r_rss" 0.5 "<=") |
| One textured quad, nothing else (the floor): peak memory | $oq_rss MB | | $lq_rss MB | |
| Scene: peak memory above the one-quad floor | $o_above MB | ≤ 0.8 × LÖVE | $l_above MB | $r_above × $(verdict "$r_above" 0.8 "<=") |
| Peak RSS, desktop window, seeded won game (MB, one run) against LÖVE's scene | $d_won_rss MB | ≤ LÖVE's scene | $l_rss MB | $r_won_rss × $(verdict "$r_won_rss" 1 "<=") |
| Desktop window at rest, a question waiting for its answer (30 s; question reached: ${rest_reached:-?}): main-thread CPU per minute / whole process (mixer's audio thread included) | ${rest_main:-nan} s / ${rest_all:-nan} s | ≤ 0.2 s | | $(verdict "${rest_main:-nan}" 0.2 "<=") |
| Frames drawn while a question waits for its answer (offscreen, 20 s) | $wait_drawn of $wait_ticked = $wait_share % | ≤ 10 % | | $(verdict "$wait_share" 10 "<=") |
| Frames drawn over the seeded won game (offscreen / desktop: $d_frames) | $won_drawn of $won_ticked = $won_share % / $d_share % | ≤ 50 % | | $(verdict "$won_share" 50 "<=") |
| Desktop window, seeded won game: whole-process CPU per minute of game | $d_min s | ≤ 0.3 × every frame | $l_min s (scene, every frame) | $r_min × $(verdict "$r_min" 0.3 "<=") |
| Desktop window, the same game drawing every frame (--draw-every-frame) | $d_all_min s | | | |
| Scene: banknotes on screen (mean) | $o_notes | | $l_notes | |
| Empty window (clear + present only): main-thread CPU per frame | $oe_main ms | | $le_main ms | |
| Empty window: start-up / peak memory | $oe_first ms / $oe_rss MB | | $le_first ms / $le_rss MB | |
EOF
