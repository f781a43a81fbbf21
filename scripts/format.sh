#!/usr/bin/env bash
# The C++ of the product, the tests, the fuzz targets and the benchmarks in
# the format that .clang-format gives. With --fix, formats the files in
# place; with --check, changes nothing and exits non-zero when a file
# differs from its format, naming each difference.
#
#   scripts/format.sh --fix|--check [FILE...]
#
# Without FILE, every .cpp and .h file that git knows, or that stands in the
# source folders when the tree is no git checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  --fix) check=0 ;;
  --check) check=1 ;;
  *) echo "usage: scripts/format.sh --fix|--check [FILE...]" >&2; exit 2 ;;
esac
shift
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "format.sh: $format not found (scripts/install-deps.sh installs it)" >&2; exit 1; }

cd "$root"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  folders=(UDict app bench cli fuzz lexicon search tests toolkit)
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}")
  else
    mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)
  fi
fi

if [ $check = 1 ]; then
  "$format" --dry-run --Werror "${files[@]}"
else
  "$format" -i "${files[@]}"
fi
