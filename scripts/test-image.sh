#!/usr/bin/env bash
# Test of the live image that scripts/image.sh wrote to dist/:
#  1. the image holds no network driver: no network .ko file in its root or its initramfs;
#  2. it boots under QEMU from the ISO as a CD on a BIOS machine with no NIC and shows the
#     wizard's welcome page full screen: a screen of at least 800 pixels across with the
#     page painted (QMP screendumps; the last one is kept as boot-bios.png to be looked at).
# KVM is used only when a kernel booted under it prints its first line within 20 s; on
# these machines it often does not, and TCG takes over.
# Prints the ISO size, the package count, the accelerator and the boot-to-window seconds.
# Usage: scripts/test-image.sh BUILD_DIR   (works in BUILD_DIR/image-test)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
root=$REPO_ROOT
"$root/scripts/install-deps.sh" image
need_tools qemu-system-x86_64 xorriso unsquashfs python3 convert
version=$(head -n1 "$root/VERSION")
name=kestrune-recovery-live-$version-amd64
iso=$root/dist/$name.iso
[[ -f $iso ]] || { echo "missing $iso: run scripts/image.sh first" >&2; exit 1; }
work=$BUILD_DIR/image-test
rm -rf "$work"
mkdir -p "$work"
qmp=$root/packaging/tests/qmp.py
echo "ISO size: $(stat -c %s "$iso") bytes"
echo "packages: $(wc -l <"$root/dist/$name.packages")"

echo "== Network drivers in the image"
xorriso -osirrox on -indev "$iso" -extract /live "$work/live" >/dev/null 2>&1
net_modules='/kernel/(drivers/(net|bluetooth|infiniband|staging|usb/gadget|atm|isdn|nfc)/|drivers/firewire/firewire-net\.ko|net/(wireless|mac80211|bluetooth|nfc|ieee802154|mac802154|6lowpan|atm)/).*\.ko'
in_root=$(unsquashfs -l "$work/live/filesystem.squashfs" | grep -cE "$net_modules" || true)
in_initrd=0
for initrd in "$work"/live/initrd.img*; do
  n=$(lsinitramfs "$initrd" | grep -cE "$net_modules" || true)
  in_initrd=$((in_initrd + n))
done
echo "network .ko files: root $in_root, initramfs $in_initrd"
((in_root == 0 && in_initrd == 0)) || exit 1

# Starts a machine in the background with the QEMU arguments given; sets VM to its id.
start_vm() {
  qemu-system-x86_64 -nodefaults -no-user-config -display none "$@" &
  vm=$!
}
stop_vm() {
  kill "$vm" 2>/dev/null || true
  wait "$vm" 2>/dev/null || true
}
trap stop_vm EXIT

echo "== Accelerator"
accel=tcg
if [[ -w /dev/kvm ]]; then
  kernel=$(find "$work/live" -name 'vmlinuz*' | head -n1)
  start_vm -machine pc,accel=kvm -m 512 -kernel "$kernel" -append "console=ttyS0" \
    -serial "file:$work/kvm-probe.log" -no-reboot
  for _ in $(seq 40); do
    grep -q 'Linux version' "$work/kvm-probe.log" 2>/dev/null && { accel=kvm; break; }
    sleep 0.5
  done
  stop_vm
fi
echo "accelerator: $accel$([[ -e /dev/kvm ]] || echo ' (no /dev/kvm)')"

# Boots the machine given by the QEMU arguments and waits for the welcome page: the screen
# at least 800 pixels across (the X session, not the boot menu or the console) with the
# page painted, the same in two dumps 3 s apart. Prints the seconds; keeps SHOT.png.
boot_to_window() {
  local shot=$1 limit=$2
  shift 2
  rm -f "$work/qmp.sock"
  local start
  start=$(date +%s)
  start_vm -machine "$1,accel=$accel" "${@:2}" -qmp "unix:$work/qmp.sock,server=on,wait=off"
  local last="" width colours sum
  while (($(date +%s) - start < limit)); do
    sleep 3
    kill -0 "$vm" 2>/dev/null || { echo "the machine stopped" >&2; return 1; }
    "$qmp" "$work/qmp.sock" "{\"execute\": \"screendump\", \"arguments\": {\"filename\": \"$work/now.png\", \"format\": \"png\"}}" >/dev/null 2>&1 || continue
    read -r width colours < <(convert "$work/now.png" -format '%w %k\n' info: 2>/dev/null || echo "0 0")
    if ((width >= 800 && colours >= 64)); then
      sum=$(convert "$work/now.png" rgb:- | sha256sum)
      if [[ $sum == "$last" ]]; then
        cp "$work/now.png" "$shot"
        echo "boot to window: $(($(date +%s) - start)) s (screen $(convert "$shot" -format '%wx%h' info:), $colours colours; look at $shot)"
        stop_vm
        return 0
      fi
      last=$sum
    fi
  done
  cp "$work/now.png" "$shot" 2>/dev/null || true
  echo "no window within $limit s (last screen: $shot)" >&2
  stop_vm
  return 1
}

echo "== BIOS, the ISO as a CD"
boot_to_window "$work/boot-bios.png" 1200 pc -m 3072 -smp 2 -vga std -cdrom "$iso" \
  -boot order=d -serial "file:$work/serial-bios.log"
