#!/usr/bin/env bash
# Builds the fuzz targets (Clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target, or those named, for
# SECONDS each (default 60), all at the same time. Each target starts from its
# seed corpus in fuzz/corpus/<target>/ and grows a working corpus in the build
# folder, kept for the next run.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# The targets are those that fuzz/CMakeLists.txt lists.
#
# FUZZ_BUILD_DIR   build folder (default build-fuzz/)
# FUZZ_FORK        processes per target (default 1)
#
# Exits non-zero when a target finds an input that crashes it, breaks one of
# its checks, leaks, or runs out of time or memory; the input is kept in
# FUZZ_BUILD_DIR/findings/<target>/ and its log in FUZZ_BUILD_DIR/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
fork=${FUZZ_FORK:-1}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

"$root/scripts/install-deps.sh"
CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja \
  -DTARNWISE_FUZZ=ON -DTARNWISE_BUILD_APP=OFF -DTARNWISE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/*_fuzzer; do
    [ -x "$exe" ] || continue
    t=${exe##*/}
    targets+=("${t%_fuzzer}")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/logs"
declare -A pids
for t in "${targets[@]}"; do
  exe="$build/fuzz/${t}_fuzzer"
  [ -x "$exe" ] || { echo "no fuzz target $t" >&2; exit 2; }
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/findings/$t/")
  [ "$fork" -gt 1 ] && args+=(-fork="$fork")
  "$exe" "${args[@]}" "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  log="$build/logs/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  findings=$(find "$build/findings/$t" -type f | wc -l)
  printf '%-11s exit %-3s runs %-10s %-22s corpus %-6s findings %s\n' "$t" "$status" "${execs:-?}" "${cov:-?}" \
    "$(find "$build/corpus/$t" -type f | wc -l)" "$findings"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
    echo "--- $t: see $log" >&2
    grep -E 'ERROR|property broken|runtime error|SUMMARY' "$log" | head -20 >&2 || true
  fi
done
exit $failed
