#!/bin/sh
# Builds the driver and runs the main job on the built-in sample: job_filter
# on a two-page raster with a direct-fax ticket, as CUPS would start it.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target job_filter >/dev/null

sample=tests/fixtures/filter
out=build/demo
mkdir -p "$out/config" "$out/spool"
# Settings of our own, so the machine's /etc/vantorel is not used.
printf 'JobCopyFolder=%s\nSpecialPageFolder=%s\nMessageFolder=%s\n' \
  "$PWD/$out" "$PWD/$out/spool" "$PWD/resources/filter" > "$out/config/job_filter.conf"

status=0
VANTOREL_CONFIG_DIR="$PWD/$out/config" PPD=ppd/vldirectfax.ppd \
CUPS_FILETYPE=application/vnd.cups-raster \
  build/filter/job_filter 1 "$(id -un)" "Sample fax" 1 "$(cat $sample/sample.options)" \
  $sample/sample.ras > "$out/sample.job" 2> "$out/sample.log" || status=$?

echo "job_filter exit status: $status (log: $out/sample.log)"
echo "--- device job header (ESC shown as ^[, CR as ^M) ---"
sed -n '1,/^@PJL ENTER LANGUAGE=PDF$/p' "$out/sample.job" | cat -v
size=$(wc -c < "$out/sample.job")
header=$(sed -n '1,/^@PJL ENTER LANGUAGE=PDF$/p' "$out/sample.job" | wc -c)
echo "--- page data: $((size - header - 18)) bytes ---"
echo "--- trailer ---"
tail -c 18 "$out/sample.job" | cat -v
echo "--- whole job: $out/sample.job ($size bytes) ---"
