#!/usr/bin/env bash
# Downloads the Debian 12 packages that a .deb needs on a minimal Debian 12 system: its
# dependency closure (without recommendations), less what that system already has. The
# minimal system is taken to hold every package of priority required or important, at the
# version in the bookworm release, so those are left out unless a dependency demands a
# newer version. Uses a throwaway apt configuration in APT_DIR: the machine's own apt
# settings and state are neither read nor changed.
# Usage: scripts/package-closure.sh DEB APT_DIR MIRROR OUT_DIR
#   DEB: the package to satisfy; APT_DIR: scratch folder (kept as a download cache);
#   MIRROR: e.g. http://deb.debian.org; OUT_DIR: receives the .deb files.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
(($# == 4)) || usage_error
deb=$(realpath "$1")
apt_dir=$2 mirror=$3 out=$4
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

mkdir -p "$apt_dir"/{etc/apt.conf.d,etc/preferences.d,etc/sources.list.d,lists/partial} \
  "$apt_dir/cache/archives/partial" "$out"
apt_dir=$(realpath "$apt_dir")
cat >"$apt_dir/etc/sources.list" <<EOF
deb [signed-by=$keyring] $mirror/debian bookworm main
deb [signed-by=$keyring] $mirror/debian bookworm-updates main
deb [signed-by=$keyring] $mirror/debian-security bookworm-security main
EOF
# APT_CONFIG is read first and names its own parts folder, so none of this machine's apt
# settings apply.
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::Main "$apt_dir/etc/apt.conf";
Dir::Etc::Parts "$apt_dir/etc/apt.conf.d";
Dir::Etc::SourceList "$apt_dir/etc/sources.list";
Dir::Etc::SourceParts "$apt_dir/etc/sources.list.d";
Dir::Etc::Preferences "$apt_dir/etc/preferences";
Dir::Etc::PreferencesParts "$apt_dir/etc/preferences.d";
Dir::State::Lists "$apt_dir/lists";
Dir::State::extended_states "$apt_dir/extended_states";
Dir::Cache "$apt_dir/cache";
APT::Architecture "amd64";
APT::Architectures { "amd64"; };
APT::Install-Recommends "false";
APT::Install-Suggests "false";
Acquire::Languages "none";
Debug::NoLocking "true";
APT::Sandbox::User "root";
EOF
export APT_CONFIG=$apt_dir/apt.conf
: >"$apt_dir/status.empty"
apt-get -qq -o "Dir::State::status=$apt_dir/status.empty" update

# The minimal system: every required or important package of the release with its own
# dependency closure (what mmdebstrap's "important" variant installs), as installed.
indexes=$(find "$apt_dir/lists" -name '*_binary-amd64_Packages*' | sort)
[[ -n $indexes ]] || { echo "no package index in $apt_dir/lists" >&2; exit 1; }
all_indexes() { for f in $indexes; do /usr/lib/apt/apt-helper cat-file "$f"; echo; done; }
base=$(all_indexes | awk -v RS= '/\nPriority: (required|important)\n/ {
  match($0, /^Package: [^\n]+/); print substr($0, 10, RLENGTH - 9) }' | sort -u)
# shellcheck disable=SC2086
apt-get -qq -s -o "Dir::State::status=$apt_dir/status.empty" install $base |
  awk '/^Inst / {sub(/^\(/, "", $3); print $2, $3}' >"$apt_dir/minimal.list"
all_indexes | awk '
  NR == FNR { want[$1 " " $2] = 1; next }
  {
    out = ""; name = ""; version = ""
    n = split($0, lines, "\n")
    for (i = 1; i <= n; i++) {
      if (lines[i] ~ /^Package: /) name = substr(lines[i], 10)
      if (lines[i] ~ /^Version: /) version = substr(lines[i], 10)
      if (lines[i] !~ /^(Filename|Size|MD5sum|SHA256|Description-md5):/) out = out lines[i] "\n"
    }
    if ((name " " version) in want && !((name " " version) in done)) {
      done[name " " version] = 1
      printf "%sStatus: install ok installed\n\n", out
    }
  }' "$apt_dir/minimal.list" RS= - >"$apt_dir/status.minimal"

minimal=(-o "Dir::State::status=$apt_dir/status.minimal")
# The packages to install, as the archive file names apt gives them ("1:2.0" -> "1%3a2.0").
apt-get -qq -s "${minimal[@]}" install "$deb" |
  awk -v self="$(basename "$deb" .deb)" '/^Inst / {
    sub(/^\(/, "", $3); arch = $NF; gsub(/[\[\])]/, "", arch)
    file = $2 "_" $3 "_" arch; gsub(/:/, "%3a", file)
    if (file != self) print file ".deb" }' | sort >"$apt_dir/files"
apt-get -qq -y "${minimal[@]}" --download-only install "$deb" >/dev/null

# Copy exactly the packages of this resolution (the cache may hold older downloads).
count=0
while read -r file; do
  [[ -f $apt_dir/cache/archives/$file ]] || { echo "not downloaded: $file" >&2; exit 1; }
  cp "$apt_dir/cache/archives/$file" "$out/"
  count=$((count + 1))
done <"$apt_dir/files"
echo "dependency packages: $count"
