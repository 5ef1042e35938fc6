#!/bin/sh
# Installs the Debian packages needed to build, run and test Clipwren.
# Only missing packages are installed, so a second run costs nothing.
set -e
PACKAGES="build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools \
  ffmpeg mediainfo gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  gstreamer1.0-libav gstreamer1.0-plugins-base-apps vlc-bin vlc-plugin-base handbrake-cli clang libclang-rt-14-dev xvfb xauth fonts-dejavu-core fonts-crosextra-carlito \
  file help2man desktop-file-utils appstream liburing-dev pkg-config mingw-w64 wine wine64 \
  yt-dlp qt6-image-formats-plugins dbus-daemon"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
# The media tests also read files from two npm muxers; without Node they skip those.
NPM_MUXERS="${CLIPWREN_NPM_MUXERS:-$HOME/.cache/clipwren/npm}"
if command -v npm >/dev/null && command -v node >/dev/null &&
    ! [ -d "$NPM_MUXERS/node_modules/mp4-muxer" -a -d "$NPM_MUXERS/node_modules/mux.js" ]; then
    npm install --prefix "$NPM_MUXERS" --no-audit --no-fund --silent mp4-muxer@5 mux.js@7
fi
