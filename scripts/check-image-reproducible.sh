#!/usr/bin/env bash
# Shows that the live image is reproducible: builds it twice from the same commit, in two
# fresh checkouts made at different times in two folders, each with its own live-build
# folder and package cache, and compares the ISOs and their package lists byte for byte.
# Both builds use the one .deb and offline bundle that scripts/package.sh makes in the
# first checkout (scripts/test-package.sh shows that build reproducible on its own), so
# what is compared is the image's own build. When the ISOs differ it lists the files inside
# whose bytes or metadata differ (the ISO's tree and the squashfs root's listing) and names
# the diffoscope command for the rest.
# Not part of scripts/test.sh: two more image builds (about 30 minutes) would leave the test
# command no margin within CI's 90 minutes.
# Prints each build's seconds and the ISO's size and SHA-256.
# Usage: scripts/check-image-reproducible.sh WORK_DIR [COMMIT]   (default COMMIT: HEAD;
#        WORK_DIR is emptied first; needs root or sudo and the Debian archive, as image.sh)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[[ $# -ge 1 ]] || { echo "usage: $0 WORK_DIR [COMMIT]" >&2; exit 2; }
need_tools git cmp xorriso unsquashfs
work=$(realpath -m "$1")
commit=$(git -C "$REPO_ROOT" rev-parse "${2:-HEAD}")
rm -rf "$work"
mkdir -p "$work"
version=$(git -C "$REPO_ROOT" show "$commit:VERSION" | head -n1)
name=kestrune-recovery-live-$version-amd64
echo "commit $commit"

# CHECKOUT: a clone of the commit in WORK_DIR/CHECKOUT, then its image.
build() {
  git clone -q --no-hardlinks "$REPO_ROOT" "$work/$1"
  git -C "$work/$1" checkout -q --detach "$commit"
  if [[ $1 == b ]]; then
    mkdir -p "$work/b/dist"
    cp -a "$work/a/dist/kestrune-recovery_${version}_amd64.deb" \
      "$work/a/dist/kestrune-recovery-offline-$version-bookworm-amd64" \
      "$work/a/dist/kestrune-recovery-offline-$version-bookworm-amd64.tar.gz" "$work/b/dist/"
  fi
  local start
  start=$(date +%s)
  "$work/$1/scripts/image.sh" "$work/$1/build/image" >"$work/$1.log" 2>&1 ||
    { echo "build $1 failed; see $work/$1.log" >&2; exit 1; }
  echo "build $1: $(($(date +%s) - start)) s"
}
build a
# A minute apart at least, so that checkout and build times differ between the two.
sleep 60
build b

iso_a=$work/a/dist/$name.iso
iso_b=$work/b/dist/$name.iso
echo "ISO: $(stat -c %s "$iso_a") and $(stat -c %s "$iso_b") bytes"
sha256sum "$iso_a" "$iso_b"
cmp "$work/a/dist/$name.packages" "$work/b/dist/$name.packages" ||
  echo "the package lists differ: the archive changed between the builds" >&2
if cmp -s "$iso_a" "$iso_b"; then
  echo "the two ISOs are identical"
  exit 0
fi

echo "the two ISOs differ; what differs inside:" >&2
for side in a b; do
  iso=$work/$side/dist/$name.iso
  xorriso -indev "$iso" -find / -exec lsdl 2>/dev/null | sort >"$work/$side.tree"
  xorriso -osirrox on -indev "$iso" -extract /live/filesystem.squashfs "$work/$side.squashfs" \
    >/dev/null 2>&1
  unsquashfs -lls "$work/$side.squashfs" | sort >"$work/$side.squashfs-list"
done
diff "$work/a.tree" "$work/b.tree" >&2 || true
diff "$work/a.squashfs-list" "$work/b.squashfs-list" >&2 || true
echo "for the rest: diffoscope $iso_a $iso_b" >&2
exit 1
