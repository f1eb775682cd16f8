#!/usr/bin/env bash
# Builds the unit-runtime, relay-link and unit-manager tests with ThreadSanitizer in build-tsan and runs
# them, each test in its own process, failing on any race report.
#   tsan-tests.sh build   configure and build every test executable named relay_*, unit_* or manager_*
#   tsan-tests.sh run     run them (inside a network namespace with loopback up)
#   tsan-tests.sh         both; the run happens in a fresh namespace of its own
set -euo pipefail
cd "$(dirname "$0")/.."
TSAN_DIR=${TSAN_DIR:-build-tsan}
mode=${1:-all}

executables() {
    find "$TSAN_DIR/tests" -type f -perm -u+x \( -name 'relay_*' -o -name 'unit_*' -o -name 'manager_*' \) 2>/dev/null | sort
}

build() {
    # -O1 and line tables, as in the suite's sanitized build: the races looked for do not need
    # more, and a cold build takes about a third less processor time.
    cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
    local targets
    targets=$(ninja -C "$TSAN_DIR" -t targets all | sed -n 's/^\(\(relay\|unit\|manager\)_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
    if [ -z "$targets" ]; then
        echo "tsan-tests: no relay_* or unit_* test targets" >&2
        exit 1
    fi
    # shellcheck disable=SC2086
    cmake --build "$TSAN_DIR" --parallel "${JOBS:-$(nproc)}" --target $targets
}

run() {
    ip link set lo up 2>/dev/null || true
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66 ${TSAN_OPTIONS:-}"
    local list passed=0 failed=0
    list=$(mktemp)
    for exe in $(executables); do
        "$exe" --gtest_list_tests | awk -v exe="$exe" '
            /^[^ ]/ { suite = $1; next }
            /^  /   { print exe " " suite $1 }' >>"$list"
    done
    if [ ! -s "$list" ]; then
        echo "tsan-tests: no tests found; build first" >&2
        exit 1
    fi
    local results
    results=$(mktemp -d)
    # One process per test, as ctest runs them.
    nl -ba "$list" | xargs -P "${JOBS:-$(nproc)}" -L 1 bash -c '
        n=$1 exe=$2 test=$3
        if timeout 600 "$exe" --gtest_filter="$test" >"'"$results"'/$n.log" 2>&1; then
            echo "PASS $test" >"'"$results"'/$n.status"
        else
            echo "FAIL $test" >"'"$results"'/$n.status"
        fi' _
    # The failed tests' names and reports are kept for the summary at the end of the test run.
    local summary="$TSAN_DIR/failed-tests.log"
    : >"$summary"
    for status in "$results"/*.status; do
        if grep -q '^PASS' "$status"; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            cat "$status"
            cat "${status%.status}.log"
            { cat "$status"; grep -v -e '^[0-9-]* [0-9:.]* \[' "${status%.status}.log" | head -60; } >>"$summary"
        fi
    done
    rm -rf "$list" "$results"
    echo "tsan: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

case "$mode" in
build) build ;;
run) run ;;
all)
    build
    exec unshare -rn bash "$0" run
    ;;
*)
    echo "usage: $0 [build|run|all]" >&2
    exit 2
    ;;
esac
