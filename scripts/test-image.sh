#!/usr/bin/env bash
# Test of the live image that scripts/image.sh wrote to dist/:
#  1. the image holds no network driver: no network .ko file in its root or its initramfs,
#     and no program that would bring a link up (systemd-networkd, DHCP clients); its own
#     polkitd, asked with pkcheck in a chroot of its root, refuses the kiosk user a mount on
#     the SATA disk (and on other drives neither on USB nor an SD card) and leaves one on a
#     USB stick or an SD card to polkit's defaults (packaging/tests/pkcheck_mounts.sh);
#  2. it boots under QEMU from the ISO as a CD on a BIOS machine and shows the wizard's
#     welcome page full screen (QMP screendumps; the last one is kept as boot-bios.png to be
#     looked at);
#  3. it boots the same way from the image as a USB stick on a UEFI machine that enforces
#     Secure Boot with Microsoft's keys (boot-uefi-secure.png), and the same firmware
#     refuses an unsigned boot loader (the control that shows Secure Boot is on);
#  4. a copy of the ISO with one byte of live/filesystem.packages changed boots as a USB stick
#     (the ISO's kernel line plus a serial console, as in 5.): the console's medium-check line
#     names that file alone, and the warning shows before the window (medium-warning.png);
#  5. a whole recovery by keyboard on a machine with three NICs (e1000, virtio-net, USB) on
#     restricted user networks that dump every frame, two internal disks with known bytes
#     (SATA with ext4, NVMe with a swap signature), the image as a USB stick and a FAT stick
#     with the wallet data file: the mnemonics typed with QMP send-key, the file opened from
#     the stick in the open dialog (which mounts it), the key file saved to the stick, the
#     window closed and "关机" chosen. The console says only lo exists, no swap is in use,
#     no device is mounted and no virtual terminal offers a login before the session, and
#     at power-off that the dialogs
#     offered the stick alone (not the boot medium's partitions nor the internal disks);
#     the success page says the stick may be pulled; the key file read back with mtools is
#     the expected one; the captures hold 0 frames from the guest (what the user network
#     sends towards it, such as its IPv6 router advertisements, is counted apart); the
#     internal disks keep their SHA-256. A control with the firmware's network boot captures
#     frames from the guest, so an empty capture means something. This boot starts the
#     ISO's kernel directly, with the ISO's own kernel line plus a serial console to read.
#  6. the session's scale (before 4.): the image boots as a USB stick on a 1280 x 800
#     screen (QEMU's standard VGA) and on a 3840 x 2160 one; the console says it chose 1
#     and 2, the wizard's title is twice as tall at 2 (packaging/tests/text_height.py),
#     and at each scale the closing dialog shows on Alt+F4 and Enter (at 1) or Escape (at
#     2) starts the wizard again (wizard-1x.png, wizard-2x.png, dialog-1x.png,
#     dialog-2x.png). Before everything, in every mode, the scale's decisions for each
#     screen size, without X (packaging/tests/screen_scale.sh).
# KVM is used only when a kernel booted under it prints its first line within 20 s; on
# these machines it often does not, and TCG takes over.
# Prints the ISO size, the package count, the accelerator, the boot-to-window seconds, the
# scale's two boots' seconds, the changed stick's seconds to its console line and to the
# warning, and the recovery's seconds from the welcome page to power-off.
# Usage: scripts/test-image.sh BUILD_DIR [recovery|medium|scale|drill]   (works in BUILD_DIR/image-test)
#   recovery: the static check, the recovery by keyboard and its control only, without the
#             BIOS and Secure Boot machines (to run the recovery again and again)
#   medium:   the static check and the boot from the changed stick only
#   scale:    the static check and the two boots of 6. only
#   drill:    the static check and a drill by keyboard only, on the recovery's kind of
#             machine with a blank FAT stick: the practice kit recovered, its batch signed,
#             both files saved on the stick; the key file read back with mtools is the kit's
#             expected one, the signed batch passes scripts/check-practice-batch.sh, the
#             captures hold 0 frames from the guest and the internal disks keep their SHA-256
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
only=${2:-}
[[ -z $only || $only == recovery || $only == medium || $only == scale || $only == drill ]] ||
  usage_error
