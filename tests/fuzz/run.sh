#!/usr/bin/env bash
# run.sh <fuzzer> <target> <work folder> <seconds>
# Replays the target's kept regression inputs, then fuzzes from its seed
# corpus and dictionary for the given time. What the fuzzer adds to the
# corpus, and any input that fails, goes to the work folder: the tree is
# only read.
set -euo pipefail
fuzzer=$1 target=$2 work=$3 seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/corpus" "$work/failed"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

shopt -s nullglob
kept=("$here/regressions/$target"/*)
if [ ${#kept[@]} -gt 0 ]; then
  echo "== ${#kept[@]} regression inputs"
  "$fuzzer" "${kept[@]}"
fi

echo "== fuzzing for $seconds s"
# -timeout is a watchdog for one input, far above what one takes.
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=20 -print_final_stats=1 \
  -dict="$here/$target.dict" -artifact_prefix="$work/failed/" "$work/corpus" "$here/corpus/$target"
