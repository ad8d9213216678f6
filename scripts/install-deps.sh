#!/usr/bin/env bash
# Installs, from Debian's packages, what this machine lacks for one of two jobs:
#   scripts/install-deps.sh run    building and running the program (scripts/run.sh)
#   scripts/install-deps.sh test   that, and what the tests, the other builds (sanitizers,
#                                  fuzzing, Windows), the packages and CI's checks need
#                                  (scripts/test.sh); the default
# Safe to run again: it does nothing when all is there. Wine comes from its own script
# (scripts/install-wine.sh).
set -euo pipefail

# The compiler and build tools, SDL2 for the window, FreeType and the DejaVu fonts for
# GDI's text.
run_packages=(
  cmake ninja-build g++
  libsdl2-dev libfreetype-dev fonts-dejavu-core
)
test_packages=(
  pkg-config libgtest-dev libbenchmark-dev libstb-dev libsdl2-gfx-dev libx11-dev
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  xvfb x11-utils xdotool imagemagick
  dpkg-dev lintian zip unzip file
)

case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
