#!/usr/bin/env bash
# Set up, build and run the test suites. Usage: scripts/test.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$@"
cd "$dir"
ctest -j"$(nproc)" --output-on-failure
