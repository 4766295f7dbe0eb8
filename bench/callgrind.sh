#!/bin/sh
# Instructions per decoded line, counted by callgrind: runs bench_decode with
# a fixed repeat count and with none, and divides the difference of the
# instruction counts by the lines decoded, so start-up and file reading drop
# out. Also counts heap allocations per line with memcheck.
#
#   bench/callgrind.sh [mode] [repeat] [file]      (defaults: decode 200 real-world file)
#
# Builds Release (-O2, no sanitizers) in build/bench, or BENCH_BUILD_DIR.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build/bench}
mode=${1:-decode}
repeat=${2:-200}
file=${3:-$root/tests/data/realworld-depth-sentences.nmea}
bench=$build/bench/bench_decode

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DBATHYRA_SANITIZE= >/dev/null
fi
cmake --build "$build" --target bench_decode -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the total instruction count of one run; the bench's own output goes
# to $work/out.<repeat>. In the soundings mode the recorder's thread writes
# beside the main thread: only the main thread's count is taken (the first
# of callgrind's files per thread), for the writer never holds it up, and
# not while the bench waits for the writer between passes.
threads=no
[ "$mode" = soundings ] && threads=yes
instructions() {
    BENCH_RECORD_DIR="$work" valgrind --tool=callgrind --separate-threads=$threads \
        --toggle-collect='*WaitForWriter*' --collect-atstart=yes \
        --callgrind-out-file="$work/cg.$1" \
        "$bench" --mode="$mode" "$file" "$1" >"$work/out.$1" 2>"$work/err.$1" ||
        { cat "$work/err.$1" >&2; exit 1; }
    out="$work/cg.$1"
    [ "$threads" = yes ] && out="$work/cg.$1-01"
    sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out" | head -n 1
}

field() { sed -n "s/.*[[:space:]]$1=\([^[:space:]]*\).*/\1/p" "$2"; }

allocations() {
    BENCH_RECORD_DIR="$work" valgrind --tool=memcheck "$bench" --mode="$mode" "$file" "$1" 2>&1 >/dev/null |
        sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' | tr -d ,
}

ir_run=$(instructions "$repeat")
ir_base=$(instructions 0)
lines=$(field lines "$work/out.$repeat")
sent=$(field depth_lines "$work/out.$repeat")
alloc_run=$(allocations "$repeat")
alloc_base=$(allocations 0)

echo "mode $mode, $repeat repeats of $file"
cat "$work/out.$repeat"
awk -v run="$ir_run" -v base="$ir_base" -v lines="$lines" -v sent="$sent" \
    -v arun="$alloc_run" -v abase="$alloc_base" 'BEGIN {
    d = run - base
    printf "instructions: %d with lines, %d without, %d for %d lines\n", run, base, d, lines
    printf "instructions per line:              %.1f\n", d / lines
    printf "instructions per DBT or DPT line:   %.1f  (all lines counted, %d of them DBT or DPT)\n", d / sent, sent
    printf "heap allocations per line:          %.3f  (%d with lines, %d without)\n", (arun - abase) / lines, arun, abase
}'
