#!/bin/sh
# The window on screens of several sizes and scales, under a virtual X server
# with a window manager: the whole framed window lies inside each screen.
# Usage: screen_fit_test.sh PROBE [FOLDER FOR PICTURES]
# Skipped (exit 77) where no virtual X server is installed.
set -u
probe=$1
pictures=${2:-}
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: skipped"
  exit 77
fi

failed=0
# The X keyboard library hands strndup a string shorter than the length it
# names, which the sanitizer build's strict string checks take for an
# overflow: the probe runs without that one check (the offscreen widget
# tests keep it).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
# One screen: its size, its dots per inch, and Qt's scale factor (1: none).
check() {
  size=$1 dpi=$2 factor=$3
  picture=
  [ -n "$pictures" ] && picture="$pictures/window-${size}-${dpi}dpi-x${factor}.png"
  printf '%s at %s dpi, scale %s: ' "$size" "$dpi" "$factor"
  # Qt takes the density of fonts from the desktop's Xft.dpi setting; the
  # window manager, when there is one, frames the window as a desktop would.
  # Both end with the server.
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$factor TARNWISE_DPI=$dpi \
    xvfb-run -a -s "-screen 0 ${size}x24 -dpi $dpi" sh -c '
      if command -v xrdb >/dev/null 2>&1; then echo "Xft.dpi: $TARNWISE_DPI" | xrdb -merge; fi
      if command -v openbox >/dev/null 2>&1; then openbox >/dev/null 2>&1 & sleep 1; fi
      exec "$@"' sh "$probe" $picture || failed=1
}

check 1600x1000 96 2
check 1280x720 96 1
check 3200x2000 96 1.5
check 1280x1024 96 1
check 1920x1080 144 1
exit $failed
