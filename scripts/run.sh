#!/usr/bin/env bash
# Installs what building and running the program needs and is missing, builds the program
# alone (the tests and benchmarks need more: scripts/test.sh) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset default -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF
cmake --build --preset default --target zorvane-lumetra
exec build/default/app/zorvane-lumetra
