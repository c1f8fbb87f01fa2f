#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for SECONDS (default 30), starting from the seed corpus in
# fuzz/corpus/<target> and the inputs of past findings in tests/fuzz_regressions/<target>, with
# the words of fuzz/dict/<target>.dict when there is one.
# New inputs collect in build-fuzz/corpus/<target>, findings in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets without the fuzz_ prefix; default all)
# PELLIX_JOBS sets the number of parallel build jobs (default: the CPUs this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(pellix_jobs)
seconds=${1:-30}
shift || true
dir=build-fuzz
PELLIX_WITH_FUZZ=1 scripts/setup.sh
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLIX_FUZZ=ON -DPELLIX_TESTS=OFF -DPELLIX_BENCH=OFF >/dev/null
ninja -C "$dir" -j"$jobs"

# Longest input per target: enough for every construct, short enough that no input is slow.
max_len() {
  case $1 in
    filter_call) echo 2048 ;;
    y4m) echo 65536 ;;
    video_source) echo 65536 ;;
    script) echo 4096 ;;
    polish) echo 4096 ;;
    expr) echo 512 ;;
    *) echo 1024 ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$dir"/fuzz/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi

mkdir -p "$dir/findings"
failed=()
printf '%-16s %8s %12s\n' target seconds executions
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  seeds=("fuzz/corpus/$t")
  [ -d "tests/fuzz_regressions/$t" ] && seeds+=("tests/fuzz_regressions/$t")
  options=()
  [ -f "fuzz/dict/$t.dict" ] && options+=(-dict="fuzz/dict/$t.dict")
  log="$dir/findings/$t.log"
  if "$dir/fuzz/fuzz_$t" "${options[@]}" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/findings/$t-" \
       "$dir/corpus/$t" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-16s %8s %12s\n' "$t" "$seconds" "${runs:-?}"
  else
    printf '%-16s FAILED, see %s\n' "$t" "$log"
    grep -E 'FINDING|ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -20 || true
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
