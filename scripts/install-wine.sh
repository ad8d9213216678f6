#!/usr/bin/env bash
# Wine from Debian's packages, for running the Windows builds here: wine64 always (it
# needs no second architecture); wine32 when the i386 architecture can be added and its
# packages install, together with the i386 OpenGL libraries that Wine's 32-bit Direct3D
# draws through (without them Direct3DCreate9 gives null under wine32). Prints what it
# could not install and why; fails only without wine64.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

need=()
for p in wine64 xvfb xauth x11-utils xdotool; do installed "$p" || need+=("$p"); done
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

need32=()
for p in wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386; do
  installed "$p" || need32+=("$p")
done
if ((${#need32[@]})); then
  log=$(mktemp)
  added=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    added=1
  fi
  echo "Installing: ${need32[*]}"
  if $sudo apt-get update -qq >"$log" 2>&1 &&
     $sudo apt-get install -y -qq --no-install-recommends "${need32[@]}" >>"$log" 2>&1; then
    echo "wine32 installed, with the i386 OpenGL libraries"
  else
    echo "wine32 could NOT be installed, so the 32-bit build will not run under Wine;" \
         "wine64 alone decides. apt said:"
    tail -n 15 "$log" | sed 's/^/    /'
    # A half-synchronised i386 index would make every later apt-get update fail.
    if ((added)) && ! installed wine32:i386; then
      $sudo dpkg --remove-architecture i386 || true
      $sudo apt-get update -qq >/dev/null 2>&1 || true
    fi
  fi
  rm -f "$log"
fi
