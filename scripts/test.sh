#!/usr/bin/env bash
# Installs, builds and runs the whole test suite: a short bounded fuzzing run of the parsers
# of outside bytes, then (inside a fresh network namespace that has only a loopback
# interface, so nothing a test sends can leave the machine) the unit-runtime tests under
# ThreadSanitizer, the keyring test and the whole ctest suite.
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

# Without the packages and the build nothing else can run.
scripts/install-deps.sh || exit 1
scripts/build.sh || exit 1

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
  echo "test: FAILED stages:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "test: every stage passed"
