#!/bin/sh
# The window program's own options and its start without a display: --help
# and --version print and end with no window and no display; a start with no
# display says so in one line and ends with status 1, not Qt's abort.
# Usage: startup_test.sh PROGRAM VERSION
set -u
program=$1
version=$2
failed=0
fail() { echo "FAILED: $*"; failed=1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$program" --version 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "--version exits $status"
[ "$out" = "tarnwise $version" ] || fail "--version prints: $out"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$program" --help 2>/dev/null)
status=$?
[ "$status" -eq 0 ] || fail "--help exits $status"
case $out in
  "Usage: tarnwise "*) ;;
  *) fail "--help prints: $out" ;;
esac

# No display at all, and a display that nobody serves.
for display in "" ":97"; do
  err=$(env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM= timeout 20 "$program" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "DISPLAY='$display': exit status $status"
  lines=$(printf '%s\n' "$err" | wc -l)
  [ "$lines" -eq 1 ] || fail "DISPLAY='$display': $lines lines on standard error: $err"
  case $err in
    "tarnwise: cannot open the window"*) ;;
    *) fail "DISPLAY='$display': standard error: $err" ;;
  esac
done
exit $failed
