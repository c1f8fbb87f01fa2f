#!/usr/bin/env bash
# Installs the Debian packages the build needs (when root), or prints the command to do it.
# The runner and the module need the first list; PELLIX_WITH_TESTS=0 leaves out the test and
# benchmark libraries (and SIMDe, for the emulated AVX-512 tests, and Dask, for the farm's),
# PELLIX_WITH_FFMPEG=1 adds the ffmpeg and ffprobe tools (the pipeline and video-file tests, the
# peer benchmarks), PELLIX_WITH_FUZZ=1 adds Clang and its fuzzing runtime.
set -euo pipefail
# FFmpeg's development libraries give the runner VideoSource and encoded output, zimg its
# resizers and conversions, xbyak's headers the compiled expressions.
packages=(cmake ninja-build g++ libboost-dev libpng-dev pkg-config
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libzimg-dev libxbyak-dev)
# Dask's scheduler and workers for Debian's own python3, for the tests of pellix-farm (which
# skip without them); pellix-farm itself needs them on every node of a cluster.
[ "${PELLIX_WITH_TESTS:-1}" = 1 ] && packages+=(libgtest-dev libbenchmark-dev libsimde-dev python3-distributed)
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
