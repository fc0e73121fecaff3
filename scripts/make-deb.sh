#!/bin/sh
# Builds the Debian package of the driver: a release build for the /usr
# prefix, then cpack's DEB generator over what `cmake --install` installs.
#   scripts/make-deb.sh [BUILD_DIR]      (default: build-deb)
# The package is BUILD_DIR/vantorel-fax_<version>_<arch>.deb.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-deb}
"$here/scripts/setup.sh" >/dev/null
# No run paths: the library is installed where the loader looks.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_RPATH=ON -DVL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/vantorel-fax_*.deb
