#!/usr/bin/env bash
# Runs inside the test namespace made by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ip link set lo up
export BUILD_DIR=${BUILD_DIR:-build}
bash scripts/tsan-tests.sh run
# The one test of the real Secret Service path needs its own D-Bus session and keyring.
bash scripts/keyring-test.sh
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 600
