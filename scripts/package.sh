#!/usr/bin/env bash
# Builds the Debian packages qelvo (the desktop program and qelvo-cli) and
# qelvo-server from this checkout into build/packages/.
#
# The checkout's files (tracked, and new ones git does not ignore) are copied
# to build/package/qelvo, debian/changelog is written there with the version,
# and dpkg-buildpackage builds there: an optimised tree of its own
# (build/package/qelvo/obj, kept between runs), compiled through ccache like
# the other trees.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(qelvo VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "package.sh: no project(qelvo VERSION ...) in CMakeLists.txt" >&2
  exit 1
fi
# A build between releases carries its commit (its time orders the builds,
# after the release): the version alone only at the tag v<version>.
if [ "$(git describe --tags --exact-match 2>/dev/null)" != "v$version" ]; then
  version="$version+git$(TZ=UTC git log -1 --date=format-local:%Y%m%d.%H%M%S --format=%cd.%h)"
fi

stage=build/package/qelvo
mkdir -p "$stage"
find "$stage" -mindepth 1 -maxdepth 1 ! -name obj -exec rm -rf {} +
# Copies keep their times, so the kept tree rebuilds only what changed.
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$stage"

cat >"$stage/debian/changelog" <<CHANGELOG
qelvo ($version) unstable; urgency=medium

  * Built from the checkout by scripts/package.sh.

 -- QELVO Tools developers <packages@qelvo.tools>  $(date -R)
CHANGELOG

rm -f build/package/*.deb build/package/*.buildinfo build/package/*.changes
# debhelper gives the build a HOME of its own; ccache keeps the user's cache.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir)}
  export CCACHE_DIR
fi
(cd "$stage" && DEB_BUILD_OPTIONS="noautodbgsym parallel=$(nproc)" dpkg-buildpackage -b -nc --no-sign)

mkdir -p build/packages
rm -f build/packages/qelvo_*.deb build/packages/qelvo-server_*.deb
mv build/package/qelvo_"$version"_*.deb build/package/qelvo-server_"$version"_*.deb build/packages/
ls -1 build/packages/qelvo_"$version"_*.deb build/packages/qelvo-server_"$version"_*.deb