root=$REPO_ROOT
"$root/scripts/install-deps.sh" image
need_tools qemu-system-x86_64 xorriso unsquashfs python3 convert mformat mcopy mkfs.ext4 \
  mkswap sfdisk cmp unshare chroot
version=$(head -n1 "$root/VERSION")
name=kestrune-recovery-live-$version-amd64
iso=$root/dist/$name.iso
[[ -f $iso ]] || { echo "missing $iso: run scripts/image.sh first" >&2; exit 1; }
work=$BUILD_DIR/image-test
rm -rf "$work"
mkdir -p "$work"
# The QMP socket is named from this folder: a socket's path holds at most 107 bytes, and the
# checkout may lie deep.
cd "$work"
qmp=$root/packaging/tests/qmp.py
pcap_count=$root/packaging/tests/pcap_count.py
recover_by_keyboard=$root/packaging/tests/recover_by_keyboard.py
fixture=$root/core/testdata/fixtures/public-1
echo "ISO size: $(stat -c %s "$iso") bytes"
echo "packages: $(wc -l <"$root/dist/$name.packages")"

echo "== The session's scale for each screen (no X)"
"$root/packaging/tests/screen_scale.sh"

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
# Nor a program that would bring a link up: systemd's network manager (the systemd package
# ships it), DHCP clients and the usual network managers.
net_programs='^squashfs-root/(usr/)?(s?bin|lib/systemd|libexec)/(systemd-networkd|networkctl'
net_programs+='|systemd-networkd-wait-online|dhclient|dhcpcd|udhcpc|NetworkManager|connmand'
net_programs+='|wpa_supplicant|iwd)$'
programs=$(unsquashfs -l "$work/live/filesystem.squashfs" | grep -E "$net_programs" || true)
echo "network programs: $(grep -c . <<<"$programs" || true)${programs:+ ($programs)}"
[[ -z $programs ]] || exit 1

echo "== Mounts the image's polkit rules allow the kiosk user"
# The image's own polkitd and rules, in a chroot of its root inside a mount and PID
# namespace of this test (nothing it starts outlives it).
unsquashfs -q -n -d "$work/root" "$work/live/filesystem.squashfs" >/dev/null
cp "$root/packaging/tests/pkcheck_mounts.sh" "$work/root/pkcheck-mounts"
# shellcheck disable=SC2016 # the inner shell expands its own argument
unshare --mount --pid --fork --kill-child sh -c '
  mount -t proc proc "$1/proc" && mount -t sysfs sysfs "$1/sys" && mount --rbind /dev "$1/dev" &&
    mount -t tmpfs tmpfs "$1/run" && exec chroot "$1" /bin/sh /pkcheck-mounts' sh "$work/root" ||
  { echo "the polkit rules allow a mount they should refuse, or refuse a stick" >&2; exit 1; }
rm -rf --one-file-system "$work/root"

