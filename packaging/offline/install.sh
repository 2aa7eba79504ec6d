#!/bin/sh
# Installs kestrune-recovery and the Debian 12 packages it needs from this folder,
# with no network. Run as root: sudo ./install.sh
# Packages already installed at the same or a newer version are left as they are.
# The dependencies it installs are marked as automatically installed, so that
# "apt-get autoremove" takes them away again once kestrune-recovery is removed.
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

# Dependencies that this system lacks, or has only at an older version.
wanted=""
new=""
for deb in dependencies/*.deb; do
  name=$(dpkg-deb -f "$deb" Package)
  version=$(dpkg-deb -f "$deb" Version)
  installed=$(dpkg-query -W -f '${db:Status-Abbrev}${Version}' "$name" 2>/dev/null || true)
  case $installed in
    ii*)
      if dpkg --compare-versions "${installed#ii }" ge "$version"; then continue; fi
      ;;
    *) new="$new $name" ;;
  esac
  wanted="$wanted ./$deb"
done

deb=$(ls ./kestrune-recovery_*_amd64.deb)
echo "Installing $deb and$(echo "$wanted" | wc -w) dependency packages, offline ..."
# Only the files of this folder: no download, no package lists needed.
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-download --no-install-recommends \
  -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/dev/null $wanted "$deb"
if [ -n "$new" ]; then
  # shellcheck disable=SC2086
  apt-mark auto $new >/dev/null
fi
echo "Installed. Start \"Kestrune 离线恢复工具\" from the desktop's menu, or run: kestrune-recovery"
