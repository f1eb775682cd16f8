#!/usr/bin/env bash
# Runs the whole test command (scripts/test.sh) as a small, busy CI machine would: pinned to
# two cores (taskset -c 0,1) while a busy loop runs on every core of the machine. A test that
# passes here does not depend on how fast the wall clock's work gets done. Run it before
# landing tests that wait on other threads, peers or timers; pass a count to repeat it
# (default 1), for example `bash scripts/ci-stress.sh 3`. STRESS_CORES picks the two cores of the
# run, STRESS_LOAD_CORES the cores that get a busy loop (default: every core), so that runs
# on other core pairs of a shared machine can go at the same time.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-1}
CORES=${STRESS_CORES:-0,1}

load=()
stop_load() {
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT INT TERM
read -r -a load_cores <<<"${STRESS_LOAD_CORES:-$(seq -s ' ' 0 $(($(nproc) - 1)))}"
load_cores=(${load_cores[@]//,/ })
for core in "${load_cores[@]}"; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  load+=($!)
done

for ((run = 1; run <= RUNS; run++)); do
  echo "ci-stress: run $run of $RUNS on cores $CORES with a busy loop on cores ${load_cores[*]}"
  start=$SECONDS
  if ! JOBS=2 taskset -c "$CORES" bash scripts/test.sh; then
    echo "ci-stress: run $run FAILED after $((SECONDS - start)) s"
    exit 1
  fi
  echo "ci-stress: run $run passed in $((SECONDS - start)) s"
done
echo "ci-stress: $RUNS run(s) passed"
