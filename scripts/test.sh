#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the native
# unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded ones again under ThreadSanitizer, the fuzz targets for a bounded
# time each, the tests of the Python tools (the sounder simulator), the
# end-to-end tests of the Windows builds under Wine on Xvfb (which builds:
# scripts/wine-builds.sh), and the release command's archive. Ends with one
# line: 'N passed, N failed'.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BATHYRA_BUILD_ROOT:-$root/build}
jobs=${BATHYRA_JOBS:-2}
mkdir -p "$out"
logs=$out/logs
mkdir -p "$logs"

bash "$root/scripts/install-deps.sh" || { echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0

# Adds the counts of a ctest run ("... N tests failed out of M") or counts
# the whole step as one failure when it printed none.
count_ctest() {
  local log=$1 line
  line=$(grep -E 'tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f))
  failed=$((failed + f))
}

# Adds the counts of a runner's last line "N passed, N failed", or counts the
# whole step as one failure when it printed none.
count_summary() {
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$1" | tail -n 1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  passed=$((passed + $(cut -d' ' -f1 <<<"$line")))
  failed=$((failed + $(cut -d' ' -f3 <<<"$line")))
}

build() {  # build <dir> <log> <cmake args...>
  local dir=$1 log=$2
  shift 2
  { cmake -S "$root" -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"; } >"$log" 2>&1
}

# native <name> <sanitizers> <ctest label> [environment...]
native() {
  local name=$1 sanitize=$2 label=$3
  shift 3
  if build "$out/$name" "$logs/$name-build.log" -DCMAKE_BUILD_TYPE=Debug \
      -DBATHYRA_SANITIZE="$sanitize" -DBATHYRA_WERROR=ON; then
    env "$@" ctest --test-dir "$out/$name" -L "$label" --output-on-failure -j"$jobs" 2>&1 \
      | tee "$logs/$name.log" | grep -E "tests passed|failed out of|\*\*\*Failed|\(Failed\)|\*\*\*Timeout"
    count_ctest "$logs/$name.log"
  else
    tail -n 30 "$logs/$name-build.log"; failed=$((failed + 1))
  fi
}

echo "== Windows builds (win32, the one shipped; win64); their Wine suites run beside the native stages"
source "$root/scripts/wine-builds.sh"
suites=()
suite_pids=()
if choose_wine_builds; then
  echo "$wine_builds_line"
  # The suites wait on windows and serial lines far more than they compute,
  # so they run side by side, each with its own prefix, wineserver and
  # display, and beside the native stages below. Each starts as soon as its
  # own build is done: the win32 suite does not wait for the win64 build,
  # which the native stages, the longest road to the end, wait for.
  for arch in win32 win64; do
    if ! build "$out/$arch" "$logs/$arch-build.log" -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$arch")" -DBATHYRA_WERROR=ON; then
      echo "the $arch build failed:"; tail -n 30 "$logs/$arch-build.log"; failed=$((failed + 1))
      continue
    fi
    [[ " ${wine_builds[*]} " == *" $arch "* ]] || continue
    suites+=("$arch")
    python3 "$root/tests/wine/run_wine_tests.py" --build "$out/$arch" --artefacts "$out/artefacts/$arch" \
      >"$logs/wine-$arch.log" 2>&1 &
    suite_pids+=($!)
  done
  # From here on this script and what it starts only compute, and the
  # suites' waits have time limits: they yield the processor to the suites.
  renice -n 10 -p $$ >/dev/null
else
  failed=$((failed + 1))
fi

echo "== native build (AddressSanitizer, UndefinedBehaviorSanitizer)"
native native-asan address,undefined native ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

echo "== native build (ThreadSanitizer): threaded tests"
# ThreadSanitizer cannot map its shadow memory with the widest address randomisation.
native native-tsan thread threads TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  setarch "$(uname -m)" -R

echo "== fuzzing (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer): each target one test"
if { cmake -S "$root" -B "$out/fuzz" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
       -DBATHYRA_SANITIZE=address,undefined -DBATHYRA_FUZZ=ON -DBATHYRA_WERROR=ON \
     && cmake --build "$out/fuzz" -j"$jobs" --target fuzzers; } >"$logs/fuzz-build.log" 2>&1; then
  ctest --test-dir "$out/fuzz" -L fuzz --output-on-failure -j"$jobs" 2>&1 \
    | tee "$logs/fuzz.log" | grep -E "tests passed|failed out of|\*\*\*Failed|\(Failed\)|\*\*\*Timeout"
  count_ctest "$logs/fuzz.log"
else
  tail -n 30 "$logs/fuzz-build.log"; failed=$((failed + 1))
fi

echo "== tool tests (python3 unittest)"
python3 -m unittest discover -s "$root/tests/tools" -t "$root/tests/tools" -v >"$logs/tools.log" 2>&1
grep -E " \.\.\. (FAIL|ERROR)|^Ran |^(OK|FAILED)" "$logs/tools.log"
ran=$(sed -nE 's/^Ran ([0-9]+) tests?.*/\1/p' "$logs/tools.log" | tail -n 1)
if [ -n "$ran" ]; then
  # unittest counts failed subtests one by one; a test fails once here.
  bad=$(grep -E "^(FAIL|ERROR): " "$logs/tools.log" | sed -E 's/^[A-Z]+: ([^ ]+ \([^)]*\)).*/\1/' | sort -u | wc -l)
  skipped=$(sed -nE 's/.*skipped=([0-9]+).*/\1/p' "$logs/tools.log" | tail -n 1)
  passed=$((passed + ran - bad - ${skipped:-0}))
  failed=$((failed + bad))
else
  failed=$((failed + 1))
fi

echo "== release archive: built twice from fresh folders, compared, imports checked"
BATHYRA_BUILD_ROOT="$out" BATHYRA_JOBS="$jobs" python3 "$root/tests/release/test_release.py" 2>&1 \
  | tee "$logs/release.log" | grep -E "^(PASS|FAIL)|passed, [0-9]+ failed"
count_summary "$logs/release.log"

echo "== end-to-end tests under Wine"
[ ${#suite_pids[@]} -eq 0 ] || wait "${suite_pids[@]}"
for arch in "${suites[@]}"; do
  echo "-- Wine tests on the $arch build"
  grep -E "^(PASS|FAIL|SKIP|ARTEFACT)|passed, [0-9]+ failed" "$logs/wine-$arch.log"
  count_summary "$logs/wine-$arch.log"
done
if [ "${wine_builds[*]:-}" = win64 ]; then
  echo "the win32 build was built and is checked above without Wine (imports, resources, release archive), but not run"
fi

echo "logs: $logs"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
