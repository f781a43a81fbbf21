#!/usr/bin/env bash
# Builds tarnwise-cli and the tests under ThreadSanitizer (without the window)
# and runs every test labelled "threads": those whose code runs on several
# threads (the dictionary's loads and lookup structures, the saves, every run
# of the command line, and the replays of the threaded fuzz targets). Exits
# non-zero on a failure or on any race report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build-tsan}
BUILD_DIR=$build "$root/scripts/build.sh" -DTARNWISE_TSAN=ON -DTARNWISE_BUILD_APP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
# halt_on_error makes a race fail the program that hit it, and so its test;
# the suppressions say why each is there.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -L '^threads$'