# Starts a machine in the background with the QEMU arguments given (its messages go to
# qemu.log); sets VM to its id.
start_vm() {
  qemu-system-x86_64 -nodefaults -no-user-config -display none "$@" 2>>"$work/qemu.log" &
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
# at least 800 pixels across, a quarter or more of it in the page's background colour
# (#F0F2F5: not a boot menu, a splash or the console) and a tenth or more in its card's
# white (not the page still loading; WHITE per cent when set, as the card fills less of a
# large screen), the same in two dumps 3 s apart. Prints the seconds;
# keeps SHOT.png. The machine is stopped, unless KEEP_VM=1.
# Prints the width of the image FILE and the share of it in COLOUR, in per cent.
share() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%w %[fx:int(100*mean)]\n' info: 2>/dev/null || echo "0 0"
}
boot_to_window() {
  local shot=$1 limit=$2
  shift 2
  rm -f qmp.sock
  start_vm -machine "$1,accel=$accel" "${@:2}" -qmp "unix:qmp.sock,server=on,wait=off"
  wait_for_window "$shot" "$limit"
}
# The same wait on the running machine: up to LIMIT s for the welcome page, kept as SHOT.
wait_for_window() {
  local shot=$1 limit=$2 start
  start=$(date +%s)
  local last="" width page card sum
  while (($(date +%s) - start < limit)); do
    sleep 3
    kill -0 "$vm" 2>/dev/null || { echo "the machine stopped" >&2; return 1; }
    "$qmp" qmp.sock "{\"execute\": \"screendump\", \"arguments\": {\"filename\": \"$work/now.png\", \"format\": \"png\"}}" >/dev/null 2>&1 || continue
    # The shares of the screen in the page's background colour and in white, in per cent.
    read -r width page < <(share "$work/now.png" '#F0F2F5')
    read -r width card < <(share "$work/now.png" white)
    if ((width >= 800 && page >= 25 && card >= ${WHITE:-10})); then
      sum=$(convert "$work/now.png" rgb:- | sha256sum)
      if [[ $sum == "$last" ]]; then
        cp "$work/now.png" "$shot"
        echo "boot to window: $(($(date +%s) - start)) s (screen $(convert "$shot" -format '%wx%h' info:), $page% page background, $card% white; look at $shot)"
        [[ ${KEEP_VM:-0} == 1 ]] || stop_vm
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

if [[ -z $only ]]; then
  echo "== BIOS, the ISO as a CD"
  boot_to_window "$work/boot-bios.png" 1200 pc -m 3072 -smp 2 -vga std -cdrom "$iso" \
    -boot order=d -serial "file:$work/serial-bios.log"

  echo "== UEFI with Secure Boot enforced, the image as a USB stick"
  ovmf=/usr/share/OVMF
  [[ -f $ovmf/OVMF_CODE_4M.secboot.fd && -f $ovmf/OVMF_VARS_4M.ms.fd ]] ||
    { echo "missing OVMF's Secure Boot firmware (package ovmf)" >&2; exit 1; }
  # Firmware that enforces Secure Boot: the code built for it, run with SMM, and a fresh copy
  # of the variables that enroll Microsoft's keys (Debian's shim is signed with them). Sets
  # SECURE to the QEMU arguments.
  secure_firmware() {
    cp "$ovmf/OVMF_VARS_4M.ms.fd" "$work/vars-$1.fd"
    SECURE=(-global "driver=cfi.pflash01,property=secure,value=on"
      -drive "if=pflash,format=raw,unit=0,readonly=on,file=$ovmf/OVMF_CODE_4M.secboot.fd"
      -drive "if=pflash,format=raw,unit=1,file=$work/vars-$1.fd")
  }
  secure_firmware image
  boot_to_window "$work/boot-uefi-secure.png" 1500 q35,smm=on -m 3072 -smp 2 -vga std \
    "${SECURE[@]}" -device qemu-xhci \
    -drive "if=none,id=stick,format=raw,readonly=on,file=$iso" \
    -device usb-storage,drive=stick,removable=on,bootindex=0 \
    -serial "file:$work/serial-uefi.log"

  echo "== Control: the same firmware refuses an unsigned boot loader"
  # GRUB's own unsigned build as the removable-media loader of a FAT disk.
  unsigned=$work/unsigned.img
  truncate -s 32M "$unsigned"
  printf '%s\n' 'label: gpt' \
    'start=2048, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B' | sfdisk -q "$unsigned"
  mformat -i "$unsigned@@1M" ::
  mmd -i "$unsigned@@1M" ::/EFI ::/EFI/BOOT
  mcopy -i "$unsigned@@1M" /usr/lib/grub/x86_64-efi/monolithic/grubx64.efi ::/EFI/BOOT/BOOTX64.EFI
  secure_firmware unsigned
  start_vm -machine "q35,smm=on,accel=$accel" -m 512 "${SECURE[@]}" \
    -drive "if=none,id=unsigned,format=raw,file=$unsigned" \
    -device virtio-blk-pci,drive=unsigned,bootindex=0 -serial "file:$work/serial-unsigned.log"
  refused=no
  for _ in $(seq 120); do
    if grep -aq "failed to load .*: Access Denied" "$work/serial-unsigned.log" 2>/dev/null; then
      refused=yes
      break
    fi
    sleep 1
  done
  stop_vm
  echo "unsigned boot loader refused: $refused"
  [[ $refused == yes ]] || { echo "the firmware did not refuse an unsigned boot loader" >&2; exit 1; }
fi

# The ISO's first live entry: its kernel, initramfs and kernel line.
xorriso -osirrox on -indev "$iso" -extract /boot/grub "$work/grub" >/dev/null 2>&1
# GRUB's own variable for a boot from an ISO file is empty on a boot from the stick.
read -r kernel kernel_line < <(grep -h -m1 -E '^\s*linux\s.*boot=live' "$work"/grub/*.cfg |
  sed -E 's/^\s*linux\s+//; s/\$\{iso_path\}//')
read -r initrd < <(grep -h -m1 -E '^\s*initrd\s.*/live/' "$work"/grub/*.cfg |
  sed -E 's/^\s*initrd\s+//')
[[ -f $work$kernel && -f $work$initrd ]] ||
  { echo "no live entry found in the ISO's GRUB menu" >&2; exit 1; }
echo "kernel line: $kernel $kernel_line console=ttyS0"

if [[ -z $only || $only == scale ]]; then
  echo "== The session's scale on a 1280 x 800 and a 3840 x 2160 screen"
  scale_start=$(date +%s)
  # Boots the image as a USB stick with the ISO's kernel line plus a serial console, on a
  # screen made by the QEMU arguments after SCALE, WHITE and KEY, and waits for the welcome
  # page with WHITE per cent of the card's white (wizard-SCALEx.png); the console must say
  # the session chose SCALE. Then Alt+F4 brings the closing dialog (dialog-SCALEx.png: a
  # still screen with some of the dialog's background, #F6F5F4), and KEY (QEMU's name for
  # Enter or Escape, both "重新开始") starts the wizard again.
  scale_boot() {
    local scale=$1 white=$2 key=$3 line
    shift 3
    KEEP_VM=1 WHITE=$white boot_to_window "$work/wizard-${scale}x.png" 1500 pc -m 3072 -smp 2 "$@" \
      -kernel "$work$kernel" -initrd "$work$initrd" -append "$kernel_line console=ttyS0" \
      -device qemu-xhci -drive "if=none,id=medium,format=raw,readonly=on,file=$iso" \
      -device usb-storage,drive=medium,removable=on -serial "file:$work/serial-${scale}x.log"
    line=$(tr -d '\r' <"$work/serial-${scale}x.log" | grep -ao 'kestrune-live session: .*' || true)
    echo "${line:-no session line on the console}"
    grep -qxE "kestrune-live session: screen [0-9]+x[0-9]+; 界面缩放: $scale" <<<"$line" ||
      { echo "the session did not say it chose scale $scale" >&2; exit 1; }
    "$qmp" qmp.sock '{"execute": "send-key", "arguments": {"keys": [{"type": "qcode", "data": "alt"}, {"type": "qcode", "data": "f4"}]}}' >/dev/null
    local start last="" sum dialog=0 shown=no
    start=$(date +%s)
    while (($(date +%s) - start < 300)); do
      sleep 3
      "$qmp" qmp.sock "{\"execute\": \"screendump\", \"arguments\": {\"filename\": \"$work/now.png\", \"format\": \"png\"}}" >/dev/null 2>&1 || continue
      read -r _ dialog < <(share "$work/now.png" '#F6F5F4')
      if ((dialog >= 2)); then
        sum=$(convert "$work/now.png" rgb:- | sha256sum)
        [[ $sum == "$last" ]] && { shown=yes; break; }
        last=$sum
      fi
    done
    cp "$work/now.png" "$work/dialog-${scale}x.png" 2>/dev/null || true
    [[ $shown == yes ]] ||
      { echo "no closing dialog within 300 s (last screen: $work/dialog-${scale}x.png)" >&2; exit 1; }
    echo "closing dialog at scale $scale: $dialog% dialog (look at $work/dialog-${scale}x.png)"
    "$qmp" qmp.sock "{\"execute\": \"send-key\", \"arguments\": {\"keys\": [{\"type\": \"qcode\", \"data\": \"$key\"}]}}" >/dev/null
    KEEP_VM=1 WHITE=$white wait_for_window "$work/again-${scale}x.png" 300 ||
      { echo "$key in the closing dialog did not start the wizard again" >&2; exit 1; }
    stop_vm
  }
  # The card's white: 18 % of the 1280 x 800 screen at 1, 8 % of the 3840 x 2160 one at 2.
  scale_boot 1 10 ret -vga std
  scale_boot 2 5 esc -device VGA,xres=3840,yres=2160,vgamem_mb=64
  # The title's first dark rows: twice as tall at scale 2, give or take their edges.
  "$root/packaging/tests/text_height.py" "$work/wizard-1x.png" "$work/wizard-2x.png" |
    tee "$work/text-heights"
  read -r one two < <(awk '{ print $3 }' "$work/text-heights" | paste -sd' ')
  ratio=$(awk -v a="$one" -v b="$two" 'BEGIN { printf "%.2f", b / a }')
  echo "title text: $one rows at scale 1, $two at scale 2 (ratio $ratio)"
  awk -v r="$ratio" 'BEGIN { exit !(r >= 1.8 && r <= 2.2) }' ||
    { echo "the wizard's text is not drawn twice as tall at scale 2" >&2; exit 1; }
  echo "the scale's two boots: $(($(date +%s) - scale_start)) s"
  [[ $only == scale ]] && { echo "image test passed (the scale only)"; exit 0; }
fi

# The drill by keyboard (packaging/tests/drill_by_keyboard.py) on the recovery's kind of
# machine: three NICs on restricted user networks that dump every frame, two internal disks
# with known bytes, the image as a USB stick and a blank FAT stick, which the save dialog
# mounts. After power-off the stick holds the kit's expected key file and a signed batch
# that the outside libraries verify. Prints the drill's seconds from the welcome page to
# power-off; the screens of each step stay in drill-shots/.
drill_by_keyboard() {
  local kit=$root/packaging/practice shots=$work/drill-shots
  mkdir -p "$work/internal" "$shots"
  head -c 1M /dev/urandom >"$work/internal/known.bin"
  truncate -s 64M "$work/internal-sata.img" "$work/internal-nvme.img"
  mkfs.ext4 -q -F -L INTERNAL -d "$work/internal" "$work/internal-sata.img"
  mkswap -q -L INTERNALSWAP "$work/internal-nvme.img" >/dev/null
  local disks_before disks_after
  disks_before=$(cd "$work" && sha256sum internal-sata.img internal-nvme.img)
  truncate -s 64M "$work/stick.img"
  mformat -i "$work/stick.img" -v STICK ::
  local nics=() name device
  for name in e1000 virtio usb; do
    case $name in
      e1000) device=e1000,romfile= ;;
      virtio) device=virtio-net-pci,romfile= ;;
      usb) device=usb-net ;;
    esac
    nics+=(-netdev "user,id=$name,restrict=on"
      -object "filter-dump,id=dump-$name,netdev=$name,file=$work/$name.pcap"
      -device "$device,netdev=$name")
  done
  KEEP_VM=1 boot_to_window "$work/boot-drill.png" 1500 pc -m 3072 -smp 2 -vga std \
    -kernel "$work$kernel" -initrd "$work$initrd" -append "$kernel_line console=ttyS0" \
    -device qemu-xhci "${nics[@]}" \
    -drive "if=none,id=medium,format=raw,readonly=on,file=$iso" \
    -device usb-storage,drive=medium,removable=on \
    -drive "if=none,id=sata,format=raw,file=$work/internal-sata.img" \
    -device ahci,id=ahci -device ide-hd,drive=sata,bus=ahci.0 \
    -drive "if=none,id=nvme,format=raw,file=$work/internal-nvme.img" \
    -device nvme,drive=nvme,serial=internal \
    -drive "if=none,id=stick,format=raw,file=$work/stick.img" \
    -device usb-storage,drive=stick,removable=on \
    -serial "file:$work/serial-drill.log"
  local drill_start
  drill_start=$(date +%s)
  "$root/packaging/tests/drill_by_keyboard.py" qmp.sock "$kit/kit.json" /media/kiosk/STICK "$shots"
  echo "drill typed; \"关机\" chosen (screens: $shots)"
  for _ in $(seq 300); do
    kill -0 "$vm" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$vm" 2>/dev/null; then
    echo "the machine did not power off within 300 s of \"关机\"" >&2
    return 1
  fi
  wait "$vm" || true
  echo "drill, welcome page to power-off: $(($(date +%s) - drill_start)) s"
  mcopy -n -i "$work/stick.img" ::/practice-recovered_data.csv "$work/practice-recovered_data.csv"
  mcopy -n -i "$work/stick.img" ::/practice-signed_transactions.jsonl \
    "$work/practice-signed_transactions.jsonl"
  cmp -s "$work/practice-recovered_data.csv" "$kit/practice-expected-keys.csv" ||
    { echo "the stick's practice-recovered_data.csv differs from the kit's expected keys" >&2; return 1; }
  echo "the stick's practice-recovered_data.csv: the kit's expected keys"
  "$root/scripts/check-practice-batch.sh" "$work/practice-signed_transactions.jsonl"
  "$pcap_count" "$work"/e1000.pcap "$work"/virtio.pcap "$work"/usb.pcap | tee "$work/captured"
  if awk '$2 != 0 { bad = 1 } END { exit !bad }' "$work/captured"; then
    echo "the guest sent frames" >&2
    return 1
  fi
  disks_after=$(cd "$work" && sha256sum internal-sata.img internal-nvme.img)
  echo "$disks_after"
  [[ $disks_after == "$disks_before" ]] || { echo "an internal disk changed" >&2; return 1; }
}
if [[ $only == drill ]]; then
  echo "== A drill by keyboard: the practice kit recovered and its batch signed"
  drill_by_keyboard
  echo "image test passed (the drill only)"
  exit 0
