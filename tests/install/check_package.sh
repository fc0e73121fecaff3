#!/bin/sh
# Builds the Debian package (scripts/make-deb.sh, in its own build folder),
# unpacks it into a scratch root and finds every file where CUPS and the
# desktop look for it; lintian must find no error.
#   check_package.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -eu
src=$1 build=$2
fail() { echo "package: $*" >&2; exit 1; }
deb=$("$src/scripts/make-deb.sh" "$build" | tail -n 1)
[ -f "$deb" ] || fail "no package made"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"

# CUPS: the filter in its filter folder, runnable by lp and by no one's change;
# the PPD under /usr/share/ppd, where lpinfo -m lists it.
[ "$(stat -c %a "$root/usr/lib/cups/filter/job_filter")" = 755 ] || fail "job_filter is not 755 in CUPS's filter folder"
[ -f "$root/usr/share/ppd/vantorel/vldirectfax.ppd" ] || fail "no PPD in /usr/share/ppd"
ls "$root"/usr/share/vantorel/job_filter/*.lproj/Localizable.strings >/dev/null || fail "no message tables"
# The programs, their library and the plug-ins.
for f in /usr/bin/vlfax /usr/bin/vlphonebook; do [ -x "$root$f" ] || fail "no $f"; done
ls "$root"/usr/lib/*/libvlplatform.so >/dev/null || fail "no libvlplatform"
for b in fax_panels account_panels; do
  ls "$root"/usr/lib/*/vantorel/plugins/$b.plugin/Info.plist >/dev/null || fail "no $b plug-in"
done
# The desktop: the Send Fax entry, the agent's autostart entry, the manual pages.
[ -f "$root/usr/share/applications/vlfax-send.desktop" ] || fail "no Send Fax entry"
[ -f "$root/etc/xdg/autostart/vlfax-agent.desktop" ] || fail "no autostart entry in /etc/xdg/autostart"
for m in vlfax vlphonebook; do
  [ -f "$root/usr/share/man/man1/$m.1.gz" ] || fail "no manual page of $m"
done
# Machine settings are configuration files an upgrade keeps.
for c in /etc/vantorel/vlplatform.conf /etc/vantorel/job_filter.conf /etc/xdg/autostart/vlfax-agent.desktop; do
  [ -f "$root$c" ] || fail "no $c"
  grep -qx "$c" "$root/DEBIAN/conffiles" || fail "$c is not a conffile"
done
# Dependencies come from the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libcups2 libsodium libc6 cups; do
  echo "$depends" | grep -q "$d" || fail "Depends lacks $d: $depends"
done
lintian --fail-on error "$deb" >&2 || fail "lintian reports errors"
echo "package: $deb holds every file where CUPS and the desktop look"
