#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a given time, a few at a time.
#   fuzz/run.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]
# The targets are the folders fuzz/<name> that hold fuzz_<name>.cpp (all of
# them unless some are named); each must have been built as
# BUILD_DIR/fuzz/fuzz_<name>. New inputs go to BUILD_DIR/fuzz-corpus/<name>
# (the seeds in fuzz/<name>/corpus are read, not written), findings to
# BUILD_DIR/fuzz-artifacts/<name>/, logs to BUILD_DIR/fuzz-logs/<name>.log.
# Ends with a line per target (executions, coverage, findings of this run)
# and fails when a target is missing, did not end cleanly, or found a crash
# (a failed property aborts, so it is one), a leak, a time-out or a memory
# blow-up. Slow units are reported by libFuzzer but are not findings.
set -u
build=${1:?build folder}
seconds=${2:?seconds}
parallel=${3:-4}
shift 3 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then names=("$@"); else
  names=(); for f in "$here"/*/fuzz_*.cpp; do
    d=${f%/*}; n=${d##*/}
    [ "$f" = "$d/fuzz_$n.cpp" ] && names+=("$n")
  done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp}
export QT_QPA_PLATFORM=offscreen

# Files libFuzzer writes for a finding; "slow-unit-*" is not one.
findings() {
  find "$build/fuzz-artifacts/$1" -maxdepth 1 -type f -newer "$build/fuzz-logs/$1.start" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) 2>/dev/null | wc -l
}

run_one() {
  local name=$1
  local corpus="$build/fuzz-corpus/$name" art="$build/fuzz-artifacts/$name/" log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$art" "$(dirname "$log")"
  touch "$build/fuzz-logs/$name.start"
  rm -f "$build/fuzz-logs/$name.rc"
  local exe="$build/fuzz/fuzz_$name"
  if [ ! -f "$exe" ] || [ ! -x "$exe" ]; then
    echo "no fuzz target $exe" >"$log"
    echo 127 >"$build/fuzz-logs/$name.rc"
    return
  fi
  local dict=()
  [ -f "$here/$name/$name.dict" ] && dict=(-dict="$here/$name/$name.dict")
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$art" "${dict[@]}" "$corpus" "$here/$name/corpus" >"$log" 2>&1
  echo $? >"$build/fuzz-logs/$name.rc"
}

for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" &
done
wait

status=0
printf '%-14s %14s %8s %8s %9s %s\n' target executions cov ft findings exit
for name in "${names[@]}"; do
  log="$build/fuzz-logs/$name.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" 2>/dev/null | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" 2>/dev/null | tail -1 | grep -o '[0-9]*')
  ft=$(grep -oE 'ft: [0-9]+' "$log" 2>/dev/null | tail -1 | grep -o '[0-9]*')
  found=$(findings "$name")
  rc=$(cat "$build/fuzz-logs/$name.rc" 2>/dev/null || echo '?')
  printf '%-14s %14s %8s %8s %9s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found" "$rc"
  [ "$found" -eq 0 ] && [ "$rc" = 0 ] || status=1
done
exit $status
