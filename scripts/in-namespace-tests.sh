#!/usr/bin/env bash
# Runs inside the test namespace made by scripts/test.sh.
set -euo pipefail
ip link set lo up
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
