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

# Milliseconds of one run: wall and processor (user + system, to the
# microsecond: time(1) gives hundredths of a second).
one() {
  VL_SYSTEM_PREFERENCES_DIR="$work/config" PPD="$here/ppd/vldirectfax.ppd" LANG=$3 \
    python3 -c '
import resource, subprocess, sys, time
def cpu():
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    return use.ru_utime + use.ru_stime
before, start = cpu(), time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.1f %.1f" % ((time.monotonic() - start) * 1000, (cpu() - before) * 1000))
' "$filter" 1 tanaka title 1 "$2" "$1"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }

echo "medians of $runs runs each, taken in turn; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-4s %-22s %-22s %s\n' input lang "wall: without / with" "cpu: without / with" \
  "added: wall, cpu"
for input in sample200 sample600; do
  for lang in en_US.UTF-8 ja_JP.UTF-8; do
    : > "$work/off" ; : > "$work/on"
    i=0
    while [ $i -lt "$runs" ]; do
      one "$work/$input.ras" "$ticket" "$lang" >> "$work/off"
      one "$work/$input.ras" "$ticket $cover" "$lang" >> "$work/on"
      i=$((i + 1))
    done
    off=$(cut -d' ' -f1 "$work/off" | median); on=$(cut -d' ' -f1 "$work/on" | median)
    offc=$(cut -d' ' -f2 "$work/off" | median); onc=$(cut -d' ' -f2 "$work/on" | median)
    printf '%-10s %-4s %6s / %6s ms     %6s / %6s ms     %5s, %5s ms\n' "$input" "${lang%%_*}" \
      "$off" "$on" "$offc" "$onc" "$(minus "$on" "$off")" "$(minus "$onc" "$offc")"
  done
done