fi

if [[ $only != recovery ]]; then
  echo "== A stick with one byte changed in a file of the medium"
  # A copy of the image with one byte of live/filesystem.packages changed, at the file's
  # place in the ISO (its first block times 2048), booted as a USB stick the way the
  # recovery machine is: the start-up check must name the file on the console and the
  # session must show its warning before the window.
  changed=live/filesystem.packages
  cp "$iso" "$work/changed.iso"
  lba=$(xorriso -indev "$iso" -find "/$changed" -exec report_lba -- 2>/dev/null |
    awk -F' *, *' -v path="'/$changed'" '$NF == path { print $2 }')
  [[ $lba =~ ^[0-9]+$ ]] || { echo "no $changed in the ISO" >&2; exit 1; }
  flip_byte "$work/changed.iso" $((lba * 2048 + 100))
  cmp -s "$iso" "$work/changed.iso" && { echo "the copy did not change" >&2; exit 1; }
  rm -f qmp.sock
  medium_start=$(date +%s)
  start_vm -machine "pc,accel=$accel" -m 3072 -smp 2 -vga std \
    -kernel "$work$kernel" -initrd "$work$initrd" -append "$kernel_line console=ttyS0" \
    -device qemu-xhci -drive "if=none,id=medium,format=raw,readonly=on,file=$work/changed.iso" \
    -device usb-storage,drive=medium,removable=on -serial "file:$work/serial-medium.log" \
    -qmp "unix:qmp.sock,server=on,wait=off"
  # The check's console line, once two reads 3 s apart agree (the serial log may hold the
  # start of a line whose end is still to come).
  check_line="" seen="" medium_line=""
  while (($(date +%s) - medium_start < 300)); do
    sleep 3
    kill -0 "$vm" 2>/dev/null || { echo "the machine stopped" >&2; exit 1; }
    seen=$(tr -d '\r' <"$work/serial-medium.log" | grep -ao 'kestrune-live medium-check: .*' || true)
    [[ -n $seen && -z $medium_line ]] && medium_line=$(($(date +%s) - medium_start))
    [[ -n $seen && $seen == "$check_line" ]] && break
    check_line=$seen
  done
  [[ -n $check_line && $seen == "$check_line" ]] ||
    { echo "no line from the medium check within 300 s" >&2; exit 1; }
  echo "$check_line"
  # The line names the changed file, and only it.
  grep -qxE "kestrune-live medium-check: 1 of [0-9]+ files of the boot medium differ .*: $changed" \
    <<<"$check_line" || { echo "the medium check does not name $changed alone" >&2; exit 1; }
  # The warning before the window: a screen at least 800 pixels across, a twentieth or more
  # of it in the dialog's background (#F6F5F4, the theme's, not the wizard's page), the
  # same in two dumps 3 s apart.
  last="" shown=no shot=$work/medium-warning.png
  while (($(date +%s) - medium_start < 600)); do
    sleep 3
    kill -0 "$vm" 2>/dev/null || { echo "the machine stopped" >&2; exit 1; }
    "$qmp" qmp.sock "{\"execute\": \"screendump\", \"arguments\": {\"filename\": \"$work/now.png\", \"format\": \"png\"}}" >/dev/null 2>&1 || continue
    read -r width dialog < <(share "$work/now.png" '#F6F5F4')
    if ((width >= 800 && dialog >= 5)); then
      sum=$(convert "$work/now.png" rgb:- | sha256sum)
      [[ $sum == "$last" ]] && { shown=yes; break; }
      last=$sum
    fi
  done
  cp "$work/now.png" "$shot" 2>/dev/null || true
  [[ $shown == yes ]] || { echo "no warning on the screen within 600 s (last screen: $shot)" >&2; exit 1; }
  stop_vm
  rm -f "$work/changed.iso"
  echo "stick with one byte changed: line on the console after $medium_line s, warning on the screen after $(($(date +%s) - medium_start)) s ($dialog% dialog; look at $shot)"
