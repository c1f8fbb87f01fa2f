#!/usr/bin/env bash
# Set up, build and run the demo. Usage: scripts/demo.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build >/dev/null
./build/pellix demo "${1:-demo-out}"
