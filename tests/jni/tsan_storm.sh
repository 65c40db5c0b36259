#!/usr/bin/env bash
# The JVM thread storm (tests/jni/storm) under ThreadSanitizer: configures the tsan preset (build/tsan),
# builds only the storm's library and classes there, then runs
#   1. TsanCanary, a deliberate race in the library, which must be reported (else the sanitizer is
#      not watching our code on Java threads and a clean storm would prove nothing);
#   2. ThreadStorm, 8 threads x 1000 rounds, then 25 engines made and ended while 8 threads go on
#      calling the natives, which must pass with no report.
# The JVM itself is not instrumented: libtsan is preloaded into `java` and reports from uninstrumented
# modules (the JVM's own threads) are left out. Exits non-zero on any failure.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/tsan
jobs=${JOBS:-$(nproc)}

cd "$root"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" >/dev/null

libtsan=$(g++ -print-file-name=libtsan.so)
if [[ ! -e $libtsan ]]; then
  echo "tsan_storm: no libtsan.so for g++ ($libtsan)" >&2
  exit 1
fi
tsan_run() {
  LD_PRELOAD=$libtsan \
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 ignore_noninstrumented_modules=1 log_path=$1" \
    java -Xcheck:jni -Djava.library.path="$build/jni/lib" -cp "$build/jni/classes-storm" "${@:2}"
}
logs=$build/jni/tsan
rm -rf "$logs"
mkdir -p "$logs"

set +e
tsan_run "$logs/canary" com.qvx.test.TsanCanary howzat_jni_storm >"$logs/canary.out" 2>&1
rc=$?
set -e
if [[ $rc -ne 66 ]] || ! grep -qs "Java_com_qvx_test_TsanCanary_bump" "$logs"/canary.*[0-9]; then
  echo "tsan_storm: FAILED: the deliberate race was not reported (exit $rc); ThreadSanitizer is not watching" >&2
  cat "$logs/canary.out" "$logs"/canary.*[0-9] 2>/dev/null >&2 || true
  exit 1
fi
echo "tsan_storm: the deliberate race was reported"

set +e
tsan_run "$logs/storm" com.qvx.test.ThreadStorm howzat_jni_storm 8 1000 >"$logs/storm.out" 2>&1
rc=$?
set -e
cat "$logs/storm.out"
if compgen -G "$logs/storm.*[0-9]" >/dev/null; then
  cat "$logs"/storm.*[0-9] >&2
  echo "tsan_storm: FAILED: ThreadSanitizer reported (exit $rc)" >&2
  exit 1
fi
if [[ $rc -ne 0 ]] || ! grep -q "all checks passed" "$logs/storm.out" ||
   grep -q "WARNING in native method\|FATAL ERROR in native method" "$logs/storm.out"; then
  echo "tsan_storm: FAILED: the storm failed (exit $rc)" >&2
  exit 1
fi
echo "tsan_storm: passed, no ThreadSanitizer report"
