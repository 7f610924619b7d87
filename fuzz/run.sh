#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a given time, a few at a time.
#   fuzz/run.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]
# New inputs go to BUILD_DIR/fuzz-corpus/<name> (the seeds in fuzz/<name>/corpus
# are read, not written), crashes to BUILD_DIR/fuzz-artifacts/<name>/, logs to
# BUILD_DIR/fuzz-logs/<name>.log. Ends with a line per target (executions,
# coverage, crashes) and fails when any target found a crash, leak or time-out.
set -u
build=${1:?build folder}
seconds=${2:?seconds}
parallel=${3:-4}
shift 3 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then names=("$@"); else
  names=(); for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && names+=("${f##*/fuzz_}"); done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp}
export QT_QPA_PLATFORM=offscreen

run_one() {
  local name=$1
  local corpus="$build/fuzz-corpus/$name" art="$build/fuzz-artifacts/$name/" log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$art" "$(dirname "$log")"
  local dict=()
  [ -f "$here/$name/$name.dict" ] && dict=(-dict="$here/$name/$name.dict")
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$art" "${dict[@]}" "$corpus" "$here/$name/corpus" >"$log" 2>&1
}

pids=()
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" &
done
wait

status=0
printf '%-14s %14s %8s %8s %s\n' target executions cov ft findings
for name in "${names[@]}"; do
  log="$build/fuzz-logs/$name.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -o '[0-9]*')
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | grep -o '[0-9]*')
  found=$(ls "$build/fuzz-artifacts/$name/" 2>/dev/null | wc -l)
  printf '%-14s %14s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
