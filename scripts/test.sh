#!/usr/bin/env bash
# Installs what is missing for everything, builds everything and runs every test (normal
# build). Turns the tests and benchmarks back on where scripts/run.sh left them off.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset default -DZV_BUILD_TESTS=ON -DZV_BUILD_BENCH=ON
cmake --build --preset default
ctest --preset default
