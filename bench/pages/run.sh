#!/bin/sh
# Page output benchmark: job_filter against cups-filters' rastertopdf on
# the same rasters, and against the floor (read the raster once, encode each
# page once, on one thread).
#   bench/pages/run.sh [build-dir] [runs]
# Build first: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release &&
#   cmake --build build-rel --target job_filter page_floor noise_raster
# Prints for each input and program the medians of wall, user and system
# seconds, the largest peak resident memory and the output bytes (for
# job_filter the PDF part of the stream).
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build-rel}
RUNS=${2:-5}
PEER=/usr/lib/cups/filter/rastertopdf
DIR=${TMPDIR:-/tmp}/vl-page-bench
mkdir -p "$DIR"
export PPD="$PWD/ppd/vldirectfax.ppd"
RASTER="gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=cups -dcupsColorSpace=3 -dcupsBitsPerColor=8 -dcupsColorOrder=0"
DOC=/usr/share/doc/libtasn1-doc/libtasn1.pdf # 36 Letter pages of a real manual

# Inputs: what gstoraster makes of text pages for the fax queue, a real
# document through the whole CUPS chain of the queue, and noise.
[ -s "$DIR/text200.ras" ] || $RASTER -dPAGES=3 -r200 -sOutputFile="$DIR/text200.ras" bench/pages/text.ps >/dev/null 2>&1
[ -s "$DIR/text600.ras" ] || $RASTER -dPAGES=10 -r600 -sOutputFile="$DIR/text600.ras" bench/pages/text.ps >/dev/null 2>&1
[ -s "$DIR/doc200.ras" ] || cupsfilter -p "$PPD" -m application/vnd.cups-raster -o PageSize=Letter "$DOC" >"$DIR/doc200.ras" 2>/dev/null
[ -s "$DIR/noise600.ras" ] || "$BUILD/bench/pages/noise_raster" 1 600 "$DIR/noise600.ras"

T=com.vantorel.kqd.printsettings
TICKET="$T.DFRecipientListCountTicket=1 $T.DFRecipientListItemKeyTicket0=0123456"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure NAME OUT CMD...: runs CMD $RUNS times with stdout to OUT.
measure() {
  name=$1 out=$2; shift 2
  : >"$DIR/times"
  i=0
  while [ $i -lt "$RUNS" ]; do
    /usr/bin/time -a -o "$DIR/times" -f "%e %U %S %M" "$@" >"$out" 2>/dev/null
    i=$((i + 1))
  done
  wall=$(cut -d' ' -f1 "$DIR/times" | median)
  user=$(cut -d' ' -f2 "$DIR/times" | median)
  sys=$(cut -d' ' -f3 "$DIR/times" | median)
  peak=$(cut -d' ' -f4 "$DIR/times" | sort -n | tail -1)
  size=$(wc -c <"$out")
  start=$(grep -abo '%PDF-' "$out" | head -1 | cut -d: -f1)
  case "$name" in job_filter) size=$((size - start - 18));; esac # PJL header and trailer
  printf '%-9s %-12s wall %6s s  user %6s s  sys %6s s  %7s KiB %10s bytes\n' \
    "$input" "$name" "$wall" "$user" "$sys" "$peak" "$size"
}

for input in text200 doc200 text600 noise600; do
  in="$DIR/$input.ras"
  measure job_filter "$DIR/out.bin" "$BUILD/filter/job_filter" 1 user title 1 "$TICKET" "$in"
  measure rastertopdf "$DIR/out.pdf" "$PEER" 1 user title 1 "" "$in"
  measure floor "$DIR/floor.pdf" "$BUILD/bench/pages/page_floor" "$in" "$DIR/floor.pdf"
done
