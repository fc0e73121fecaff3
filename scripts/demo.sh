#!/bin/sh
# Builds the driver and runs the main job on the built-in sample: a three-page
# PDF printed to the fax queue through the real CUPS filter chain (cupsfilter
# with the driver's PPD: cups-filters renders the raster, job_filter writes the
# device job), with the direct-fax ticket the fax panels write: vlfax send
# types a recipient and picks a phone book entry in the recipient window.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target job_filter vlfax fax_panels vlphonebook >/dev/null

out=build/demo
mkdir -p "$out/config" "$out/spool"
# Settings of our own, so the machine's /etc/vantorel is not used.
printf 'JobCopyFolder=%s\nSpecialPageFolder=%s\nMessageFolder=%s\n' \
  "$PWD/$out" "$PWD/$out/spool" "$PWD/resources/filter" > "$out/config/job_filter.conf"
# cupsfilter starts filters with an environment of its own: a small launcher
# passes ours on, and a copy of the PPD names the launcher.
cat > "$out/job_filter" <<EOF
#!/bin/sh
VL_SYSTEM_PREFERENCES_DIR="$PWD/$out/config" exec "$PWD/build/filter/job_filter" "\$@"
EOF
chmod 755 "$out/job_filter"
sed "s#0 job_filter\"#0 $PWD/$out/job_filter\"#" ppd/vldirectfax.ppd > "$out/vldirectfax.ppd"

# The ticket, from the panels: a phone book of our own with one entry, then
# vlfax send --dry-run with a typed recipient and that entry (one option a line).
export XDG_CONFIG_HOME="$PWD/$out/home/config" XDG_DATA_HOME="$PWD/$out/home/data"
export VL_SYSTEM_PREFERENCES_DIR="$PWD/$out/config" VL_PLUGIN_PATH="$PWD/build/plugins"
rm -f "$out/office.gap"
build/panels/fax/vlphonebook new "$out/office.gap" >/dev/null
build/panels/fax/vlphonebook add --book "$out/office.gap" Name=Sato Address=0611112222 AddressType=0 >/dev/null
build/vlfax/vlfax send --ppd ppd/vldirectfax.ppd --dry-run --resolution fine \
  --to "Tanaka <0312345678>" --phonebook "$out/office.gap" --book Sato > "$out/sample.options"
echo "--- job options written by the fax panels ($out/sample.options) ---"
cat "$out/sample.options"
set --
while IFS= read -r option; do
  [ -n "$option" ] && set -- "$@" -o "$option"
done < "$out/sample.options"

# cupsfilter lives in /usr/sbin, outside a plain user's PATH on Debian.
PATH="$PATH:/usr/sbin"
status=0
cupsfilter -p "$out/vldirectfax.ppd" -e -m printer/fax -t "Sample fax" "$@" \
  tests/fixtures/pages/sample.pdf > "$out/sample.job" 2> "$out/sample.log" || status=$?
echo "cupsfilter exit status: $status (log: $out/sample.log)"
grep -E '^(ERROR|PAGE):' "$out/sample.log" || true

echo "--- device job header (ESC shown as ^[, CR as ^M) ---"
sed -n '1,/^@PJL ENTER LANGUAGE=PDF$/p' "$out/sample.job" | cat -v
size=$(wc -c < "$out/sample.job")
header=$(sed -n '1,/^@PJL ENTER LANGUAGE=PDF$/p' "$out/sample.job" | wc -c)
# The page data is one PDF document: cut it out and check it.
tail -c +$((header + 1)) "$out/sample.job" | head -c $((size - header - 18)) > "$out/sample-pages.pdf"
echo "--- page data: $((size - header - 18)) bytes of PDF ($out/sample-pages.pdf) ---"
qpdf --check "$out/sample-pages.pdf" | tail -n 2
pdfinfo "$out/sample-pages.pdf" | grep -E '^(Pages|Page size)'
pdftoppm -png -r 40 -f 1 -l 1 -singlefile "$out/sample-pages.pdf" "$out/sample-page1"
echo "first page as the device will print it: $out/sample-page1.png"
echo "--- trailer ---"
tail -c 18 "$out/sample.job" | cat -v
echo "--- whole job: $out/sample.job ($size bytes) ---"
