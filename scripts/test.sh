#!/usr/bin/env bash
# Installs what is missing, checks the format of the code (scripts/format.sh
# --check; TARNWISE_SKIP_FORMAT=1 leaves it out), builds with warnings as
# errors, and runs the whole test suite: once as a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the threaded tests
# under ThreadSanitizer (scripts/tsan.sh; TARNWISE_SKIP_TSAN=1 leaves it
# out); then builds the Debian package and checks it (scripts/package-test.sh;
# TARNWISE_SKIP_PACKAGE=1 leaves it out); then builds the fuzz targets and
# runs each for a short while over its corpus (TARNWISE_FUZZ_SECONDS, default
# 60; all targets at once). Exits non-zero on any failure, a fuzz finding
# included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

if [ "${TARNWISE_SKIP_FORMAT:-0}" != 1 ]; then
  "$root/scripts/format.sh" --check
fi

build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh" -DTARNWISE_WERROR=ON
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"

if [ "${TARNWISE_SKIP_SANITIZERS:-0}" != 1 ]; then
  asan=${ASAN_BUILD_DIR:-$root/build-asan}
  BUILD_DIR=$asan "$root/scripts/build.sh" -DTARNWISE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTARNWISE_WERROR=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$asan" --output-on-failure --parallel "$jobs"
fi

if [ "${TARNWISE_SKIP_TSAN:-0}" != 1 ]; then
  BUILD_DIR=${TSAN_BUILD_DIR:-$root/build-tsan} "$root/scripts/tsan.sh"
fi

if [ "${TARNWISE_SKIP_PACKAGE:-0}" != 1 ]; then
  "$root/scripts/package-test.sh"
fi

if [ "${TARNWISE_SKIP_FUZZ:-0}" != 1 ]; then
  "$root/scripts/fuzz.sh" "${TARNWISE_FUZZ_SECONDS:-60}"
fi
