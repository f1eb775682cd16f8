#!/usr/bin/env bash
# Runs the whole test command (scripts/test.sh) as a small, busy CI machine would: pinned to
# two cores (taskset -c 0,1) while a busy loop runs on every core of the machine. A test that
# passes here does not depend on how fast the wall clock's work gets done. Run it before
# landing tests that wait on other threads, peers or timers; pass a count to repeat it
# (default 1), for example `bash scripts/ci-stress.sh 3`.
#
# `bash scripts/ci-stress.sh --whole-machine [runs]` is the other mode: the test command runs on
# every core with as many jobs as cores while two busy loops run on each core, as on a big CI
# machine that other jobs keep busy. Run it before landing tests that wait on threads, peers or
# timers, beside the two-core mode: one finds tests that need a core to themselves, the other
# tests that race when many run at once.
#
# `bash scripts/ci-stress.sh --mixed [runs]` is the third mode: the test command on every core with
# as many jobs as cores while stress-ng runs processor, memory, cache and disk stressors on every
# core, as on a shared CI machine whose other jobs compete for caches, memory bandwidth and the
# disk, not only for processor time. Busy loops slow the wall clock; these also slow a thread's
# own work, so this mode finds tests that, knowingly or not, depend on how fast work gets done.
# Run it beside the other two before landing tests that wait on threads, peers or timers, and
# after changes to the build or to the suite's time-outs.
#   STRESS_CORES        the cores the test command runs on (default 0,1)
#   STRESS_LOAD_CORES   the cores that get a busy loop, as taskset writes lists (default: every
#                       core; on a shared machine, leave out the cores others need)
# The test command's own variables (BUILD_DIR, FUZZ_BUILD_DIR, TSAN_DIR, FUZZ_SECONDS) pass through.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=two-core
case "${1:-}" in
  --whole-machine) MODE=whole-machine; shift ;;
  --mixed) MODE=mixed; shift ;;
esac
RUNS=${1:-1}
ALL_CORES=0-$(($(nproc) - 1))
if [ "$MODE" = whole-machine ]; then
  CORES=$ALL_CORES
  JOB_COUNT=$(nproc)
  LOOPS_PER_CORE=2
elif [ "$MODE" = mixed ]; then
  CORES=$ALL_CORES
  JOB_COUNT=$(nproc)
  LOOPS_PER_CORE=0
else
  CORES=${STRESS_CORES:-0,1}
  JOB_COUNT=2
  LOOPS_PER_CORE=1
fi
LOAD_CORES=${STRESS_LOAD_CORES:-$ALL_CORES}

# expand_cores LIST: the core numbers of a list such as "0-3,6".
expand_cores() {
  local part
  local -a parts
  IFS=, read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
      seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    elif [[ $part =~ ^[0-9]+$ ]]; then
      echo "$part"
    else
      echo "ci-stress: not a core list: $1" >&2
      return 1
    fi
  done
}
load_cores=$(expand_cores "$LOAD_CORES")
load_count=$(wc -w <<<"$load_cores")

load=()
stop_load() {
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT INT TERM
if [ "$MODE" = mixed ]; then
  command -v stress-ng >/dev/null || scripts/install-deps.sh
  # One processor stressor a core, and on every core a share of memory, cache and disk
  # stressors: together they keep each core busy about twice over, as the busy loops of the
  # whole-machine mode do. The disk stressor writes in a temporary folder of its own.
  stress_dir=$(mktemp -d)
  load_list=$(tr ' \n' ',,' <<<"$load_cores" | sed 's/,*$//')
  taskset -c "$load_list" stress-ng --temp-path "$stress_dir" \
    --cpu "$load_count" --cpu-method all \
    --vm "$(((load_count + 1) / 2))" --vm-bytes 256M \
    --cache "$(((load_count + 1) / 2))" \
    --hdd 1 --hdd-bytes 256M \
    --timeout 0 --quiet &
  load+=($!)
  trap 'stop_load; rm -rf "$stress_dir"' EXIT INT TERM
  LOAD_TEXT="stress-ng's processor, memory, cache and disk stressors on $load_count cores ($LOAD_CORES)"
else
  LOAD_TEXT="$LOOPS_PER_CORE busy loop(s) on each of $load_count cores ($LOAD_CORES)"
fi
for core in $load_cores; do
  for ((loop = 0; loop < LOOPS_PER_CORE; loop++)); do
    taskset -c "$core" bash -c 'while :; do :; done' &
    load+=($!)
  done
done

for ((run = 1; run <= RUNS; run++)); do
  echo "ci-stress: run $run of $RUNS ($MODE) on cores $CORES ($JOB_COUNT jobs) with $LOAD_TEXT"
  start=$SECONDS
  if ! JOBS=$JOB_COUNT taskset -c "$CORES" bash scripts/test.sh; then
    echo "ci-stress: run $run FAILED after $((SECONDS - start)) s"
    exit 1
  fi
  echo "ci-stress: run $run passed in $((SECONDS - start)) s"
done
echo "ci-stress: $RUNS run(s) passed"
