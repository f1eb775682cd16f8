#!/usr/bin/env bash
# Runs inside the test namespace made by scripts/test.sh: the ThreadSanitizer tests, the
# keyring test and the ctest suite. Each runs even when another failed; the script fails at
# the end when any did, naming each.
set -uo pipefail
cd "$(dirname "$0")/.."
ip link set lo up
export BUILD_DIR=${BUILD_DIR:-build}

failed=()
stage() {
  local name=$1
  shift
  echo "==== stage: $name"
  if "$@"; then
    echo "==== stage: $name passed"
  else
    echo "==== stage: $name FAILED"
    failed+=("$name")
  fi
}

if [ "${TSAN_BUILT:-1}" = 1 ]; then
  stage "thread sanitizer" bash scripts/tsan-tests.sh run
fi
# The one test of the real Secret Service path needs its own D-Bus session and keyring.
stage "keyring" bash scripts/keyring-test.sh
run_ctest() (
  cd "$BUILD_DIR" && ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 600
)
stage "ctest" run_ctest

if [ "${#failed[@]}" -gt 0 ]; then
  echo "namespace suites: FAILED stages: ${failed[*]}"
  exit 1
fi
