#!/bin/sh
# Runs a command with a vfat medium mounted, for the tests of saving where
# file modes mean nothing. Meant for a private mount namespace (unshare -m
# --propagation private), as root.
# Usage: in_vfat.sh IMAGE MOUNT COPY OLD COMMAND [ARG...]
# Mounts IMAGE (vfat, files shown as mode 0755) on MOUNT, puts OLD in
# MOUNT/recovered_data.csv unless it is empty, runs COMMAND, copies what
# MOUNT holds afterwards to COPY, unmounts, and exits with COMMAND's status.
# A file "mounted" in the current folder marks a mount that worked.
image=$1 mount=$2 copy=$3 old=$4
shift 4
# The kernel's driver where it has one, else the FUSE one (fusefat).
if mount -t vfat -o loop,fmask=0022,dmask=0022 "$image" "$mount" 2>/dev/null; then
  unmount() { umount "$mount"; }
elif command -v fusefat >/dev/null && fusefat -o rw+ "$image" "$mount" >/dev/null 2>&1; then
  unmount() { fusermount -u "$mount"; }
else
  echo "no vfat driver: neither the kernel's nor fusefat" >&2
  exit 1
fi
: >mounted
[ -z "$old" ] || printf %s "$old" >"$mount/recovered_data.csv"
"$@"
status=$?
cp -a "$mount/." "$copy/"
unmount
exit "$status"
