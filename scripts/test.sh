#!/bin/sh
# Builds with the sanitizers and runs every test.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test && ctest --output-on-failure -j"$(nproc)" -LE package
# The Debian package: a release build of its own (build-test/package-build;
# with a warm compiler cache mostly links), lintian, an upgrade in a scratch root.
ctest --output-on-failure -L package
# The fuzz targets (clang's libFuzzer, ASan and UBSan) over their seed corpora.
cd ..
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DVL_FUZZ=ON -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target fuzz_targets -j"$(nproc)"
fuzz/run-corpus.sh "$PWD/build-fuzz"
