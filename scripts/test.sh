#!/usr/bin/env bash
# Installs, builds (with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan) and
# runs the whole test suite: the fixed-wait lint, a short bounded fuzzing run of the parsers of
# outside bytes, the smoke run of the real app, then (inside a fresh network namespace that
# has only a loopback interface, so nothing a test sends can leave the machine) the
# unit-runtime tests under ThreadSanitizer, the keyring test and the whole ctest suite.
#
# Every stage runs even when an earlier one failed, so one flaky stage cannot hide the
# others' results; the script fails at the end when any stage failed, naming each.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=()
# stage NAME COMMAND...: runs one stage, remembering its failure.
stage() {
  local name=$1
  shift
  echo "==== stage: $name"
  if "$@"; then
    echo "==== stage: $name passed"
  else
    echo "==== stage: $name FAILED"
    failed+=("$name")
    return 1
  fi
}

# The suite's build, in its own folder beside the plain one of scripts/build.sh and
# scripts/run.sh: AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the
# test that caused it. The benchmarks are left out: their ratios mean nothing under the
# sanitizers.
export BUILD_DIR=${BUILD_DIR:-build-asan}
# intercept_tls_get_addr=0: the hook recorded bogus dynamic thread-local blocks now and then,
# which crashed the leak check's tracer (see tests/support/LeakCheckAtEnd.cpp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}

# Without the packages and the build nothing else can run.
scripts/install-deps.sh || exit 1
scripts/build.sh -DAIR_SANITIZE=ON -DAIR_BUILD_BENCH=OFF || exit 1

rm -f "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" "$BUILD_DIR/Testing/Temporary/FailedChecks.log" "${TSAN_DIR:-build-tsan}/failed-tests.log"

stage "layer check" bash scripts/check-layers.sh
stage "fixed-wait lint" bash scripts/lint-fixed-waits.sh
stage "fuzz" scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
tsan_built=1
stage "thread sanitizer build" scripts/tsan-tests.sh build || tsan_built=0
stage "smoke" bash scripts/smoke-tests.sh
export QT_QPA_PLATFORM=offscreen
export TSAN_BUILT=$tsan_built
stage "namespace suites" unshare -rn bash scripts/in-namespace-tests.sh

if [ "${#failed[@]}" -gt 0 ]; then
  # The failures again at the end, where a shortened log still shows them.
  if [ -s "${TSAN_DIR:-build-tsan}/failed-tests.log" ]; then
    echo "==== ThreadSanitizer failures"
    head -200 "${TSAN_DIR:-build-tsan}/failed-tests.log"
  fi
  if [ -s "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" ]; then
    echo "==== ctest failures"
    cat "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log"
  fi
  if [ -s "$BUILD_DIR/Testing/Temporary/FailedChecks.log" ]; then
    echo "==== the failed checks"
    cat "$BUILD_DIR/Testing/Temporary/FailedChecks.log"
  fi
  echo "test: FAILED stages:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "test: every stage passed"
