#!/usr/bin/env bash
# Cross-builds the Windows programs (configuring the folder on first use) and
# runs the end-to-end tests under Wine on a private X display.
#   scripts/run-wine-tests.sh [cross build folder] [run_wine_tests.py options]
# The folder defaults to build-win; screenshots go to <folder>/wine-tests/artefacts
# unless --artefacts is given.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-win
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi

"$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
fi
cmake --build "$build" -j2
exec python3 "$root/tests/wine/run_wine_tests.py" --build "$build" "$@"
