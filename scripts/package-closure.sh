#!/usr/bin/env bash
# Downloads the Debian 12 packages that a .deb needs on any Debian 12 system: its whole
# dependency closure (without recommendations), less the packages of priority required,
# which every Debian 12 system holds, down to the smallest root mmdebstrap makes
# (--variant=minbase). Nothing else is assumed present: a package that one kind of system
# happens to hold (priority important, a desktop's) is in the bundle all the same, and
# apt skips it where it is installed already. The live image installs the same list.
# Uses a throwaway apt configuration in APT_DIR: the machine's own apt settings and state
# are neither read nor changed.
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

# Priority of each package version in the indexes, to leave out the required ones.
indexes=$(find "$apt_dir/lists" -name '*_binary-amd64_Packages*' | sort)
[[ -n $indexes ]] || { echo "no package index in $apt_dir/lists" >&2; exit 1; }
for f in $indexes; do /usr/lib/apt/apt-helper cat-file "$f"; echo; done |
  awk -v RS= '/\nPriority: required\n/ {
    match($0, /^Package: [^\n]+/); name = substr($0, 10, RLENGTH - 9)
    match($0, /\nVersion: [^\n]+/); print name, substr($0, RSTART + 10, RLENGTH - 10) }' |
  sort -u >"$apt_dir/required.list"

empty=(-o "Dir::State::status=$apt_dir/status.empty")
# The packages to install on an empty system, less the required ones, as the archive
# file names apt gives them ("1:2.0" -> "1%3a2.0").
apt-get -qq -s "${empty[@]}" install "$deb" |
  awk -v self="$(basename "$deb" .deb)" '
    NR == FNR { required[$1 " " $2] = 1; next }
    /^Inst / {
      # "Inst NAME (VERSION ORIGIN... [ARCH]) [OLD]": the architecture is the bracket that
      # closes the parenthesis.
      sub(/^\(/, "", $3); match($0, /\[[a-z0-9]+\]\)/); arch = substr($0, RSTART + 1, RLENGTH - 3)
      if (($2 " " $3) in required) next
      file = $2 "_" $3 "_" arch; gsub(/:/, "%3a", file)
      if (file != self) print file ".deb" }' "$apt_dir/required.list" - | sort >"$apt_dir/files"
apt-get -qq -y "${empty[@]}" --download-only install "$deb" >/dev/null

# Copy exactly the packages of this resolution (the cache may hold older downloads).
count=0
while read -r file; do
  [[ -f $apt_dir/cache/archives/$file ]] || { echo "not downloaded: $file" >&2; exit 1; }
  cp "$apt_dir/cache/archives/$file" "$out/"
  count=$((count + 1))
done <"$apt_dir/files"
echo "dependency packages: $count"
