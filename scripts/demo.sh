#!/usr/bin/env bash
# Installs what is missing, cross-builds the Windows programs and runs
# Bathyra with the stand-in Kelmap host and the sounder simulator on COM1: on
# your display when DISPLAY is set, otherwise on a virtual display, where it
# presses Start itself and prints the screenshots' paths and a summary.
# Arguments go to scripts/demo.py (--seconds, --rate, --seed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BATHYRA_BUILD_ROOT:-$root/build}/win32

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j2 >/dev/null
exec python3 "$root/scripts/demo.py" --build "$build" "$@"
