#!/usr/bin/env bash
# Installs, builds and runs the whole test suite: a short bounded fuzzing run of the parsers
# of outside bytes, then (inside a fresh network namespace that has only a loopback
# interface, so nothing a test sends can leave the machine) the unit-runtime tests under
# ThreadSanitizer, the keyring test and the whole ctest suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh
scripts/build.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
scripts/tsan-tests.sh build
bash scripts/smoke-tests.sh
export QT_QPA_PLATFORM=offscreen
exec unshare -rn bash scripts/in-namespace-tests.sh
