#!/usr/bin/env bash
# Builds Bathyra.exe in a fresh build folder and packs it with the Windows
# user's README.txt into dist/Bathyra-<version>-win32.zip, then prints the
# archive's SHA-256. The same sources give the same bytes: the executable
# carries no link time, the archive fixed dates and a fixed order.
#   BATHYRA_BUILD_ROOT  build folder root (default build/), BATHYRA_DIST the
#   archive's folder (default dist/), BATHYRA_JOBS parallel jobs (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BATHYRA_BUILD_ROOT:-$root/build}
dist=${BATHYRA_DIST:-$root/dist}
jobs=${BATHYRA_JOBS:-2}
build=$out/release
version=$(sed -nE 's/^#define BATHYRA_VERSION_TEXT "([^"]+)".*/\1/p' "$root/app/Version.h")
[ -n "$version" ] || { echo "release: no version in app/Version.h" >&2; exit 1; }
archive=$dist/Bathyra-$version-win32.zip

bash "$root/scripts/install-deps.sh"
if [ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]; then
  echo "release: note: the working tree has uncommitted changes, and the archive holds them" >&2
fi

rm -rf "$build"
mkdir -p "$out" "$dist"
log=$out/release.log
# Linked stripped: strip run afterwards would write its own time into the header.
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBATHYRA_WERROR=ON \
         -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s &&
       cmake --build "$build" --target Bathyra -j"$jobs"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "release: the build failed; see $log" >&2
  exit 1
fi

python3 "$root/scripts/pack_release.py" "$archive" "$build/app/Bathyra.exe" "$root/release/README.txt"
echo "$archive"
echo "SHA-256 $(sha256sum "$archive" | cut -d' ' -f1)"
