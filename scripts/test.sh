#!/bin/sh
# Builds with the sanitizers and runs every test.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test && ctest --output-on-failure -j"$(nproc)"
