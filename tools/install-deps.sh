#!/bin/sh
# Installs the Debian packages needed to build, run and test Clipwren.
# Only missing packages are installed, so a second run costs nothing.
set -e
PACKAGES="build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools \
  ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  gstreamer1.0-libav clang libclang-rt-14-dev xvfb xauth fonts-dejavu-core fonts-crosextra-carlito \
  file help2man desktop-file-utils appstream liburing-dev pkg-config mingw-w64 wine wine64 \
  yt-dlp qt6-image-formats-plugins"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
