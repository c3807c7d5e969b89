#!/usr/bin/env bash
# Installs every Debian package the build, the tests and a headless run need.
# Idempotent: packages already present are not touched, and the package lists
# are refreshed only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config make python3
  libgtest-dev libgmock-dev libbenchmark-dev
  # window, GL ES 2.0 through Mesa (software rasteriser), input
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  # scripting
  libluajit-5.1-dev libtolua++5.1-dev
  # audio
  libopenal-dev libopenal1 libsndfile1-dev libvorbis-dev libogg-dev
  # physics for armature colliders
  libchipmunk-dev
  # text rendering
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  # network, compression, data formats
  libcurl4-openssl-dev libssl-dev ca-certificates zlib1g-dev libzstd-dev libminizip-dev
  libtinyxml2-dev libjsoncpp-dev uthash-dev
  # images
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev
  # intro movie
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # window tests: a real X server without a screen, and the client library they drive it with
  xvfb libx11-dev
  # make package: dependencies worked out by dpkg-shlibdeps, and the checks its test runs
  dpkg-dev lintian desktop-file-utils
)

# A stamp remembers the package list that was found complete. While the list is
# the same and the package database has not changed since (nothing was removed),
# there is nothing to look at: a repeated `make run` starts at once.
STAMP="${DEPS_STAMP:-}"
list_id="$(printf '%s\n' "${PACKAGES[@]}" | cksum)"
if [ -n "$STAMP" ] && [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$list_id" ] &&
   [ "$STAMP" -nt /var/lib/dpkg/status ]; then
  exit 0
fi

# One query for the whole list; a package dpkg has never heard of is missing too.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qx "$p install ok installed" <<<"$installed"; then
    missing+=("$p")
  fi
done

write_stamp() {
  if [ -n "$STAMP" ]; then
    mkdir -p "$(dirname "$STAMP")"
    printf '%s\n' "$list_id" > "$STAMP"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  write_stamp
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
write_stamp
