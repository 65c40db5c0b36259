# Shared by fuzz/run.sh and fuzz/short.sh: where things are and how the targets are built (the fuzz
# preset, in build/fuzz).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"
targets=(plist settings settings_file png font protocol lines)
# A run longer than this for one input counts as a hang.
input_timeout=10

# Extra libFuzzer options per target. Protocol scripts are kept to a few dozen commands: longer ones
# found no new code, only ran slower.
target_options() {
  case "$1" in
    protocol) echo "-max_len=256" ;;
    # A recipe for a line of up to 4 MiB; the driver must stay far below 2 GB whatever the line.
    lines) echo "-max_len=64 -rss_limit_mb=1024" ;;
  esac
}

build_fuzzers() {
  "$root/scripts/setup.sh"
  mkdir -p "$build"
  (cd "$root" && cmake --preset fuzz) >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; return 1; }
  (cd "$root" && cmake --build --preset fuzz -j "${JOBS:-$(nproc)}") >"$build/build.log" 2>&1 ||
    { grep -E "error|Error" "$build/build.log" >&2; return 1; }
}

# Sums one target's job logs (libFuzzer's fuzz-N.log files in $1): prints "EXECUTIONS CRASHES".
summarise() {
  local execs=0 crashes=0 log n
  for log in "$1"/fuzz-*.log; do
    [ -f "$log" ] || continue
    n=$(sed -n 's/^Done \([0-9]*\) runs in.*/\1/p' "$log" | tail -1)
    [ -n "$n" ] || n=$(sed -n 's/^#\([0-9]*\)\t.*/\1/p' "$log" | tail -1)
    execs=$((execs + ${n:-0}))
    if grep -qE "^==[0-9]+==ERROR|deadly signal|^SUMMARY: |Test unit written|ALARM: working on the last Unit" "$log"; then
      crashes=$((crashes + 1))
    fi
  done
  echo "$execs $crashes"
}
