#!/usr/bin/env bash
# Installs the Debian packages this project builds, runs and tests with.
# Idempotent: only missing packages are installed, so a second run is quick.
# Usage: scripts/install-deps.sh [build|run|package|image|test]   (default: test; image is
#        apart: the live image's tools are for its own two commands)
set -euo pipefail

build_pkgs=(
  build-essential cmake pkg-config ninja-build clang-format
  libsecp256k1-dev libsodium-dev libgmp-dev libcrypto++-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev-bin
  nodejs npm
)
# Release packaging (scripts/package.sh) and its test (scripts/test-package.sh).
package_pkgs=(dpkg-dev lintian xz-utils gzip tar apt debian-archive-keyring git gpg gpgv)
# The live image (scripts/image.sh) and its boot test (scripts/test-image.sh).
image_pkgs=(
  live-build xorriso squashfs-tools initramfs-tools-core qemu-system-x86 ovmf mtools python3
  imagemagick ipxe-qemu grub-efi-amd64-bin e2fsprogs dosfstools fdisk
)
run_pkgs=(fonts-noto-cjk fonts-noto-color-emoji dbus-x11 xvfb xauth)
test_pkgs=(
  b3sum clang libclang-rt-14-dev valgrind strace clang-tidy shellcheck fusefat
  xvfb xauth xdotool xclip dbus dbus-bin webkit2gtk-driver chromium
  imagemagick iproute2 util-linux procps python3 mmdebstrap zstd dosfstools
  at-spi2-core python3-gi gir1.2-atspi-2.0 age gdb e2fsprogs gpg gpgv
)

mode=${1:-test}
case "$mode" in
  build) want=("${build_pkgs[@]}") ;;
  run) want=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
  package) want=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  image) want=("${build_pkgs[@]}" "${package_pkgs[@]}" "${image_pkgs[@]}") ;;
  test) want=("${build_pkgs[@]}" "${run_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: $0 [build|run|package|image|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  # nodejs may come from elsewhere on the machine; a working node and npm are enough.
  if [[ $p == nodejs || $p == npm ]] && command -v node >/dev/null && command -v npm >/dev/null; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
