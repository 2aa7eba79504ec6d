#!/usr/bin/env bash
# Release test for scripts/package.sh:
#  1. two builds of HEAD, in two different folders and one after the other, must give the
#     same SHA-256 for the .deb and for the offline tarball;
#  2. the offline folder installs with no network at all on two fresh Debian 12 systems made
#     with mmdebstrap: the "important" variant plus only an X server, dbus and xauth, and
#     the smallest, "minbase" (required packages and apt, nothing more; the X server is then
#     the host's); on each, the desktop entry's Exec line opens the window
#     "Kestrune 离线恢复工具" with its page painted, and removing the package leaves none of
#     its files behind.
# Needs root (chroot, namespaces) and the Debian and npm registries for the builds.
# Usage: scripts/test-package.sh BUILD_DIR   (works in BUILD_DIR/package-test; keeps the
#        systems' archives in BUILD_DIR/package-test-cache between runs)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
root=$REPO_ROOT
mkdir -p "$BUILD_DIR"
work=$BUILD_DIR/package-test
cache=$BUILD_DIR/package-test-cache
mirror=${KESTRUNE_DEBIAN_MIRROR:-http://deb.debian.org}
if [[ $(id -u) -ne 0 ]]; then
  need_tools sudo
  exec sudo --preserve-env=KESTRUNE_DEBIAN_MIRROR "$0" "$BUILD_DIR"
fi
"$root/scripts/install-deps.sh" test
need_tools git mmdebstrap zstd unshare xdotool import convert

# Each run starts from clean folders; mounts are only ever made inside the test's own
# mount namespace, so nothing is mounted below $work.
rm -rf "$work"
mkdir -p "$work" "$cache"
commit=$(git -C "$root" rev-parse HEAD)
version=$(git -C "$root" show "$commit:VERSION")
deb_name=kestrune-recovery_${version}_amd64.deb
offline_name=kestrune-recovery-offline-$version-bookworm-amd64

echo "== Reproducibility: two builds of $commit in two folders"
# The package archives' download cache is shared: it holds Debian's own files, not ours.
export KESTRUNE_APT_DIR=$cache/apt
declare -A sums
for checkout in "$work/first" "$work/second-build-folder"; do
  git clone --quiet --no-checkout "$root" "$checkout"
  git -C "$checkout" -c advice.detachedHead=false checkout --quiet "$commit"
  start=$(date +%s)
  if ! "$checkout/scripts/package.sh" >"$checkout.log" 2>&1; then
    tail -n 40 "$checkout.log" >&2
    echo "scripts/package.sh failed in $checkout (log: $checkout.log)" >&2
    exit 1
  fi
  echo "built in $checkout: $(($(date +%s) - start)) s"
  for f in "$deb_name" "$offline_name.tar.gz"; do
    sum=$(sha256sum "$checkout/dist/$f" | cut -d' ' -f1)
    echo "  $sum  $f"
    sums[$f]+="$sum "
  done
done
sed -n '/^== lintian/,/^== dist/p' "$work/first.log" | grep -v '^== dist'
different=0
for f in "$deb_name" "$offline_name.tar.gz"; do
  read -r a b <<<"${sums[$f]}"
  if [[ $a == "$b" ]]; then
    echo "$f: identical"
  else
    echo "$f: DIFFERENT" >&2
    different=1
  fi
done
if ((different)); then
  if command -v diffoscope >/dev/null; then
    diffoscope "$work/first/dist/$deb_name" "$work/second-build-folder/dist/$deb_name" | head -n 80 >&2 || true
  else
    echo "install diffoscope to see why the builds differ" >&2
  fi
  exit 1
fi
dist=$work/first/dist
echo ".deb size: $(stat -c %s "$dist/$deb_name") bytes"
echo "offline folder size: $(du -sb "$dist/$offline_name" | cut -f1) bytes"

# One row per kind of system: its name, the mmdebstrap variant and the extra packages.
rows=("important important xvfb,dbus,xauth" "minbase minbase -")
for row in "${rows[@]}"; do
  read -r name variant include <<<"$row"
  echo "== Offline install on a fresh Debian 12 system: $name"
  # The name "bookworm-minimal" is the important row's archive of earlier runs.
  system_tar=$cache/bookworm-$name.tar.zst
  [[ $name == important ]] && system_tar=$cache/bookworm-minimal.tar.zst
  if [[ ! -s $system_tar ]] || [[ -n $(find "$system_tar" -mtime +7) ]]; then
    extra=()
    [[ $include == - ]] || extra=("--include=$include")
    mmdebstrap --quiet "--variant=$variant" "${extra[@]}" bookworm "$cache/new.tar.zst" \
      "$mirror/debian"
    mv "$cache/new.tar.zst" "$system_tar"
  fi
  sysroot=$work/sysroot-$name
  mkdir -p "$sysroot" "$work/$name"
  tar -C "$sysroot" --zstd -xf "$system_tar"
  cp -a "$dist/$offline_name" "$sysroot/opt/"
  timeout --kill-after=10 1200 \
    unshare --net --mount --pid --fork --mount-proc --kill-child -- \
    "$root/packaging/tests/offline_install.sh" "$sysroot" "/opt/$offline_name" "$work/$name"
done
