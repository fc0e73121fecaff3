#!/bin/sh
# Fails, naming the files, when a C++ source differs from .clang-format.
cd "$(dirname "$0")/.."
bad=""
for f in $(git ls-files '*.cpp' '*.h'); do
  [ -f "$f" ] || continue
  clang-format "$f" | cmp -s - "$f" || bad="$bad $f"
done
[ -z "$bad" ] && exit 0
echo "not formatted (run clang-format -i):$bad" >&2
exit 1
