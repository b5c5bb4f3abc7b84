#!/bin/sh
# One frame of the Windows CLAP module's editor, drawn under wine in a floating window on a private X
# server, saved as a PNG (default: build-win/tests/ui/screenshots/windows-editor-defaults.png). Needs the
# Windows build (scripts/build.sh). Not part of the suite: wine's first start in a fresh prefix is slow.
set -eu
cd "$(dirname "$0")/../.."
out="${1:-build-win/tests/ui/screenshots/windows-editor-defaults.png}"
program="build-win/tests/ui/ui_windows_editor_frame.exe"
[ -f "$program" ] || { echo "no $program: build the Windows modules first" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

work="$(mktemp -d)"
# A fresh prefix would offer to install Mono and Gecko in a dialog on the X server and wait for it.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-win/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Xvfb writes the display number it took to fd 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# Two rendering threads are plenty for one frame on a shared machine.
LP_NUM_THREADS=2 timeout 120 wine "$program" 8 >"$work/log" 2>&1 &
editor=$!
for _ in $(seq 600); do grep -q shown "$work/log" 2>/dev/null && break; sleep 0.1; done
grep -q shown "$work/log" || { cat "$work/log" >&2; exit 1; }
sleep 3

# The root is black around the one window that wine shows: trimming leaves the editor alone.
timeout 20 import -window root "$work/root.png"
convert "$work/root.png" -trim +repage "$out"
wait "$editor" || true
echo "$out"
