#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the host checks need, or the packages
# named as arguments. Safe to re-run; quick when everything is already there.
set -euo pipefail

default_packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format clang libclang-rt-14-dev
  juce-modules-source juce-modules-source-data lv2-dev
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libgl-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev libsndfile1-dev flac
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  lilv-utils jalv serdi jackd2 libjack-jackd2-dev xvfb xauth fonts-dejavu-core xdotool imagemagick
  ardour
  dpkg-dev file fakeroot lintian man-db sordi pandoc strace parallel
  liblilv-dev calf-plugins zam-plugins audacity libexpat1-dev
  python3-pil python3-numpy povray
  g++-aarch64-linux-gnu qemu-user
)
# The Windows build (scripts/build-windows.sh) and its tests under Wine, and the installer; VORN_NO_WINDOWS=1
# leaves them out of a Linux-only machine.
windows_packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev libstb-dev
  wine wine64 nsis zip unzip
)
if [ "${VORN_NO_WINDOWS:-0}" != 1 ]; then
  default_packages+=("${windows_packages[@]}")
  # expat's C sources for the Windows build come from npm (cmake/WindowsExpat.cmake); a Node.js that
  # brings its own npm needs no Debian one.
  command -v npm >/dev/null || default_packages+=(npm)
fi
if [ $# -gt 0 ]; then
  packages=("$@")
else
  packages=("${default_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
