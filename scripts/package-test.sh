#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree, its tests run in
# the build as the README's line runs them, checks it with
# lintian (an error, or a warning without an override, fails), unpacks it
# into a temporary root and runs the programs from there: tarnwise-cli's
# version and the default puzzle with the packaged Full.Dic, the user's own
# Dic.ini, the window offscreen, and the menu entry, AppStream data, manual
# pages and completion through their validators.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# dpkg-buildpackage writes beside the source folder: a copy keeps that out of
# the checkout's parent, and the checkout's own build trees out of the copy.
mkdir "$work/src"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
    --exclude=./debian/tarnwise --exclude=./debian/.debhelper --exclude='./debian/*.log' \
    --exclude='./debian/*.substvars' --exclude=./debian/files -cf - . | tar -C "$work/src" -xf -

echo "== dpkg-buildpackage"
# The package is built as the README says, and its build runs the suite
# (debian/rules runs it on every core).
if ! (cd "$work/src" && env -u DEB_BUILD_OPTIONS dpkg-buildpackage -b -us -uc) > "$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "package-test: the package build failed"
  exit 1
fi
debs=("$work"/tarnwise_*.deb)
deb=${debs[0]}
echo "built $(basename "$deb")"

echo "== lintian"
lintian --fail-on error,warning --display-info --show-overrides "$deb"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

dpkg-deb -x "$deb" "$work/root"
r=$work/root
for path in usr/bin/tarnwise usr/bin/tarnwise-cli usr/lib/tarnwise/tarnwise usr/lib/tarnwise/tarnwise-cli \
            usr/lib/tarnwise/Full.Dic usr/lib/tarnwise/tarnwise-guide.html \
            usr/share/applications/tarnwise.desktop usr/share/metainfo/org.tarnwise.Tarnwise.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/tarnwise.svg usr/share/icons/hicolor/64x64/apps/tarnwise.png \
            usr/share/man/man1/tarnwise.1.gz usr/share/man/man1/tarnwise-cli.1.gz \
            usr/share/bash-completion/completions/tarnwise-cli usr/share/doc/tarnwise/copyright \
            usr/share/doc/tarnwise/examples/default-puzzle.txt; do
  [ -e "$r/$path" ] || fail "the package lacks /$path"
done

# The programs run from the unpacked root, with a settings folder of their own.
export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$HOME"

echo "== tarnwise-cli"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
got=$("$r/usr/bin/tarnwise-cli" --version) || fail "tarnwise-cli --version failed"
[ "$got" = "tarnwise-cli $version" ] || fail "tarnwise-cli --version says '$got', the package is $version"
echo "$got"
got=$("$r/usr/bin/tarnwise-cli" find "$r/usr/share/doc/tarnwise/examples/default-puzzle.txt") ||
  fail "find on the default puzzle failed"
[ "$got" = anemone ] || fail "find on the default puzzle gave '$got'"
echo "find on the default puzzle: $got"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "find wrote the settings folder"

# The user's own Dic.ini names the large dictionary.
mkdir -p "$XDG_CONFIG_HOME/tarnwise"
printf 'trams\r\n' > "$work/mine.txt"
printf '[Files]\r\nLarge Dictionary=%s\r\n' "$work/mine.txt" > "$XDG_CONFIG_HOME/tarnwise/Dic.ini"
got=$("$r/usr/bin/tarnwise-cli" find -n 5 < "$r/usr/share/doc/tarnwise/examples/default-puzzle.txt") ||
  fail "find with the user's Dic.ini failed"
[ "$got" = trams ] || fail "find with the user's Dic.ini gave '$got'"
echo "find with the user's Dic.ini: $got"
rm -r "$XDG_CONFIG_HOME"

echo "== tarnwise, offscreen"
# The window runs until it is stopped: still running after three seconds is
# a start.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$r/usr/bin/tarnwise" > "$work/window.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  cat "$work/window.log"
  fail "tarnwise ended with status $status within three seconds"
else
  echo "tarnwise was still running after 3 s"
fi

echo "== validators"
desktop-file-validate "$r/usr/share/applications/tarnwise.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$r/usr/share/metainfo/org.tarnwise.Tarnwise.metainfo.xml" || fail "appstreamcli validate"
for page in "$r"/usr/share/man/man1/tarnwise*.1.gz; do
  warnings=$(man --warnings -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man --warnings $(basename "$page"): $warnings"
done
got=$(bash -c 'source "$0"; COMP_WORDS=(tarnwise-cli dic c); COMP_CWORD=2; _tarnwise_cli; echo "${COMPREPLY[*]}"' \
      "$r/usr/share/bash-completion/completions/tarnwise-cli")
[ "$got" = convert ] || fail "the installed completion offers '$got' for 'dic c'"

if [ "$failures" -ne 0 ]; then
  echo "package-test: $failures failures"
  exit 1
fi
echo "package-test: all passed"
