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
# The output ctest kept of one test, from its last run: its section of LastTest.log.
test_output() {
  awk -v name="$1" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " && $3 == name { inside = 1 }
    inside { print }
    inside && index($0, "\"" name "\" end time") == 1 { exit }
  ' Testing/Temporary/LastTest.log
}

# Whether a test failed only because LeakSanitizer's own thread that stops the others crashed
# ("Tracer caught signal"), now and then, on a thread of a process whose tests had all passed:
# a fault of the checker, not a leak or a failure of the test.
only_the_leak_checker_failed() {
  local output
  output=$(test_output "$1")
  grep -q "Tracer caught signal" <<<"$output" && grep -q "^\[  PASSED  \]" <<<"$output" &&
    ! grep -qE "^\[  FAILED  \]|ERROR: (Address|Leak)Sanitizer|runtime error:" <<<"$output"
}

run_ctest() (
  cd "$BUILD_DIR" || exit 1
  ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 600 && exit 0
  # Each test that failed only by the leak checker's crash runs once more; any other failure,
  # or a second failure, fails the stage.
  local -a again=()
  local name
  while IFS=: read -r _ name; do
    if ! only_the_leak_checker_failed "$name"; then
      echo "ctest: failed: $name"
      # Its failed checks again, briefly, where a shortened log still shows them.
      test_output "$name" | grep -A8 -E "(Failure|ERROR: [A-Za-z]+Sanitizer|runtime error:)" | head -80 |
        tee Testing/Temporary/FailedChecks.log
      exit 1
    fi
    again+=("$name")
  done <Testing/Temporary/LastTestsFailed.log
  [ "${#again[@]}" -gt 0 ] || exit 1
  echo "ctest: the leak checker itself crashed in ${#again[@]} test(s); running them once more: ${again[*]}"
  local pattern
  pattern="^($(printf '%s|' "${again[@]}" | sed 's/[][().*+?^$\\]/\\&/g; s/|$//'))\$"
  ctest --output-on-failure --timeout 600 -R "$pattern"
)
stage "ctest" run_ctest

if [ "${#failed[@]}" -gt 0 ]; then
  echo "namespace suites: FAILED stages: ${failed[*]}"
  exit 1
fi
