#!/usr/bin/env bash
# Installs what the benchmarks need (Debian's largest American word list
# among it), builds them, and runs the Google Benchmark suite and the side-by-
# side comparison with the peer solver. Extra arguments go to tarnwise_bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" wamerican-insane python3
build=${BUILD_DIR:-$root/build-bench}
BUILD_DIR=$build "$root/scripts/build.sh" -DTARNWISE_BUILD_BENCH=ON -DTARNWISE_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release
"$build/bench/tarnwise_bench" "$@"
python3 "$root/bench/compare-peer" --cli "$build/bin/tarnwise-cli" --window "$build/bin/window_bench"
# The lexicon's work against the work it rides on: find --rank against find,
# define against a dictionary lookup.
python3 "$root/bench/lexicon-bench" --cli "$build/bin/tarnwise-cli" --dic "$build/bin/Full.Dic"
