#!/usr/bin/env bash
# Cross-builds the Windows programs (configuring the folder on first use) and
# runs the end-to-end tests under Wine on a private X display, on the build
# that this machine runs (scripts/wine-builds.sh; BATHYRA_WINE_ARCH forces one).
#   scripts/run-wine-tests.sh [run_wine_tests.py options]
# The build folder is build/win32 or build/win64, as in scripts/test.sh;
# screenshots go to <folder>/wine-tests/artefacts unless --artefacts is given.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
source "$root/scripts/wine-builds.sh"
choose_wine_builds
echo "$wine_builds_line"
for arch in "${wine_builds[@]}"; do
  build=${BATHYRA_BUILD_ROOT:-$root/build}/$arch
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$arch")"
  fi
  cmake --build "$build" -j2
  python3 "$root/tests/wine/run_wine_tests.py" --build "$build" "$@"
done
