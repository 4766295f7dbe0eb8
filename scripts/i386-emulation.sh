#!/usr/bin/env bash
# Runs 32-bit programs on a kernel that refuses them: Debian 13's static
# qemu-i386 (qemu-user 10; Debian 12's own 7.2 hangs Wine), registered for
# i386 executables only inside a private user namespace, which this kernel
# gives its own binfmt_misc. Nothing is installed and nothing outside the
# namespace changes: the emulator lives in a cache folder outside the clone.
#
#   bash scripts/i386-emulation.sh check         fetches the emulator when it
#       is missing, runs Wine's 32-bit loader through it, and prints one line
#       naming the emulator; exit 0 only when that worked
#   bash scripts/i386-emulation.sh run CMD ...   runs CMD in such a namespace
#
# The cache folder is $BATHYRA_CACHE_DIR, else ~/.cache/bathyra. Inside the
# namespace BATHYRA_I386_EMULATION names the emulator, so that what runs
# there can say its times are emulated, and TMPDIR is a folder of the
# namespace's own (Wine keeps its server sockets under it), removed at the end.
set -uo pipefail

qemu_version_wanted=10
# A CI job may run without HOME: the user's home from the password database then.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache_dir=${BATHYRA_CACHE_DIR:-${XDG_CACHE_HOME:-$home/.cache}/bathyra}
qemu_dir=$cache_dir/qemu-user
qemu=$qemu_dir/qemu-i386
wine32_loader=/usr/lib/wine/wine

# "qemu-i386 10.0.13" when the cached emulator is the wanted major version.
qemu_name() {
  local first
  first=$("$qemu" --version 2>/dev/null | head -n 1) || return 1
  [[ $first =~ ^qemu-i386\ version\ ($qemu_version_wanted\.[0-9.]+) ]] || return 1
  echo "qemu-i386 ${BASH_REMATCH[1]}"
}

# The mirror of the system's own Debian sources (deb822 or one-line form).
debian_mirror() {
  local uri
  uri=$(grep -hsE '^URIs:' /etc/apt/sources.list.d/*.sources | grep -v security | head -n 1 | awk '{print $2}')
  [ -n "$uri" ] || uri=$(grep -hsE '^deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    | grep -v security | sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/' | head -n 1)
  echo "${uri:-http://deb.debian.org/debian}"
}

# Downloads Debian 13's qemu-user through an apt configuration of our own
# (its lists and cache in the cache folder; the system's apt state is not
# touched) and keeps only qemu-i386 from it.
fetch_qemu() {
  local work=$cache_dir/apt mirror
  mirror=$(debian_mirror)
  rm -rf "$work" && mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download" || return 1
  echo "deb $mirror trixie main" >"$work/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Architectures::=amd64
    -o APT::Sandbox::User=root -qq)
  apt-get "${opts[@]}" update >"$work/apt.log" 2>&1 || { echo "apt-get update for trixie failed: see $work/apt.log"; return 1; }
  (cd "$work/download" && apt-get "${opts[@]}" download qemu-user) >>"$work/apt.log" 2>&1 \
    || { echo "apt-get download qemu-user failed: see $work/apt.log"; return 1; }
  local deb
  deb=$(ls "$work"/download/qemu-user_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "no qemu-user package was downloaded"; return 1; }
  mkdir -p "$work/unpacked" "$qemu_dir" || return 1
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/unpacked" ./usr/bin/qemu-i386 || { echo "could not unpack $deb"; return 1; }
  mv "$work/unpacked/usr/bin/qemu-i386" "$qemu.new" && mv "$qemu.new" "$qemu" || return 1
  rm -rf "$work"
}

ensure_qemu() {
  qemu_name >/dev/null && return 0
  fetch_qemu || return 1
  qemu_name >/dev/null || { echo "$qemu is not qemu-user $qemu_version_wanted: $("$qemu" --version 2>&1 | head -n 1)"; return 1; }
}

# Inside the new namespaces (PID 1 of a private PID namespace: when it ends,
# every process started in it ends too).
inside() {
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 125
  # binfmt_misc decodes the \x escapes itself, so they are written as they stand.
  printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$qemu:F" \
    >/proc/sys/fs/binfmt_misc/register || exit 125
  local tmp status=0
  tmp=$(mktemp -d) || exit 125
  TMPDIR=$tmp BATHYRA_I386_EMULATION=$(qemu_name) "$@" || status=$?
  rm -rf "$tmp"
  exit "$status"
}

run() {
  ensure_qemu >&2 || return 125
  # --kill-child: however unshare ends, the namespace's first process is
  # killed, and with it every process of the namespace.
  unshare --user --map-root-user --mount --pid --fork --kill-child --mount-proc \
    bash "${BASH_SOURCE[0]}" inside "$@"
}

check() {
  local why answer status=0
  why=$(ensure_qemu) || { echo "${why:-could not fetch qemu-user $qemu_version_wanted}"; return 1; }
  answer=$(run "$wine32_loader" --version 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$wine32_loader through $(qemu_name) in a user namespace: ${answer##*$'\n'}, exit $status"
    return 1
  fi
  echo "$(qemu_name), $wine32_loader --version: $answer"
}

case ${1:-} in
  check) check ;;
  run) shift; run "$@" ;;
  inside) shift; inside "$@" ;;
  *) echo "usage: $0 check | run CMD ..." >&2; exit 2 ;;
esac
