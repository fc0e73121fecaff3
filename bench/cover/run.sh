#!/bin/sh
# The cover page's cost: job_filter as a whole process on the same job with
# and without the cover, taken in turn; prints each one's median wall time
# and the difference.
#   bench/cover/run.sh BUILD_DIR [RUNS]
set -e
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-11}
here=$(cd "$(dirname "$0")/../.." && pwd)
filter="$build/filter/job_filter"
work=${TMPDIR:-/tmp}/vl-cover-bench
mkdir -p "$work/config"
printf 'JobCopyFolder=%s\nSpecialPageFolder=%s\nMessageFolder=%s\n' \
  "$work" "$work" "$here/resources/filter" > "$work/config/job_filter.conf"

# Inputs: the fixture (two A4 pages at 200 dpi) and the demo's sample at 600 dpi.
cp "$here/tests/fixtures/filter/sample.ras" "$work/sample200.ras"
[ -s "$work/sample600.ras" ] ||
  cupsfilter -p "$here/ppd/vldirectfax.ppd" -e -m application/vnd.cups-raster \
    -o VLFaxResolution=UltraFine "$here/tests/fixtures/pages/sample.pdf" \
    > "$work/sample600.ras" 2>/dev/null

ticket=$(tr '\n' ' ' < "$here/tests/fixtures/filter/sample.options")
message=$(printf 'Dear Ms Tanaka,\342\200\250the figures you asked for follow.\342\200\250\342\200\250Best regards,\342\200\250Ken')
cover="VLCoverPage=true VLCoverSubject='Quarterly figures' VLCoverMessage='$message' \
VLCoverFromName='Ken Mori' VLCoverFromCompany='Mori Trading' VLCoverFromFax=0311112222 \
VLCoverFromEmail=ken@example.com"

# Milliseconds of one run.
one() {
  start=$(date +%s%N)
  VL_SYSTEM_PREFERENCES_DIR="$work/config" PPD="$here/ppd/vldirectfax.ppd" LANG=$3 \
    "$filter" 1 tanaka title 1 "$2" "$1" > /dev/null 2>&1
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-12s %-6s %10s %10s %10s\n' input lang "without" "with" "added"
for input in sample200 sample600; do
  for lang in en_US.UTF-8 ja_JP.UTF-8; do
    : > "$work/off" ; : > "$work/on"
    i=0
    while [ $i -lt "$runs" ]; do
      one "$work/$input.ras" "$ticket" "$lang" >> "$work/off"
      one "$work/$input.ras" "$ticket $cover" "$lang" >> "$work/on"
      i=$((i + 1))
    done
    off=$(median < "$work/off"); on=$(median < "$work/on")
    printf '%-12s %-6s %8s ms %8s ms %8s ms\n' "$input" "${lang%%_*}" "$off" "$on" $((on - off))
  done
done
