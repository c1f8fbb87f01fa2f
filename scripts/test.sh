#!/usr/bin/env bash
# Set up, build and run the test suites. Usage: scripts/test.sh [BUILD_DIR] [extra cmake options...]
# PELLIX_JOBS sets the number of parallel jobs (default: the CPUs this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(pellix_jobs)
dir=${1:-build}
scripts/build.sh "$@"
cd "$dir"
ctest -j"$jobs" --output-on-failure