fi
[[ $only == medium ]] && { echo "image test passed (the medium check only)"; exit 0; }

echo "== A whole recovery by keyboard, with NICs, internal disks and two sticks"
# Internal disks with known bytes: ext4 with a file (a dirty journal would be replayed by
# a mount, even read-only), and a swap signature.
mkdir -p "$work/internal" "$work/shots"
head -c 1M /dev/urandom >"$work/internal/known.bin"
truncate -s 64M "$work/internal-sata.img" "$work/internal-nvme.img"
mkfs.ext4 -q -F -L INTERNAL -d "$work/internal" "$work/internal-sata.img"
mkswap -q -L INTERNALSWAP "$work/internal-nvme.img" >/dev/null
disks_before=$(cd "$work" && sha256sum internal-sata.img internal-nvme.img)
# The user's stick, FAT on the whole device as many are, with the wallet data file.
truncate -s 64M "$work/stick.img"
mformat -i "$work/stick.img" -v STICK ::
mcopy -i "$work/stick.img" "$fixture/wallet.csv" ::/wallet.csv
NICS=()
nic() { # NAME DEVICE: a NIC on a user network that reaches nothing, every frame dumped
  NICS+=(-netdev "user,id=$1,restrict=on"
    -object "filter-dump,id=dump-$1,netdev=$1,file=$work/$1.pcap" -device "$2,netdev=$1")
}
nic e1000 e1000,romfile=
nic virtio virtio-net-pci,romfile=
nic usb usb-net
# The image goes on a USB stick here, as users write it: its partitions (the image and the
# UEFI boot loader's FAT) must stay out of the dialogs.
KEEP_VM=1 boot_to_window "$work/boot-probe.png" 1500 pc -m 3072 -smp 2 -vga std \
  -kernel "$work$kernel" -initrd "$work$initrd" -append "$kernel_line console=ttyS0" \
  -device qemu-xhci "${NICS[@]}" \
  -drive "if=none,id=medium,format=raw,readonly=on,file=$iso" \
  -device usb-storage,drive=medium,removable=on \
  -drive "if=none,id=sata,format=raw,file=$work/internal-sata.img" \
  -device ahci,id=ahci -device ide-hd,drive=sata,bus=ahci.0 \
  -drive "if=none,id=nvme,format=raw,file=$work/internal-nvme.img" \
  -device nvme,drive=nvme,serial=internal \
  -drive "if=none,id=stick,format=raw,file=$work/stick.img" \
  -device usb-storage,drive=stick,removable=on \
  -serial "file:$work/serial-probe.log"
