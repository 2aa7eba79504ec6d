#!/bin/sh
# Installs kestrune-recovery and the Debian 12 packages it needs from this folder,
# with no network. Run as root: sudo ./install.sh
# The folder is a small package repository (Packages, Release); apt reads it alone,
# through a throwaway package list, so the system's own sources are not touched.
# Packages the system already has at the same or a newer version stay as they are;
# the dependencies apt installs are marked automatic ("apt-get autoremove" takes them
# away again once kestrune-recovery is removed).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

if [ "$(id -u)" -ne 0 ]; then
  echo "install.sh: run as root (sudo ./install.sh)" >&2
  exit 1
fi

echo "Checking the files against SHA256SUMS ..."
if ! sha256sum --quiet --strict -c SHA256SUMS; then
  echo "install.sh: a file does not match SHA256SUMS; the folder is damaged or was changed" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/lists/partial" "$tmp/sources.list.d"
# The checksums above vouch for this folder, hence trusted.
echo "deb [trusted=yes] file:$here ./" >"$tmp/sources.list"
# Files only, read as root: apt's download sandbox (user _apt) could not enter the private
# scratch folder, nor a folder under a private home, and would warn.
apt_offline() {
  DEBIAN_FRONTEND=noninteractive apt-get -q \
    -o Dir::Etc::SourceList="$tmp/sources.list" -o Dir::Etc::SourceParts="$tmp/sources.list.d" \
    -o Dir::State::Lists="$tmp/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o Acquire::Languages=none -o APT::Sandbox::User=root "$@"
}
echo "Installing kestrune-recovery from this folder, offline ..."
apt_offline update >/dev/null
apt_offline install -y --no-install-recommends kestrune-recovery
echo "Installed. Start \"Kestrune 离线恢复工具\" from the desktop's menu, or run: kestrune-recovery"
