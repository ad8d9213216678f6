#!/usr/bin/env bash
# What `cmake --install` lays out, installed into a scratch prefix: the program, its
# desktop entry and manual page, the README, licence and notice, and nothing else (the
# libraries, tests and benchmarks install nothing). The installed program then runs from
# another folder; with no display to open it ends at once with code 0.
#   packaging/check-install.sh <cmake> <build dir>
set -euo pipefail
cmake=${1:?usage: check-install.sh <cmake> <build dir>}
build=${2:?usage: check-install.sh <cmake> <build dir>}
fail() { echo "check-install: FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || fail "$(cat "$prefix.log")"
rm -f "$prefix.log"
expected=(
  bin/zorvane-lumetra
  share/applications/zorvane-lumetra.desktop
  share/doc/zorvane-lumetra/LICENSE
  share/doc/zorvane-lumetra/NOTICE
  share/doc/zorvane-lumetra/README.md
  share/doc/zorvane-lumetra/changelog.gz
  share/doc/zorvane-lumetra/copyright
  share/man/man6/zorvane-lumetra.6.gz
)
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort | paste -sd' ')
[ "$installed" = "${expected[*]}" ] || fail "installed: $installed; expected: ${expected[*]}"
[ -x "$prefix/bin/zorvane-lumetra" ] || fail "the program is not executable"

entry=$prefix/share/applications/zorvane-lumetra.desktop
grep -qx 'Name=Zorvane Lumetra' "$entry" || fail "the desktop entry is not named Zorvane Lumetra"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is no application"
command=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$prefix/bin/$command" ] || fail "the desktop entry runs $command, which is not installed"
gzip -t "$prefix/share/man/man6/zorvane-lumetra.6.gz" || fail "the manual page is no gzip file"

cd /
env -u DISPLAY -u WAYLAND_DISPLAY ZORVANE_HOST=sdl "$prefix/bin/zorvane-lumetra" ||
  fail "the installed program ended with code $? from /"
echo "check-install: ${#expected[@]} files installed; the program ran from / with exit code 0"
