#!/usr/bin/env bash
# Runs a test process that leaks and passes only when the process failed with a leak report.
out=$("$1" 2>&1)
rc=$?
if [[ $rc -ne 0 ]] && grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$out"; then
  echo "the leak was found (exit status $rc)"
  exit 0
fi
printf '%s\n' "$out"
echo "expected a failed process with a leak report; exit status $rc"
exit 1
