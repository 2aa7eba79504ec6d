#!/usr/bin/env bash
# Downloads the Debian 12 packages that a .deb needs on a minimal Debian 12 system: its
# dependency closure (without recommendations), less what that system already has. The
# minimal system is taken to hold every package of priority required or important, at the
# version in the bookworm release, so those are left out unless a dependency demands a
# newer version. Uses a throwaway apt configuration in APT_DIR: the machine's own apt
# state is neither read nor changed.
# Usage: scripts/package-closure.sh DEB APT_DIR MIRROR OUT_DIR
#   DEB: the package to satisfy; APT_DIR: scratch folder (kept as a download cache);
#   MIRROR: e.g. http://deb.debian.org; OUT_DIR: receives the .deb files.
set -euo pipefail
deb=$(realpath "${1:?usage: $0 DEB APT_DIR MIRROR OUT_DIR}")
apt_dir=${2:?}
mirror=${3:?}
out=${4:?}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

mkdir -p "$apt_dir"/{etc/apt.conf.d,etc/preferences.d,lists/partial,cache/archives/partial} "$out"
apt_dir=$(realpath "$apt_dir")
cat >"$apt_dir/etc/sources.list" <<EOF
deb [signed-by=$keyring] $mirror/debian bookworm main
deb [signed-by=$keyring] $mirror/debian bookworm-updates main
deb [signed-by=$keyring] $mirror/debian-security bookworm-security main
EOF
: >"$apt_dir/status.empty"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list" -o "Dir::Etc::SourceParts=-"
  -o "Dir::Etc::Parts=$apt_dir/etc/apt.conf.d" -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::State::extended_states=$apt_dir/extended_states"
  -o "APT::Architecture=amd64" -o "APT::Architectures::=amd64"
  -o "APT::Install-Recommends=false" -o "APT::Install-Suggests=false"
  -o "Acquire::Languages=none" -o "Debug::NoLocking=true" -o "APT::Sandbox::User=root"
)
apt-get -qq "${apt_opts[@]}" -o "Dir::State::status=$apt_dir/status.empty" update

# The minimal system: every required or important package of the release, as installed.
release_index=$(find "$apt_dir/lists" -name '*_debian_dists_bookworm_main_binary-amd64_Packages' | head -n1)
[[ -n $release_index ]] || { echo "no bookworm package index in $apt_dir/lists" >&2; exit 1; }
awk -v RS= -v ORS='\n\n' '
  /\nPriority: (required|important)\n/ {
    out = ""
    n = split($0, lines, "\n")
    for (i = 1; i <= n; i++)
      if (lines[i] ~ /^(Package|Version|Architecture|Multi-Arch|Essential|Priority|Depends|Pre-Depends|Provides|Breaks|Conflicts|Replaces):/)
        out = out lines[i] "\n"
    printf "%sStatus: install ok installed\n\n", out
  }' "$release_index" >"$apt_dir/status.minimal"

apt-get -qq -y "${apt_opts[@]}" -o "Dir::State::status=$apt_dir/status.minimal" \
  --print-uris install "$deb" | awk '/^'"'"'/ {print $2}' >"$apt_dir/files"
apt-get -qq -y "${apt_opts[@]}" -o "Dir::State::status=$apt_dir/status.minimal" \
  --download-only install "$deb" >/dev/null

# Copy exactly the packages of this resolution (the cache may hold older downloads).
count=0
while read -r file; do
  [[ -f $apt_dir/cache/archives/$file ]] || { echo "not downloaded: $file" >&2; exit 1; }
  cp "$apt_dir/cache/archives/$file" "$out/"
  count=$((count + 1))
done <"$apt_dir/files"
echo "dependency packages: $count"
