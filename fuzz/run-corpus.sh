#!/bin/sh
# Regression run: each fuzz target over its seed corpus (every file once).
# Usage: fuzz/run-corpus.sh BUILD_DIR
set -e
build="$1"
cd "$(dirname "$0")"
for dir in corpus/*/; do
  name=$(basename "$dir")
  "$build/fuzz/fuzz_$name" -close_fd_mask=3 "$dir"* 2>"$build/fuzz/$name.log" ||
    { cat "$build/fuzz/$name.log"; echo "fuzz_$name failed on its corpus"; exit 1; }
done
echo "fuzz corpora: all targets pass"
