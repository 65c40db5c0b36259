#!/usr/bin/env bash
# The short fuzz run of `make test`: builds the targets and runs each one for FUZZ_SECONDS (default
# 20), all at once, from a fixed seed over the committed seeds only. Exits 1 on any crash, hang
# (an input over 10 s), leak or out-of-memory; the input that did it is in build/fuzz/artifacts/.
set -euo pipefail
. "$(dirname "$0")/common.sh"
seconds=${FUZZ_SECONDS:-20}

build_fuzzers
mkdir -p "$build/artifacts"
pids=()
for t in "${targets[@]}"; do
  dir="$build/short/$t"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  # One job through -jobs=1 so the log lands in $dir/fuzz-0.log like run.sh's.
  (cd "$dir" && "$build/fuzz_$t" -jobs=1 -workers=1 -seed=1 -max_total_time="$seconds" -timeout="$input_timeout" $(target_options "$t") \
    -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 "$dir/corpus" "$root/fuzz/corpus/$t" \
    >"$dir/driver.log" 2>&1) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

passed=0 failed=0
for t in "${targets[@]}"; do
  read -r execs crashes < <(summarise "$build/short/$t")
  if [ "$crashes" -eq 0 ] && [ "$execs" -gt 0 ]; then
    passed=$((passed + 1))
    printf 'fuzz %-9s %10d executions, no crash\n' "$t" "$execs"
  else
    failed=$((failed + 1))
    printf 'fuzz %-9s %10d executions, FAILED: see build/fuzz/short/%s/fuzz-0.log\n' "$t" "$execs" "$t"
    grep -hE "ERROR|SUMMARY|Test unit written|ALARM" "$build/short/$t"/fuzz-0.log | head -5 || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
