#!/usr/bin/env bash
# Builds the live image: a hybrid ISO (a DVD or a USB stick; BIOS, and UEFI with Secure Boot
# through Debian's signed shim, GRUB and kernel) that boots any x86-64 PC straight into the
# recovery window, with no network driver, no swap and the computer's own disks left alone.
# Built with live-build, Debian's own tool for its live images, from Debian 12 packages
# and this project's .deb: the packages installed are the offline bundle's list (the .deb
# and its dependencies/ folder) plus the kiosk session's (packaging/live/package-lists).
# Writes to dist/ (running scripts/package.sh first when dist/ lacks this version's .deb):
#   kestrune-recovery-live-<version>-amd64.iso
#   kestrune-recovery-live-<version>-amd64.packages   (every package and version inside)
#   SHA256SUMS   (rewritten over the .deb, the offline tarball and the ISO)
# The medium carries verify-release.sh and builder-keys/ at its root, to check the next
# release's download.
# The same commit gives the same ISO bytes while the Debian archive serves the same
# packages: time stamps come from the commit's date (SOURCE_DATE_EPOCH).
# Usage: scripts/image.sh [BUILD_DIR]   (default build/image; needs root or sudo and network
#        access to the Debian archive, KESTRUNE_DEBIAN_MIRROR, default http://deb.debian.org)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}" build/image
root=$REPO_ROOT
if [[ $(id -u) -ne 0 ]]; then
  need_tools sudo
  exec sudo --preserve-env=KESTRUNE_DEBIAN_MIRROR,SOURCE_DATE_EPOCH "$0" "$BUILD_DIR"
fi
"$root/scripts/install-deps.sh" image
need_tools lb xorriso mksquashfs git

export LC_ALL=C.UTF-8 TZ=UTC
umask 022
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
mirror=${KESTRUNE_DEBIAN_MIRROR:-http://deb.debian.org}
version=$(head -n1 "$root/VERSION")
dist=$root/dist
deb_name=kestrune-recovery_${version}_amd64.deb
offline=$dist/kestrune-recovery-offline-$version-bookworm-amd64
tarball=$(basename "$offline").tar.gz
name=kestrune-recovery-live-$version-amd64
start=$(date +%s)

if [[ ! -f $dist/$deb_name || ! -d $offline/dependencies ]]; then
  "$root/scripts/package.sh"
fi

# A fresh configuration each run; live-build's download cache stays between runs, its
# bootstrap stage does not: files a build makes get the commit's date (mksquashfs clamps
# later times to SOURCE_DATE_EPOCH), which a stage kept from before the commit would escape.
work=$BUILD_DIR/live
mkdir -p "$work"
cd "$work"
if [[ -d chroot ]]; then lb clean >/dev/null 2>&1 || true; fi
rm -rf cache/bootstrap
rm -rf auto config chroot binary ./*.iso ./*.packages ./*.contents ./*.files ./*.log
live=(boot=live toram live-media=removable nopersistence systemd.gpt_auto=0 nohibernate)
lb config --mode debian --distribution bookworm --architecture amd64 --archive-areas main \
  --binary-image iso-hybrid --bootloaders syslinux,grub-efi --uefi-secure-boot enable \
  --initsystem systemd --apt-recommends false --apt-indices false --debian-installer none \
  --firmware-chroot false --firmware-binary false --memtest none --source false \
  --zsync false --checksums sha256 --cache-packages true --cache-stages bootstrap \
  --chroot-squashfs-compression-type xz \
  --mirror-bootstrap "$mirror/debian" --mirror-chroot "$mirror/debian" \
  --mirror-binary "$mirror/debian" --mirror-chroot-security "$mirror/debian-security" \
  --mirror-binary-security "$mirror/debian-security" \
  --iso-volume KESTRUNE_RECOVERY --iso-application "Kestrune offline recovery $version" \
  --iso-publisher Kestrune --iso-preparer "scripts/image.sh" \
  --bootappend-live "${live[*]} quiet" \
  --bootappend-live-failsafe "${live[*]} nomodeset" >/dev/null
# rootfs/excludes keeps apt's binary caches out of the squashfs: they differ from build to
# build, and apt makes them again when it needs them.
cp -a "$root/packaging/live/." config/
# At the medium's root, for a machine that trusts this stick to check the next download:
# the verifier and the builders' keys (covered by the medium's own sums too).
install -D -m 755 "$root/scripts/verify-release.sh" config/includes.binary/verify-release.sh
install -d -m 755 config/includes.binary/builder-keys
find "$root/release/builder-keys" -maxdepth 1 -type f \( -name '*.asc' -o -name README.md \) \
  -exec install -m 644 -t config/includes.binary/builder-keys {} +
# Files copied into the image keep the checkout's times, which may be older than the commit
# and so escape the clamping: they get the commit's date.
find config -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# Debian's own clean-up hooks for reproducible live images.
for hook in 8000-remove-adjtime-configuration 8010-remove-backup-files \
  8020-remove-dbus-machine-id 8030-truncate-log-files 8060-remove-systemd-machine-id \
  8070-remove-temporary-files 8080-reproducible-glibc 8100-remove-udev-persistent-cd-rules \
  8110-remove-udev-persistent-net-rules 9000-remove-gnome-icon-cache 9010-remove-python-pyc \
  9020-remove-man-cache; do
  ln -sf "/usr/share/live/build/hooks/normal/$hook.hook.chroot" config/hooks/normal/
done
# The offline bundle's packages, installed all: one dependency list for both.
mkdir -p config/packages.chroot
cp "$offline/$deb_name" "$offline"/dependencies/*.deb config/packages.chroot/

echo "== lb build (log: $work/build.log)"
if ! lb build >build.log 2>&1; then
  tail -n 40 build.log >&2
  echo "lb build failed (log: $work/build.log)" >&2
  exit 1
fi

cp live-image-amd64.hybrid.iso "$dist/$name.iso"
cp live-image-amd64.packages "$dist/$name.packages"
touch -d "@$SOURCE_DATE_EPOCH" "$dist/$name.iso" "$dist/$name.packages"
sums=("$deb_name" "$name.iso")
[[ -f $dist/$tarball ]] && sums=("$deb_name" "$tarball" "$name.iso")
(cd "$dist" && sha256sum "${sums[@]}" >SHA256SUMS)

echo "== dist/"
(cd "$dist" && cat SHA256SUMS)
echo "build time: $(($(date +%s) - start)) s"
echo "ISO size: $(stat -c %s "$dist/$name.iso") bytes"
echo "packages: $(wc -l <"$dist/$name.packages")"
echo "To see why two builds differ: diffoscope A/dist/$name.iso B/dist/$name.iso"
