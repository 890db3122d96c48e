#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need
# (Xvfb gives the game's end-to-end test a real X display, xdotool presses
# keys in it).
# valgrind counts the benchmarks' instructions for the speed check.
# Skips what is present; uses sudo when not root.
set -euo pipefail

packages=(
  g++ cmake ninja-build make ccache lld pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libbullet-dev libqhull-dev liblz4-dev libpng-dev
  clang libclang-rt-14-dev clang-format
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libopenal-dev libsndfile1-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libfreetype-dev fonts-dejavu-core
  xvfb xdotool
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
