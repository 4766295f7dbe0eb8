#!/usr/bin/env bash
# Installs, only where missing, every Debian package the build, the demo and
# the tests need. Run as root on a Debian 12 machine.
set -euo pipefail

# clang only recommends its runtime libraries, libFuzzer among them.
native=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev valgrind python3 clang libclang-rt-dev)
cross=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix)
wine=(wine wine32:i386 wine64 fonts-wine)
display=(xvfb imagemagick xdotool x11-utils)

missing=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in "${native[@]}" "${cross[@]}" "${wine[@]}" "${display[@]}"; do
  have "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package: without the architecture it cannot be installed.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
