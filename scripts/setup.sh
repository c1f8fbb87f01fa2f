#!/usr/bin/env bash
# Installs the Debian packages the build needs (when root), or prints the command to do it.
set -euo pipefail
packages=(cmake ninja-build g++ clang libboost-dev libgtest-dev libbenchmark-dev libpng-dev pkg-config
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
# The ffmpeg and ffprobe tools make and check the video files of the tests.
[ "${PELLIX_WITH_FFMPEG:-0}" = 1 ] && packages+=(ffmpeg)
[ "${PELLIX_WITH_FUZZ:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
