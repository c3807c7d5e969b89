#!/usr/bin/env bash
# Installs every Debian package the build, the tests and a headless run need.
# Idempotent: packages already present are not touched, and the package lists
# are refreshed only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake pkg-config make python3
  libgtest-dev libgmock-dev libbenchmark-dev
  # window, GL ES 2.0 through Mesa (software rasteriser), input
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  # scripting
  libluajit-5.1-dev libtolua++5.1-dev
  # audio
  libopenal-dev libopenal1 libsndfile1-dev
  # physics for armature colliders
  libchipmunk-dev
  # text rendering
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  # network, compression, data formats
  libcurl4-openssl-dev libssl-dev ca-certificates zlib1g-dev libminizip-dev
  libtinyxml2-dev libjsoncpp-dev uthash-dev
  # images
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev
  # intro movie
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # window tests: a real X server without a screen, and the client library they drive it with
  xvfb libx11-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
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
