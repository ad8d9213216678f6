#!/usr/bin/env bash
# The portable tests of both Windows builds under Wine, then the program itself under Wine
# and Xvfb: the 64-bit build under wine64, and the 32-bit one, the product, under wine32.
# Where wine32 installed, its runs decide as the wine64 ones do; where it could not be
# installed, the step says so and wine64 alone decides. Timed, for CI's budget.
set -euo pipefail
t0=$SECONDS
bash scripts/install-wine.sh
echo "wine install: $((SECONDS - t0)) s"
t1=$SECONDS
bash scripts/wine-tests.sh
echo "wine tests: $((SECONDS - t1)) s"
t2=$SECONDS
bash scripts/wine-program.sh build/mingw64 build/default
if [ -x /usr/lib/wine/wine ]; then
  bash scripts/wine-program.sh build/mingw build/default
else
  echo "wine-program: the 32-bit program did NOT run: wine32 is not installed."
fi
echo "program under wine: $((SECONDS - t2)) s"
echo "wine steps: $((SECONDS - t0)) s in all"
