#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan in build-fuzz and runs each one for a
# bounded time (seconds, first argument, default 20). Further arguments name the targets to run
# (all when none). Fails when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-20}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
TARGETS=(fuzz_report_parser fuzz_link_reader fuzz_relay_reader fuzz_discovery_answer fuzz_module_info fuzz_command_text
  fuzz_web_reply fuzz_push_text fuzz_local_files fuzz_feature_reply fuzz_cloud_replies fuzz_outside_pages
  fuzz_pictures fuzz_speech_replies)
if [ $# -gt 1 ]; then
  TARGETS=("${@:2}")
fi
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"

# -O1 and line tables keep the cold build short; the runs are bounded in time, not in inputs.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
  -DAIR_BUILD_FUZZ=ON -DAIR_BUILD_TESTS=OFF -DAIR_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" --target "${TARGETS[@]}" make_hostile_page_seeds
# The tests' hostile pages, made anew at each run, seed the page target beside its kept seeds.
generated_seeds="$BUILD_DIR/fuzz-seeds/fuzz_outside_pages"
mkdir -p "$generated_seeds"
"$BUILD_DIR/fuzz/make_hostile_page_seeds" "$generated_seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The page target lays pages out with the system's fonts, whose library keeps its caches.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
# The targets run side by side, at most four at once (each may hold a few hundred MiB under the
# sanitizers): every run is bounded in time, so running them one after another only adds up
# their times.
PARALLEL=${JOBS:-$(nproc)}
[ "$PARALLEL" -le 4 ] || PARALLEL=4
artifacts="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"

# run_target TARGET: one bounded run; its log and its outcome ("passed" or "failed") go to files.
run_target() {
  local target=$1
  local corpus="$BUILD_DIR/fuzz-corpus/$target"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "fuzz/seeds/$target" ] && seeds=("fuzz/seeds/$target")
  [ -d "$BUILD_DIR/fuzz-seeds/$target" ] && seeds+=("$BUILD_DIR/fuzz-seeds/$target")
  # Link messages and module replies carry bodies of up to 10 KiB and 36 KiB.
  local max_len=4096
  # A page is judged by the page reader process, each try of it within the reader's bound of
  # time (3 s there), as a page and as its text, for each of the three pages an input makes.
  local timeout=10
  [ "$target" = fuzz_outside_pages ] && timeout=40
  case "$target" in
    fuzz_link_reader | fuzz_relay_reader) max_len=12000 ;;
    fuzz_module_info) max_len=40000 ;;
    fuzz_web_reply | fuzz_feature_reply | fuzz_cloud_replies | fuzz_outside_pages) max_len=16384 ;;
    fuzz_pictures) max_len=65536 ;;
  esac
  local outcome=passed
  "$BUILD_DIR/fuzz/$target" -max_total_time="$SECONDS_EACH" -max_len="$max_len" -timeout="$timeout" \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" "${seeds[@]}" \
    > "$artifacts/$target.log" 2>&1 || outcome=failed
  echo "$outcome" > "$artifacts/$target.outcome"
}

for target in "${TARGETS[@]}"; do
  rm -f "$artifacts/$target.outcome"
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  echo "fuzz: $target for ${SECONDS_EACH}s"
  run_target "$target" &
done
wait

found=0
for target in "${TARGETS[@]}"; do
  if [ "$(cat "$artifacts/$target.outcome" 2>/dev/null)" != passed ]; then
    tail -n 60 "$artifacts/$target.log"
    echo "fuzz: $target FAILED (artifacts in $artifacts)"
    found=1
  else
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$artifacts/$target.log" | tail -n 2 || true
  fi
done
[ "$found" = 0 ] || exit 1
echo "fuzz: all targets ran ${SECONDS_EACH}s without a finding"
