#!/usr/bin/env bash
# For machines whose kernel refuses every 32-bit program, where the test
# command can run the Wine suite on the win64 build only: runs the test
# command and the demo of a fresh clone of HEAD twice on a new Debian 12
# system, first in a chroot on this machine's kernel, then in a virtual
# machine whose kernel executes 32-bit programs, so that both builds' Wine
# suites run side by side as on such a machine.
#   sudo bash scripts/test-in-32bit-vm.sh
# The virtual machine is emulated in software (qemu without KVM), so its
# times are the emulation's, not a real machine's. Everything it needs stays
# in build/vm32 (about 10 GB); the system is made once and reused, the clone
# and the disk image are made again on every run. Its console goes to
# build/vm32/console.log. Exits non-zero unless both runs passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vm=${BATHYRA_BUILD_ROOT:-$root/build}/vm32
rootfs=$vm/rootfs
suite=bookworm
mirror=${BATHYRA_VM_MIRROR:-http://deb.debian.org/debian}
kernel_pkg=linux-image-amd64
# qemu 7.2's emulated IRET, which Wine executes in 32-bit user code, reads the
# user stack as a supervisor access; with SMAP on, the guest kernel then
# oopses. Every other feature of the emulated CPU is kept.
cpu=${BATHYRA_VM_CPU:-max,-smap}

if [ "$(id -u)" -ne 0 ]; then
  echo "test-in-32bit-vm: run as root (debootstrap, chroot)" >&2
  exit 1
fi
missing=()
for p in qemu-system-x86 debootstrap e2fsprogs git; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
}
trap unmount_all EXIT
in_chroot() {  # in_chroot <command>: runs it in the new system on this kernel
  local d
  for d in proc sys dev dev/pts dev/shm; do
    mount --bind "/$d" "$rootfs/$d"
    mounted+=("$rootfs/$d")
  done
  local status=0
  chroot "$rootfs" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "$1" || status=$?
  unmount_all
  return "$status"
}

if [ ! -f "$rootfs/etc/bathyra-vm" ]; then
  echo "== a new Debian 12 system in $rootfs"
  rm -rf "$rootfs"
  mkdir -p "$vm"
  debootstrap --variant=minbase --include="$kernel_pkg,initramfs-tools,udev,kmod,iproute2,ca-certificates" \
    "$suite" "$rootfs" "$mirror" >"$vm/debootstrap.log" 2>&1 \
    || { tail -n 20 "$vm/debootstrap.log"; exit 1; }
  # The same package sources as this machine, so both run the same versions.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    rm -f "$rootfs/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/debian.sources "$rootfs/etc/apt/sources.list.d/"
  fi
  cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
  touch "$rootfs/etc/bathyra-vm"
fi

echo "== a fresh clone of HEAD ($(git -C "$root" log -1 --format=%h))"
rm -rf "$rootfs/work"
mkdir -p "$rootfs/work"
git clone -q --no-hardlinks "$root" "$rootfs/work/bathyra"

echo "== on this machine's kernel (chroot): the project's packages, the test command, the demo"
chroot_status=0
in_chroot 'cd /work/bathyra && apt-get update -qq && s=$SECONDS && bash scripts/install-deps.sh \
  && echo "packages installed in $((SECONDS - s)) s" || exit 1
  s=$SECONDS; bash .ci/run; t=$?; echo "test command: exit $t after $((SECONDS - s)) s"
  bash scripts/demo.sh; d=$?; echo "demo: exit $d"
  [ $t -eq 0 ] && [ $d -eq 0 ]' > >(tee "$vm/chroot.log") 2>&1 || chroot_status=$?

echo "== in the virtual machine, whose kernel runs 32-bit programs: the test command again, then the demo"
cat >"$rootfs/sbin/bathyra-vm-init" <<'EOF'
#!/bin/bash
# The virtual machine's first process: mounts what the tests need, runs
# them, reports their exit status and powers off.
mount -t proc proc /proc
mount -t sysfs sys /sys 2>/dev/null
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -o remount,rw /
ip link set lo up
export HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
# Emulated, the programs run three to thirty times slower than on this machine.
export BATHYRA_WINE_TIMEOUT_SCALE=4
echo "vm: kernel $(uname -r), $(nproc) processors; /lib/ld-linux.so.2: $(/lib/ld-linux.so.2 --version 2>&1 | head -n 1)"
cd /work/bathyra
s=$SECONDS
bash .ci/run
test_status=$?
echo "test command: exit $test_status after $((SECONDS - s)) s"
bash scripts/demo.sh
demo_status=$?
echo "demo: exit $demo_status"
echo "bathyra-vm: exit $((test_status != 0 || demo_status != 0))"
sync
echo o >/proc/sysrq-trigger
sleep 60
EOF
chmod +x "$rootfs/sbin/bathyra-vm-init"
version=$(basename "$(ls "$rootfs"/boot/vmlinuz-* | sort -V | tail -n 1)")
version=${version#vmlinuz-}
cp "$rootfs/boot/vmlinuz-$version" "$rootfs/boot/initrd.img-$version" "$vm/"
rm -f "$vm/disk.img"
mkfs.ext4 -q -F -L bathyra-vm -d "$rootfs" "$vm/disk.img" 24G
timeout 7200 qemu-system-x86_64 -accel tcg,thread=multi -cpu "$cpu" -smp 2 -m 8G -nographic -no-reboot \
  -kernel "$vm/vmlinuz-$version" -initrd "$vm/initrd.img-$version" \
  -drive file="$vm/disk.img",format=raw,if=virtio,cache=unsafe \
  -append "root=/dev/vda rw console=ttyS0 quiet panic=-1 init=/sbin/bathyra-vm-init" </dev/null \
  | tee "$vm/console.log" | grep --line-buffered -vE '^\s*$|\x1b' || true
vm_status=$(sed -nE 's/^bathyra-vm: exit ([0-9]+).*/\1/p' "$vm/console.log" | tail -n 1)

echo "chroot: exit $chroot_status; virtual machine: exit ${vm_status:-none (it did not finish)}"
[ "$chroot_status" -eq 0 ] && [ "${vm_status:-1}" -eq 0 ]
