#!/usr/bin/env bash
# Set up, build the runner and its module (nothing else), and run the demo.
# Usage: scripts/demo.sh [OUTPUT_DIR]
# PELLIX_JOBS sets the number of parallel jobs (default: the CPUs this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(pellix_jobs)
PELLIX_WITH_TESTS=0 scripts/setup.sh
dir=build
if [ ! -f "$dir/CMakeCache.txt" ]; then
  # A first configuration leaves out the tests and benchmarks, which need packages of their own;
  # scripts/build.sh turns them on later in the same folder.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_TESTS=OFF -DPELLIX_BENCH=OFF >/dev/null
fi
echo "building $dir/pellix and $dir/pellix.so ..."
ninja -C "$dir" -j"$jobs" pellix >/dev/null
"./$dir/pellix" demo "${1:-demo-out}"
