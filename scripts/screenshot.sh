#!/usr/bin/env bash
# The README's picture: the program's window in an X display of its own (Xvfb), two
# seconds into the animation, cut to its 640 x 480 client area and saved as a small
# black-and-white PNG. Needs Xvfb, x11-utils and ImageMagick (scripts/test.sh installs
# them) and a built program.
#   scripts/screenshot.sh [build dir] [picture]    (build/default, docs/zorvane-lumetra.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
picture=${2:-docs/zorvane-lumetra.png}
program=$build/app/zorvane-lumetra
title="Zorvane Lumetra"

fail() { echo "screenshot: FAIL: $*" >&2; exit 1; }
[ -x "$program" ] || fail "no $program (scripts/run.sh builds it)"
for tool in Xvfb xwininfo import convert; do
  command -v "$tool" >/dev/null || fail "no $tool (scripts/test.sh installs it)"
done

work=$(mktemp -d)
# shellcheck source=x_display.sh
source scripts/x_display.sh
start_xvfb "$work"
program_pid=
trap end_program_and_display EXIT

ZORVANE_HOST=sdl "$program" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_window "$title" 30 "$work/xwininfo.txt"
window_geometry "$title" "$work/xwininfo.txt"
[ "$width" = 640 ] && [ "$height" = 480 ] || fail "window ${width} x ${height}, not 640 x 480"
sleep 2
import -window root "$work/screen.png"
mkdir -p "$(dirname "$picture")"
# The frame holds only black and white: one bit a pixel, and no time stamps, so that the
# same frame gives the same bytes.
convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage -strip \
  -colorspace gray -type bilevel -define png:exclude-chunks=date,time "$picture"
echo "screenshot: $picture ($(stat -c %s "$picture") bytes)"
