#!/usr/bin/env bash
# The Windows build of the program under Wine and Xvfb, copied alone into an empty folder,
# as a new user would run it: its window "Zorvane Lumetra" must appear with a 640 x 480
# client area, still be running after a few seconds, keep the display's pace (Wine's own
# count of the presents, WINEDEBUG=fps: at most 61.5 frames a second on Xvfb's 60 Hz) and end
# with exit code 0 when asked to close the way a window manager does (WM_DELETE_WINDOW).
# The 32-bit build runs under wine32, the 64-bit one under wine64.
#   scripts/wine-program.sh [windows build dir] [linux build dir, for x11_close]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/mingw64}
linux=${2:-build/default}
[ -f "$build/app/zorvane-lumetra.exe" ] || { echo "wine-program: build $build first" >&2; exit 1; }
# The PE header's machine field: 0x14c for x86, 0x8664 for x86-64.
pe=$(od -An -tu4 -j60 -N4 "$build/app/zorvane-lumetra.exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$build/app/zorvane-lumetra.exe" | tr -d ' ')
if [ "$machine" = 014c ]; then
  bits=32 wine=/usr/lib/wine/wine
else
  bits=64 wine=/usr/lib/wine/wine64
fi
[ -x "$wine" ] || { echo "wine-program: $wine missing (scripts/install-wine.sh)" >&2; exit 1; }
closer=$linux/tests/e2e/x11_close
[ -x "$closer" ] || { echo "wine-program: no $closer (build the default preset)" >&2; exit 1; }
title="Zorvane Lumetra"
max_fps=61.5
# Wine runs only under the machine's lock, for the whole check (some 15 seconds).
if command -v zlock >/dev/null && [ -z "${ZV_WINE_LOCKED:-}" ]; then
  exec env ZV_WINE_LOCKED=1 zlock bash "$0" "$build" "$linux"
fi

fail() { echo "wine$bits-program: FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
mkdir "$work/alone"
cp "$build/app/zorvane-lumetra.exe" "$work/alone/"
export WINEPREFIX=$PWD/build/wine-prefix-program$bits WINEDEBUG=-all,trace+fps WINEDLLOVERRIDES="mscoree,mshtml="

# shellcheck source=x_display.sh
source scripts/x_display.sh
start_xvfb "$work"
program_pid=
trap end_program_and_display EXIT

started=$SECONDS
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || true
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
  echo "wine$bits-program: prefix made in $((SECONDS - started)) s"
fi

(cd "$work/alone" && exec "$wine" zorvane-lumetra.exe) >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_window "$title" 60 "$work/xwininfo.txt"
window_geometry "$title" "$work/xwininfo.txt"
echo "wine$bits-program: window after $((SECONDS - started)) s"
# Wine's X window of a top-level window is its client area.
[ "$width" = 640 ] && [ "$height" = 480 ] || fail "client area ${width} x ${height}, not 640 x 480"
echo "wine$bits-program: window \"$title\" with a client area of $width x $height"

# The CPU time of the program's process over 6 seconds (Wine's loader becomes it), apart
# from Wine's Direct3D command thread, which polls for work while it has none: its time
# says little of the program's own.
cpu_ticks() {
  local task own=0 wined3d=0 t
  for task in /proc/"$program_pid"/task/*; do
    t=$(awk '{print $14 + $15}' "$task/stat" 2>/dev/null) || continue
    if [ "$(cat "$task/comm" 2>/dev/null)" = wined3d_cs ]; then wined3d=$((wined3d + t)); else own=$((own + t)); fi
  done
  echo "$own $wined3d"
}
read -r own0 wined3d0 < <(cpu_ticks)
sleep 6
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself: $(cat "$work/program.log")"
read -r own1 wined3d1 < <(cpu_ticks)
echo "wine$bits-program: still running after 6 s"
# Wine's Direct3D prints "... present ... @ approx N fps" about once a second (its OpenGL
# layer prints the same count again); the first count includes the start-up.
mapfile -t rates < <(sed -n 's/.*:fps:[^ ]*present.*@ approx \([0-9.]*\)fps.*/\1/p' \
  "$work/program.log" | tail -n +2)
((${#rates[@]})) || fail "Wine counted no presents: $(tail -n 5 "$work/program.log")"
awk -v own=$((own1 - own0)) -v wined3d=$((wined3d1 - wined3d0)) -v hz="$(getconf CLK_TCK)" \
    -v bits="$bits" -v max="$max_fps" '
  { n++; s += $1; if ($1 > top) top = $1 }
  END {
    printf "wine%s-program: %.1f frames a second (%d counts, highest %.1f); %.2f cores, and %.2f in Wine'"'"'s Direct3D thread\n",
      bits, s / n, n, top, own / hz / 6, wined3d / hz / 6
    exit !(s / n <= max)
  }' < <(printf '%s\n' "${rates[@]}") ||
  fail "more than $max_fps frames a second: the loop does not keep the display's pace"

close_and_wait "$closer" "$title" 30
echo "wine$bits-program: closed through WM_DELETE_WINDOW, exit code 0 ($((SECONDS - started)) s in all)"
