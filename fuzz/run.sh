#!/usr/bin/env bash
# Long fuzz runs: every target in turn, over its committed seeds (fuzz/corpus/<target>) and a working
# corpus that grows between runs (build/fuzz/corpus/<target>), on every core.
#   fuzz/run.sh SECONDS          each target for SECONDS (default 60)
#   fuzz/run.sh --runs N         each target for N executions in all (split over the jobs)
#   FUZZ_JOBS=8 fuzz/run.sh ...  parallel jobs (default: the number of cores)
#   FUZZ_TARGETS="png font" ...  only these targets
# Prints per target: executions, crashes (crashes, hangs over 10 s, leaks, out of memory), seconds;
# crashing inputs go to build/fuzz/artifacts/. Exits 1 when any target crashed.
set -euo pipefail
. "$(dirname "$0")/common.sh"

seconds=60 runs=0
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?--runs needs a number}
elif [ -n "${1:-}" ]; then
  seconds=$1
fi
jobs=${FUZZ_JOBS:-$(nproc)}
read -r -a chosen <<<"${FUZZ_TARGETS:-${targets[*]}}"

build_fuzzers
mkdir -p "$build/artifacts"
failed=0
for t in "${chosen[@]}"; do
  logs="$build/logs/$t"
  rm -rf "$logs"
  mkdir -p "$logs" "$build/corpus/$t"
  if [ "$runs" -gt 0 ]; then
    limit=(-runs=$(((runs + jobs - 1) / jobs)))
  else
    limit=(-max_total_time="$seconds")
  fi
  start=$(date +%s)
  (cd "$logs" && "$build/fuzz_$t" -jobs="$jobs" -workers="$jobs" "${limit[@]}" -timeout="$input_timeout" $(target_options "$t") \
    -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 "$build/corpus/$t" "$root/fuzz/corpus/$t" \
    >"$logs/driver.log" 2>&1) || true
  elapsed=$(($(date +%s) - start))
  read -r execs crashes < <(summarise "$logs")
  printf '%-9s %12d executions  %d crashes  %6d s  (%d jobs; logs in %s)\n' "$t" "$execs" "$crashes" "$elapsed" \
    "$jobs" "${logs#"$root"/}"
  [ "$crashes" -eq 0 ] || failed=1
done
exit "$failed"
