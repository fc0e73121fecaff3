#!/bin/sh
# Page output benchmark: job_filter against cups-filters' rastertopdf on
# the same rasters, and against the floor (read the raster once, encode each
# page once, on one thread).
#   bench/pages/run.sh [build-dir] [runs] [input...]
# Build first: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release &&
#   cmake --build build-rel --target job_filter page_floor noise_raster
# The three programs run in turn (ours, rastertopdf, floor, ours, ...). For
# each input and program it prints the medians of wall, user and system
# seconds, the largest peak resident memory and the output bytes (for
# job_filter the PDF part of the stream); then ours / rastertopdf, the
# medians of the ratios run by run for the times.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build-rel}
RUNS=${2:-5}
INPUTS="text200 text200x30 short200x30 sample200 doc200 grey200 text600 noise600"
if [ $# -gt 2 ]; then
  shift 2
  INPUTS=$*
fi
PEER=/usr/lib/cups/filter/rastertopdf
DIR=${TMPDIR:-/tmp}/vl-page-bench
mkdir -p "$DIR"
export PPD="$PWD/ppd/vldirectfax.ppd"
RASTER="gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=cups -dcupsColorSpace=3 -dcupsBitsPerColor=8 -dcupsColorOrder=0"
DOC=/usr/share/doc/libtasn1-doc/libtasn1.pdf # 36 Letter pages of a real manual
CHAIN="cupsfilter -p $PPD -m application/vnd.cups-raster"
PATH="$PATH:/usr/sbin" # cupsfilter

# Inputs: what gstoraster makes of text pages (full, and a heading and two
# lines) for the fax queue, real
# documents through the whole CUPS chain of the queue, anti-aliased text
# (grey), and noise.
make_input() {
  out="$DIR/$1.ras"
  [ -s "$out" ] && return
  case $1 in
    text200) $RASTER -dPAGES=3 -r200 -sOutputFile="$out" bench/pages/text.ps ;;
    text200x30) $RASTER -dPAGES=30 -r200 -sOutputFile="$out" bench/pages/text.ps ;;
    short200x30) $RASTER -dPAGES=30 -dLINES=2 -r200 -sOutputFile="$out" bench/pages/text.ps ;;
    text600) $RASTER -dPAGES=10 -r600 -sOutputFile="$out" bench/pages/text.ps ;;
    grey200) $RASTER -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -dPAGES=3 -r200 \
               -sOutputFile="$out" bench/pages/text.ps ;;
    sample200) $CHAIN tests/fixtures/pages/sample.pdf >"$out" ;;
    doc200) $CHAIN -o PageSize=Letter "$DOC" >"$out" ;;
    noise600) "$BUILD/bench/pages/noise_raster" 1 600 "$out" ;;
    *) echo "unknown input $1" >&2; exit 2 ;;
  esac >/dev/null 2>&1
}

T=com.vantorel.kqd.printsettings
TICKET="$T.DFRecipientListCountTicket=1 $T.DFRecipientListItemKeyTicket0=0123456"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# run NAME OUT CMD...: one run of CMD, stdout to OUT; its times go to NAME.times.
run() {
  name=$1 out=$2; shift 2
  /usr/bin/time -a -o "$DIR/$name.times" -f "%e %U %S %M" "$@" >"$out" 2>/dev/null
}

# bytes NAME OUT: the PDF bytes in OUT (job_filter: without the PJL around it).
bytes() {
  size=$(wc -c <"$2")
  case $1 in
    ours)
      start=$(grep -abo '%PDF-' "$2" | head -1 | cut -d: -f1)
      size=$((size - start - 18)) ;;
  esac
  echo "$size"
}

report() {
  f="$DIR/$1.times"
  printf '%-10s %-11s wall %6s s  user %6s s  sys %6s s  %7s KiB %10s bytes\n' "$input" "$1" \
    "$(cut -d' ' -f1 "$f" | median)" "$(cut -d' ' -f2 "$f" | median)" \
    "$(cut -d' ' -f3 "$f" | median)" "$(cut -d' ' -f4 "$f" | sort -n | tail -1)" "$2"
}

for input in $INPUTS; do
  make_input "$input"
  in="$DIR/$input.ras"
  rm -f "$DIR"/ours.times "$DIR"/rastertopdf.times "$DIR"/floor.times
  i=0
  while [ $i -lt "$RUNS" ]; do
    run ours "$DIR/out.bin" "$BUILD/filter/job_filter" 1 user title 1 "$TICKET" "$in"
    run rastertopdf "$DIR/out.pdf" "$PEER" 1 user title 1 "" "$in"
    run floor "$DIR/floor.pdf" "$BUILD/bench/pages/page_floor" "$in" "$DIR/floor.pdf"
    i=$((i + 1))
  done
  ours=$(bytes ours "$DIR/out.bin") peer=$(bytes rastertopdf "$DIR/out.pdf")
  report ours "$ours"
  report rastertopdf "$peer"
  report floor "$(bytes floor "$DIR/floor.pdf")"
  ratios=$(paste -d' ' "$DIR/ours.times" "$DIR/rastertopdf.times")
  printf '%-10s ours / rastertopdf: wall %s  cpu %s  peak %s  size %s\n' "$input" \
    "$(echo "$ratios" | awk '{printf "%.2f\n", $1 / $5}' | median)" \
    "$(echo "$ratios" | awk '{printf "%.2f\n", ($2 + $3) / ($6 + $7)}' | median)" \
    "$(echo "$ratios" | awk '$4 > a {a = $4} $8 > b {b = $8} END {printf "%.2f", a / b}')" \
    "$(awk -v a="$ours" -v b="$peer" 'BEGIN {printf "%.3f", a / b}')"
done