recovery_start=$(date +%s)
"$recover_by_keyboard" qmp.sock "$fixture/shares.txt" /media/kiosk/STICK "$work/shots"
echo "recovery typed; \"关机\" chosen (screens: $work/shots)"
# The success page says the stick may be pulled (its green box); FAT keeps no file
# permissions, so it also warns of that (amber).
read -r _ safe < <(share "$work/shots/recovery-9-success.png" '#E8F5E9')
read -r _ warned < <(share "$work/shots/recovery-9-success.png" '#FFF8E6')
echo "success page: $safe% safe-to-pull box, $warned% warning"
((safe >= 1)) || { echo "the success page does not say the stick may be pulled" >&2; exit 1; }
for _ in $(seq 300); do
  kill -0 "$vm" 2>/dev/null || break
  sleep 1
done
if kill -0 "$vm" 2>/dev/null; then
  echo "the machine did not power off within 300 s of \"关机\"" >&2
  exit 1
fi
wait "$vm" || true
echo "recovery, welcome page to power-off: $(($(date +%s) - recovery_start)) s"
mcopy -n -i "$work/stick.img" ::/recovered_data.csv "$work/recovered_data.csv"
if cmp -s "$work/recovered_data.csv" "$fixture/expected-recovered.csv"; then
  echo "the stick's recovered_data.csv: match ($(stat -c %s "$work/recovered_data.csv") bytes)"
