#!/bin/sh
# README's "Making a distribution" run as it stands: its indented lines, in
# a scratch directory, with the built programs first on PATH and no XDG_*
# variable set, stopping at the first command that fails.
#   readme_walkthrough_test.sh README VARNO_KIT VARNO
set -u
readme=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$2" "$work/bin/varno-kit"
ln -s "$3" "$work/bin/varno"
sed -n '/^## Making a distribution/,/^## /{/^    /s/^    //p}' "$readme" >"$work/walk.sh"
[ -s "$work/walk.sh" ] || { echo "FAIL: README has no walk-through"; exit 1; }
cd "$work" || exit 1
env -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR -u DISPLAY -u WAYLAND_DISPLAY \
    PATH="$work/bin:$PATH" sh -ex walk.sh >log.txt 2>&1 ||
  { cat log.txt; echo "FAIL: the walk-through stopped"; exit 1; }
# What it installed is gone again, and its own files are all that is left.
left=$(find try -type f)
[ -z "$left" ] || { echo "FAIL: left after uninstalling: $left"; exit 1; }
exit 0
