#!/usr/bin/env bash
# Installs what is missing, cross-builds the Windows programs and runs
# Bathyra with the stand-in Kelmap host beside it: on your display when
# DISPLAY is set, otherwise on a virtual display, with screenshots saved and
# their paths printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BATHYRA_BUILD_ROOT:-$root/build}/win32

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j2 >/dev/null
exec python3 "$root/scripts/demo.py" --build "$build"
