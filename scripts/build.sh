#!/usr/bin/env bash
# Set up and build everything: the runner, the module, the tests and the benchmarks.
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]
# PELLIX_JOBS sets the number of parallel jobs (default: the CPUs this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(pellix_jobs)
scripts/setup.sh
dir=${1:-build}
shift || true
# Tests and benchmarks on, whatever an earlier configuration (scripts/demo.sh) chose; the caller's
# options come after and win.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_TESTS=ON -DPELLIX_BENCH=ON "$@" >/dev/null
ninja -C "$dir" -j"$jobs"
