#!/usr/bin/env bash
# Installs what is missing, cross-builds the Windows programs and runs
# Bathyra with the stand-in Kelmap host and the sounder simulator on COM1: on
# your display when DISPLAY is set, otherwise on a virtual display, where it
# presses Start itself and prints the screenshots' paths and a summary.
# It shows the win32 build (the one shipped) where 32-bit programs run, the
# win64 build elsewhere; BATHYRA_WINE_ARCH=win32 or win64 forces one.
# Arguments go to scripts/demo.py (--seconds, --rate, --seed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/install-deps.sh"
source "$root/scripts/wine-builds.sh"
choose_wine_builds
arch=${wine_builds[0]}
echo "$wine_builds_line; the demo shows the $arch build"
build=${BATHYRA_BUILD_ROOT:-$root/build}/$arch
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$arch")" >/dev/null
cmake --build "$build" -j2 >/dev/null
exec python3 "$root/scripts/demo.py" --build "$build" "$@"
