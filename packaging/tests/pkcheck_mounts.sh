#!/bin/sh
# Asks the live image's own polkitd, inside a chroot of the image's root, whether the kiosk
# user may mount a file system on drives as udisks2 describes them to polkit (its details:
# a drive that is not removable has no drive.removable nor drive.removable.bus). Run by
# scripts/test-image.sh as the chroot's /pkcheck-mounts, in a mount and PID namespace of its
# own, with /proc, /sys, /dev and an empty /run mounted. Starts the chroot's D-Bus system bus
# and polkitd. pkcheck exits 1 when the rules refuse, and 2 when they leave the mount to
# polkit's defaults (these allow it only to an active local session, which the chroot has
# none of). Prints one line per drive; exits 1 when any answer is not the expected one.
set -u
mkdir -p /run/dbus
dbus-daemon --system --fork || exit 1
/usr/lib/polkit-1/polkitd --no-debug >/dev/null 2>&1 &
# polkitd answers once it holds its name on the bus (no D-Bus activation without systemd).
for _ in $(seq 300); do
  dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q '"org.freedesktop.PolicyKit1"' && break
  sleep 0.1
done
setpriv --reuid=kiosk --regid=kiosk --clear-groups sleep 600 &
kiosk=$!
failed=0
ask() { # DRIVE EXPECTED [--detail KEY VALUE]...: prints pkcheck's exit status for a mount
  drive=$1 expected=$2
  shift 2
  pkcheck --action-id org.freedesktop.udisks2.filesystem-mount --process "$kiosk" \
    --detail id.usage filesystem "$@" >/dev/null 2>&1
  got=$?
  echo "mount on $drive: pkcheck $got (expected $expected)"
  [ "$got" = "$expected" ] || failed=1
}
ask "the SATA disk" 1 --detail device /dev/sda --detail drive.vendor ATA \
  --detail drive.model "QEMU HARDDISK" --detail id.type ext4 --detail id.label INTERNAL
ask "a SATA drive with removable media" 1 --detail device /dev/sr0 \
  --detail drive.removable true --detail drive.removable.bus ata --detail id.type iso9660
ask "a FireWire disk" 1 --detail device /dev/sdd --detail drive.removable true \
  --detail drive.removable.bus ieee1394 --detail id.type vfat
ask "a USB stick" 2 --detail device /dev/sdc --detail drive.removable true \
  --detail drive.removable.bus usb --detail id.type vfat --detail id.label STICK
ask "an SD card" 2 --detail device /dev/mmcblk0p1 --detail drive.removable true \
  --detail drive.removable.bus sdio --detail id.type exfat
kill "$kiosk"
exit "$failed"
