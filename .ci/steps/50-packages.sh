#!/usr/bin/env bash
# The program as users get it. The Debian package, packed from the normal build: its
# dependencies, lintian with no errors, installed with apt as a user would, run from outside
# the checkout under Xvfb (a 640 x 480 window that draws, closed the way a window manager
# closes it, exit code 0), then removed, leaving none of its files. Then the .zip of the
# 32-bit Windows build and exactly what it holds.
#   .ci/steps/50-packages.sh [linux build dir] [32-bit windows build dir] [output dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout=$PWD
linux=${1:-build/default}
windows=${2:-build/mingw}
out=$checkout/${3:-build/packages}
closer=$checkout/$linux/tests/e2e/x11_close
title="Zorvane Lumetra"
package=zorvane-lumetra
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=300)

fail() { echo "packages: FAIL: $*" >&2; exit 1; }
[ -x "$closer" ] || fail "no $closer (build the default preset)"
[ -f "$windows/app/zorvane-lumetra.exe" ] || fail "no 32-bit Windows program (build the mingw preset)"
work=$(mktemp -d)
# shellcheck source=../../scripts/x_display.sh
source scripts/x_display.sh
xvfb_pid=
program_pid=
trap end_program_and_display EXIT

rm -rf "$out"
(cd "$linux" && cpack -G DEB -B "$out" >"$work/cpack-deb.log" 2>&1) || fail "cpack: $(cat "$work/cpack-deb.log")"
debs=("$out"/"$package"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no Debian package"
depends=$(dpkg-deb -f "$deb" Depends)
echo "packages: $(basename "$deb"), Depends: $depends"
# dpkg-shlibdeps found the libraries from the program itself; the fonts are named by hand.
for needed in libc6 libsdl2-2.0-0 libfreetype6 fonts-dejavu-core; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "the package does not depend on $needed"
done
status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" 2>&1 || status=$?
{ grep -v 'root privileges' "$work/lintian.txt" || true; } | sed 's/^/    /'
((status == 0)) || fail "lintian reports errors"
echo "packages: lintian reports no errors"

# A package left over from an earlier run would hide what this one installs.
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
  "${apt[@]}" purge "$package" >/dev/null
fi
"${apt[@]}" install --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 ||
  fail "apt-get install: $(cat "$work/apt-install.log")"
mapfile -t owned < <(dpkg -L "$package")
[ "$(command -v zorvane-lumetra)" = /usr/bin/zorvane-lumetra ] || fail "zorvane-lumetra is not on the PATH"
grep -qx "Name=$title" /usr/share/applications/zorvane-lumetra.desktop || fail "no desktop entry"
for doc in README.md LICENSE NOTICE copyright; do
  [ -f "/usr/share/doc/$package/$doc" ] || fail "no /usr/share/doc/$package/$doc"
done
echo "packages: installed ${#owned[@]} paths with apt"

# Run from an empty folder, far from the checkout and its build.
mkdir "$work/elsewhere"
start_xvfb "$work"
(cd "$work/elsewhere" && exec zorvane-lumetra) >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_window "$title" 30 "$work/xwininfo.txt"
window_geometry "$title" "$work/xwininfo.txt"
[ "$width" = 640 ] && [ "$height" = 480 ] || fail "window ${width} x ${height}, not 640 x 480"
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself: $(cat "$work/program.log")"
# The first circle never moves: the top of it is white on the black background.
import -window root "$work/screen.png"
top=$(convert "$work/screen.png" -format "%[fx:int(255*p{$((x + 320)),$((y + 60))}.r)]" info:)
corner=$(convert "$work/screen.png" -format "%[fx:int(255*p{$((x + 2)),$((y + 2))}.r)]" info:)
[ "$top" = 255 ] && [ "$corner" = 0 ] || fail "the window does not show the white circle on black"
close_and_wait "$closer" "$title" 10
stop_xvfb
xvfb_pid=
echo "packages: the installed program ran from $work/elsewhere: window $width x $height, closed, exit code 0"

"${apt[@]}" purge "$package" >"$work/apt-purge.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt-purge.log")"
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed && fail "still installed after purge"
left=()
for path in "${owned[@]}"; do
  [ -e "$path" ] || continue
  # Folders that other packages share, such as /usr/bin, stay; so does one that holds
  # files of others. Every file and the package's own folders go.
  if [ -d "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 && continue
    [ -n "$(ls -A "$path")" ] && continue
  fi
  left+=("$path")
done
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"
[ ! -e "/usr/share/doc/$package" ] || fail "/usr/share/doc/$package left behind"
echo "packages: removed, none of its ${#owned[@]} paths left behind"

(cd "$windows" && cpack -G ZIP -B "$out" >"$work/cpack-zip.log" 2>&1) || fail "cpack: $(cat "$work/cpack-zip.log")"
zips=("$out"/"$package"-*-win32.zip)
zip=${zips[0]}
[ -f "$zip" ] || fail "cpack made no .zip"
top_folder=$(basename "$zip" .zip)
held=$(unzip -Z1 "$zip" | grep -v '/$' | sort | paste -sd' ')
expected="$top_folder/LICENSE $top_folder/NOTICE $top_folder/README.md $top_folder/zorvane-lumetra.exe"
[ "$held" = "$expected" ] || fail "$(basename "$zip") holds $held, not $expected"
unzip -q "$zip" -d "$work/zip"
kind=$(file -b "$work/zip/$top_folder/zorvane-lumetra.exe")
[[ $kind == "PE32 executable (GUI) Intel 80386"* ]] || fail "zorvane-lumetra.exe is $kind"
bash scripts/check-imports.sh "$work/zip"
unzip -l "$zip"
echo "packages: $(basename "$zip") holds the 32-bit program ($kind), the README and the licence"
