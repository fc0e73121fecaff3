#!/bin/sh
# Builds the Debian package (scripts/make-deb.sh, in its own build folder),
# unpacks it into a scratch root and finds every file where CUPS and the
# desktop look for it; lintian must find no error; an upgrade keeps the
# administrators' settings.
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
ls "$root"/usr/lib/*/libvlplatform.so.1 >/dev/null || fail "no libvlplatform.so.1"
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

# An upgrade keeps what an administrator changed. The next version is this
# package with its version raised, installed over it in a scratch dpkg root;
# the maintainer scripts run outside it (DPKG_ROOT).
next=$root/next
dpkg-deb -R "$deb" "$next"
sed -i 's/^Version: .*/&+next/' "$next/DEBIAN/control"
dpkg-deb -b --root-owner-group "$next" "$root/next.deb" >/dev/null
sys=$root/sys
mkdir -p "$sys/var/lib/dpkg/info" "$sys/var/lib/dpkg/updates" "$sys/etc/cups"
: >"$sys/var/lib/dpkg/status"
cp /etc/group "$sys/etc/group"
cp /etc/cups/cups-files.conf "$sys/etc/cups/" 2>/dev/null || echo "SystemGroup lpadmin" >"$sys/etc/cups/cups-files.conf"
in_sys() {
  dpkg --root="$sys" --force-script-chrootless --force-depends --force-bad-path \
    --log=/dev/null "$@" >"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log" >&2; fail "dpkg $*"; }
}
in_sys -i "$deb"
conf=$sys/etc/vantorel/vlplatform.conf
echo "AdminGroup = root" >>"$conf"
mkdir -p "$sys/etc/vantorel/shared/ByHost"
echo "the device options" >"$sys/etc/vantorel/shared/ByHost/.GlobalPreferences.host.plist"
in_sys -i "$root/next.deb"
grep -qx "AdminGroup = root" "$conf" || fail "the upgrade lost the administrator's vlplatform.conf"
[ -f "$sys/etc/vantorel/shared/ByHost/.GlobalPreferences.host.plist" ] || fail "the upgrade lost the shared settings"
[ "$(stat -c '%a %U:%G' "$sys/etc/vantorel/shared")" = "2775 root:root" ] || fail "the shared settings are not the group AdminGroup names"
# Removing keeps the configuration; purging takes it away.
in_sys -r vantorel-fax
[ -f "$conf" ] && [ ! -e "$sys/usr/bin/vlfax" ] || fail "remove: configuration gone or programs left"
in_sys -P vantorel-fax
[ ! -e "$sys/etc/vantorel" ] || fail "purge left $(find "$sys/etc/vantorel")"
echo "package: $deb holds every file where CUPS and the desktop look"
