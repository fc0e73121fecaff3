#!/bin/sh
# Installs the build tree into a temporary DESTDIR and runs the installed
# programs from there, so that a missing install rule (a message table, a
# bundle resource, a library path) fails here rather than on a user's machine.
#   check_installed.sh BUILD_DIR SOURCE_DIR FILTER_DIR DATA_DIR BIN_DIR SYSCONF_DIR
set -eu
build=$1 src=$2 filterdir=$3 datadir=$4 bindir=$5 sysconfdir=$6
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "installed copy: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" >/dev/null
# Nothing of the build tree may be reachable: the installed programs must find
# their library through their own run path.
unset LD_LIBRARY_PATH

filter="$root$filterdir/job_filter"
[ -x "$filter" ] || fail "no job_filter in $filterdir"
messages="$root$datadir/vantorel/job_filter"
[ -f "$messages/ja.lproj/Localizable.strings" ] || fail "no message table in $messages"
[ -f "$root$datadir/ppd/vantorel/vldirectfax.ppd" ] || fail "no PPD"
[ -f "$root$datadir/vantorel/ldap/vlfax.ldif" ] || fail "no directory schema"

# The installed filter turns the sample raster into a device job.
mkdir -p "$root/etc" "$root/home"
printf 'MessageFolder=%s\nJobCopyFolder=%s\n' "$messages" "$root/home" > "$root/etc/job_filter.conf"
options=$(tr '\n' ' ' < "$src/tests/fixtures/filter/sample.options")
VL_SYSTEM_PREFERENCES_DIR="$root/etc" PPD="$root$datadir/ppd/vantorel/vldirectfax.ppd" \
  "$filter" 1 user title 1 "$options" "$src/tests/fixtures/filter/sample.ras" \
  > "$root/job.bin" 2> "$root/job.log" || fail "job_filter failed: $(cat "$root/job.log")"
grep -q '%PDF-' "$root/job.bin" || fail "job_filter wrote no PDF"
grep -q '@PJL' "$root/job.bin" || fail "job_filter wrote no PJL"

# The installed tools start and find what they need.
export XDG_CONFIG_HOME="$root/home/config" XDG_DATA_HOME="$root/home/data"
"$root$bindir/vlphonebook" list >/dev/null || fail "vlphonebook list failed"
if [ -e "$build/vlfax/vlfax" ]; then
  "$root$bindir/vlfax" --help >/dev/null || fail "vlfax --help failed"
  # It finds the installed fax plug-in beside itself and runs its panels.
  VL_SYSTEM_PREFERENCES_DIR="$root/etc" "$root$bindir/vlfax" send --dry-run \
    --ppd "$root$datadir/ppd/vantorel/vldirectfax.ppd" --to 123 > "$root/fax.options" \
    2> "$root/fax.log" || fail "vlfax send --dry-run failed: $(cat "$root/fax.log")"
  grep -q 'DFRecipientListCountTicket=1' "$root/fax.options" || fail "vlfax wrote no recipient"
  # The session starts the agent; the file manager offers "Send Fax…".
  autostart="$root$sysconfdir/xdg/autostart/vlfax-agent.desktop"
  [ -f "$autostart" ] || fail "no autostart entry in $sysconfdir/xdg/autostart"
  grep -qx 'Exec=vlfax agent' "$autostart" || fail "the autostart entry does not start vlfax agent"
  [ -f "$root$datadir/applications/vlfax-send.desktop" ] || fail "no Send Fax desktop entry"
  desktop-file-validate "$autostart" "$root$datadir/applications/vlfax-send.desktop" ||
    fail "a desktop entry is not valid"
fi
echo "installed copy: job_filter, message tables, PPD and tools work from $root"