else
  echo "the stick's recovered_data.csv differs from the expected file" >&2
  exit 1
fi
# The console's lines, after the kernel's time stamp and the unit's name.
reports=$(tr -d '\r' <"$work/serial-probe.log" | grep -ao 'kestrune-live [a-z-]*: .*' || true)
echo "$reports"
report_ok() { # WHEN MOUNTED: the console's line for that moment says lo only, no swap,
  # MOUNTED and no virtual terminal offering a login
  local line="kestrune-live $1: network links: lo; swap areas: 0; mounted devices: $2"
  grep -qxE "$line; logins on terminals: none" <<<"$reports"
}
report_ok start-up none || { echo "the start-up report is missing or wrong" >&2; exit 1; }
# At power-off the stick may still be mounted where the dialog mounted it, and nothing else.
report_ok power-off "(none|/dev/sd[a-z]+[0-9]* on /media/kiosk/STICK)" ||
  { echo "the power-off report is missing or wrong" >&2; exit 1; }
# The stick's whole device and the partition the kernel reads in its boot sector, both FAT.
stick_device='sd[a-z]+[0-9]* \(STICK\)'
grep -qxE "kestrune-live power-off: media offered: $stick_device(, $stick_device)*" \
  <<<"$reports" ||
  { echo "the dialogs offered more than the user's stick" >&2; exit 1; }
# Each capture: the frames the guest sent, then those the user network sent towards it.
"$pcap_count" "$work"/e1000.pcap "$work"/virtio.pcap "$work"/usb.pcap | tee "$work/captured"
if awk '$2 != 0 { bad = 1 } END { exit !bad }' "$work/captured"; then
  echo "the guest sent frames" >&2
  exit 1
fi
disks_after=$(cd "$work" && sha256sum internal-sata.img internal-nvme.img)
echo "$disks_after"
[[ $disks_after == "$disks_before" ]] || { echo "an internal disk changed" >&2; exit 1; }

echo "== Control: the firmware's network boot on the same kind of NIC is captured"
NICS=()
nic control e1000
start_vm -machine "pc,accel=$accel" -m 256 "${NICS[@]}" -boot order=n
for _ in $(seq 60); do
  sleep 1
  [[ $("$pcap_count" "$work/control.pcap" 2>/dev/null | awk '{ print $2 }') -gt 0 ]] && break
done
stop_vm
"$pcap_count" "$work/control.pcap"
[[ $("$pcap_count" "$work/control.pcap" | awk '{ print $2 }') -gt 0 ]] ||
  { echo "the control's guest sent nothing: the capture proves nothing" >&2; exit 1; }
echo "image test passed"
