#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need.
set -e
PKGS="cmake g++ pkg-config libcups2-dev libdeflate-dev libpugixml-dev libgtest-dev clang-format ccache cups cups-filters ghostscript qpdf poppler-utils libtasn1-doc clang libclang-rt-14-dev qt6-base-dev fonts-dejavu-core libsecret-1-dev libsodium-dev libldap-dev slapd ldap-utils gnome-keyring dbus-daemon desktop-file-utils python3 python3-vobject libcairo2-dev libpango1.0-dev libfontconfig-dev tesseract-ocr tesseract-ocr-jpn fonts-noto-cjk dpkg-dev lintian"
# Japanese: Qt's own texts (standard buttons, file dialogs).
PKGS="$PKGS qt6-translations-l10n"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing:$missing"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
