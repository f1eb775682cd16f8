#!/usr/bin/env bash
# Finds test code that waits a fixed time and then asserts: a sleep, a QTest::qWait or a
# settle(N) with a duration, followed in the same block by an EXPECT_, ASSERT_, QCOMPARE or
# QVERIFY. On a busy machine the awaited work may not be done when such a wait ends; a test
# waits for the condition itself with a generous bound (QTRY_*, QTest::qWaitFor, a wait-for
# helper) instead.
#
# A fixed wait that is the behaviour under test (holding a finger down for a long press,
# pacing a peer) carries the marker "fixed-wait-ok: <why>" in a comment on its line.
# Files named in scripts/lint-fixed-waits.allow are reported without failing the lint.
#   lint-fixed-waits.sh [FILE_OR_FOLDER...]   (default: tests)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- tests
files=$(find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ -n "$files" ] || exit 0

allowed=$(grep -v '^#' scripts/lint-fixed-waits.allow 2>/dev/null | tr '\n' ' ' || true)

# shellcheck disable=SC2086
awk -v allowed="$allowed" '
BEGIN { n = split(allowed, list, " "); for (i = 1; i <= n; i++) if (list[i] != "") allow[list[i]] = 1 }
function report(   where) {
    where = FILENAME ":" waitLine
    if (FILENAME in allow) {
        printf "%s: (allowed for now) a fixed wait followed by an assertion (line %d)\n", where, FNR
        left++
        return
    }
    printf "%s: a fixed wait followed by an assertion (line %d):\n    %s\n    %s\n", where, FNR, waitText, $0
    found++
}
FNR == 1 { depth = 0; pending = 0 }
{
    line = $0
    marked = (line ~ /fixed-wait-ok:/)
    # Drop comments and string literals before looking at braces and calls.
    gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
    gsub(/'"'"'([^'"'"'\\]|\\.)*'"'"'/, "0", line)
    sub(/\/\/.*/, "", line)

    if (pending && line ~ /(^|[^A-Za-z_])(EXPECT_|ASSERT_|QCOMPARE|QVERIFY|ADD_FAILURE|FAIL\()/ && line !~ /QTRY_/) {
        report()
        pending = 0
    }
    isWait = line ~ /(^|[^A-Za-z_])settle\([^)]/ || line ~ /qWait\(/ || line ~ /pumpFor\(/ || line ~ /sleep_for\(/ ||
             line ~ /(^[ \t]*|::)u?sleep\(/ || line ~ /msleep\(/
    if (isWait && !marked && line !~ /^[ \t]*(void|static|inline)[ \t]/) {
        pending = 1
        waitDepth = depth
        waitLine = FNR
        waitText = $0
    }
    opens = gsub(/\{/, "{", line)
    closes = gsub(/\}/, "}", line)
    depth += opens - closes
    if (pending && depth < waitDepth)
        pending = 0
}
END {
    if (found) {
        printf "lint-fixed-waits: %d fixed wait(s) followed by an assertion; wait for the condition with a bound instead\n", found
        exit 1
    }
    if (left)
        printf "lint-fixed-waits: %d fixed wait(s) followed by an assertion left in allowed files\n", left
    print "lint-fixed-waits: no fixed wait is followed by an assertion outside the allowed files"
}' $files
