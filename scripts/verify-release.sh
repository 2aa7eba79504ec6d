#!/usr/bin/env bash
# Checks a downloaded release against the sums its builders signed, offline.
#
# Each builder who rebuilt the release from its tag (scripts/attest.sh) left
# RELEASE_DIR/attestations/<version>/<builder>/SHA256SUMS and its detached signature
# SHA256SUMS.asc. A builder counts only when:
#   - builder-keys/<builder>.asc exists, and the signature is good against that key
#     alone, checked by gpgv with a keyring made for this run in a fresh temporary
#     folder (never the user's own keyring or trust settings);
#   - its signed sums are the same as those of the largest group of builders whose
#     signatures are good (a builder whose sums differ is named, with the files).
# A key listed for two builders counts once. Then every file at the top of RELEASE_DIR
# (SHA256SUMS and its .asc aside) must be in the agreed sums and match them; files the
# sums list but that were not downloaded are only reported, as with
# `sha256sum --ignore-missing`.
# One line per builder (good, bad signature, unknown key, sums differ, ...), one per
# file, then the verdict. Exits 0 only when at least N builders agree and every file
# matches; 1 otherwise; 2 on a usage error. Needs gpgv (Debian's `gpgv` package) and
# coreutils only; opens no network connection.
# Usage: verify-release.sh [--min-sigs N] [--keys DIR] [--version V] RELEASE_DIR
#   --min-sigs N  builders that must agree (default 2)
#   --keys DIR    the builders' public keys, DIR/<builder>.asc (default: builder-keys/ beside
#                 this script, as in the offline bundle, else release/builder-keys of the
#                 checkout it sits in)
#   --version V   the release's version (default: the only folder under attestations/)
set -euo pipefail
export LC_ALL=C

usage() {
  sed -n '/^# Usage:/,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0" >&2
  exit 2
}

min_sigs=2
keys=
version=
while (($#)); do
  case $1 in
    --min-sigs) min_sigs=${2:-}; shift 2 || usage ;;
    --keys) keys=${2:-}; shift 2 || usage ;;
    --version) version=${2:-}; shift 2 || usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($# == 1)) || usage
release=$1
[[ $min_sigs =~ ^[1-9][0-9]{0,2}$ ]] || { echo "--min-sigs takes a number from 1" >&2; exit 2; }
[[ -d $release ]] || { echo "no such folder: $release" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z $keys ]]; then
  if [[ -d $here/builder-keys ]]; then keys=$here/builder-keys; else keys=$here/../release/builder-keys; fi
fi
[[ -d $keys ]] || { echo "no builder keys folder: $keys" >&2; exit 2; }
command -v gpgv >/dev/null || { echo "gpgv is not installed (Debian package gpgv)" >&2; exit 1; }

if [[ -z $version ]]; then
  shopt -s nullglob
  versions=("$release"/attestations/*/)
  shopt -u nullglob
  if ((${#versions[@]} != 1)); then
    echo "FAIL: expected one version under $release/attestations/, found ${#versions[@]} (give --version)" >&2
    exit 1
  fi
  version=$(basename "${versions[0]}")
fi
attestations=$release/attestations/$version
[[ -d $attestations ]] || { echo "FAIL: no attestations for version $version in $release" >&2; exit 1; }

# The run's own folder: gpgv's home (so no user keyring or trustedkeys file is read)
# and the keyrings made from builder-keys/.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/home"

# Writes the binary form of the ASCII-armoured OpenPGP file $1 to $2 (gpgv reads
# binary keyrings only); fails when $1 holds no armoured block.
dearmor() {
  awk '
    /^-----BEGIN PGP PUBLIC KEY BLOCK-----/ { inblock = 1; body = 0; found = 1; next }
    /^-----END PGP PUBLIC KEY BLOCK-----/ { inblock = 0; next }
    inblock && !body { if ($0 ~ /^[ \t\r]*$/) body = 1; next }
    inblock && /^=/ { next }
    inblock { sub(/\r$/, ""); print }
    END { exit !found }
  ' "$1" >"$tmp/b64" && base64 -d "$tmp/b64" >"$2" 2>/dev/null && [[ -s $2 ]]
}

# Prints the sums file $1 as sorted "HASH NAME" lines, or fails when a line is not a
# SHA-256 sum of a plain file name (no folder, no blank).
read_sums() {
  local line hash name
  while IFS= read -r line || [[ -n $line ]]; do
    line=${line%$'\r'}
    [[ -z $line ]] && continue
    [[ $line =~ ^([0-9a-fA-F]{64})\ [\ *]([^/[:space:][:cntrl:]]+)$ ]] || return 1
    hash=${BASH_REMATCH[1],,}
    name=${BASH_REMATCH[2]}
    printf '%s %s\n' "$hash" "$name"
  done <"$1" | sort -k2 >"$2"
  [[ -s $2 ]] && [[ -z $(cut -d' ' -f2- "$2" | uniq -d) ]]
}

echo "Release $version in $release; builder keys from $keys; at least $min_sigs must agree"

# --- Signatures. good[builder]=fingerprint; sums of each good builder in $tmp/sums.<builder>.
declare -A good=() owner=() verdict=()
builders=()
# Keeps the line about $builder, printed for all builders in order once judged.
say() { verdict[$builder]="builder $builder: $1"; }
shopt -s nullglob
for dir in "$attestations"/*/; do
  builder=$(basename "$dir")
  builders+=("$builder")
done
shopt -u nullglob
for builder in "${builders[@]}"; do
  dir=$attestations/$builder
  key=$keys/$builder.asc
  if [[ ! -f $key ]]; then
    say "unknown key (no $builder.asc in the builder keys)"
    continue
  fi
  if [[ ! -f $dir/SHA256SUMS || ! -f $dir/SHA256SUMS.asc ]]; then
    say "bad signature (SHA256SUMS or SHA256SUMS.asc missing)"
    continue
  fi
  ring=$tmp/ring.$builder.gpg
  if ! dearmor "$key" "$ring"; then
    say "unknown key ($builder.asc holds no armoured public key)"
    continue
  fi
  status=$(gpgv --homedir "$tmp/home" --keyring "$ring" --status-fd 1 \
    "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS" 2>/dev/null) || true
  if grep -q '^\[GNUPG:\] GOODSIG ' <<<"$status" && grep -q '^\[GNUPG:\] VALIDSIG ' <<<"$status"; then
    # VALIDSIG's last field is the primary key's fingerprint.
    fpr=$(sed -n 's/^\[GNUPG:\] VALIDSIG .* \([0-9A-F]\{40,64\}\)$/\1/p' <<<"$status" | head -n1)
    if [[ -n ${owner[$fpr]:-} ]]; then
      say "not counted (the same key as builder ${owner[$fpr]})"
      continue
    fi
    if ! read_sums "$dir/SHA256SUMS" "$tmp/sums.$builder"; then
      say "good signature, but its SHA256SUMS is not a list of sums"
      continue
    fi
    owner[$fpr]=$builder
    good[$builder]=$fpr
  elif grep -q '^\[GNUPG:\] NO_PUBKEY ' <<<"$status"; then
    id=$(sed -n 's/^\[GNUPG:\] NO_PUBKEY \([0-9A-F]*\).*/\1/p' <<<"$status" | head -n1)
    say "unknown key (signed by $id, not the key in $builder.asc)"
  elif grep -q '^\[GNUPG:\] \(EXPKEYSIG\|REVKEYSIG\) ' <<<"$status"; then
    say "bad signature (key expired or revoked)"
  else
    say "bad signature"
  fi
done

# --- Agreement: the largest group of good builders with the same sums. A tie between
# two groups leaves no agreed sums.
declare -A group_size=() group_of=()
best='' best_size=0 tie=0
for builder in "${!good[@]}"; do
  digest=$(sha256sum <"$tmp/sums.$builder" | cut -d' ' -f1)
  group_of[$builder]=$digest
  group_size[$digest]=$((${group_size[$digest]:-0} + 1))
done
for digest in "${!group_size[@]}"; do
  if ((group_size[$digest] > best_size)); then
    best=$digest best_size=${group_size[$digest]} tie=0
  elif ((group_size[$digest] == best_size)); then
    tie=1
  fi
done
agreed=
if ((best_size > 0 && !tie)); then
  for builder in "${!good[@]}"; do
    if [[ ${group_of[$builder]} == "$best" ]]; then
      agreed=$tmp/sums.$builder
      break
    fi
  done
fi
mapfile -t sorted < <(printf '%s\n' "${!good[@]}" | sort)
for builder in "${sorted[@]}"; do
  [[ -n $builder ]] || continue
  if [[ -n $agreed && ${group_of[$builder]} == "$best" ]]; then
    say "good signature, sums agree (key ${good[$builder]})"
  elif [[ -n $agreed ]]; then
    # The files whose sums differ, or that only one side lists.
    differ=$(join -j2 -a1 -a2 -e - -o 0,1.1,2.1 "$agreed" "$tmp/sums.$builder" |
      awk '$2 != $3 { print $1 }' | paste -sd' ')
    say "sums differ (good signature, not counted): $differ"
  else
    say "good signature, but no group of builders agrees (a tie)"
  fi
done
for builder in "${builders[@]}"; do echo "${verdict[$builder]}"; done
agree=0
[[ -n $agreed ]] && agree=$best_size

# --- Files: every file at the top of the release against the agreed sums.
bad_files=()
checked=0
if [[ -n $agreed ]]; then
  declare -A want=()
  while read -r hash name; do want[$name]=$hash; done <"$agreed"
  while IFS= read -r -d '' path; do
    name=${path##*/}
    [[ $name == SHA256SUMS || $name == SHA256SUMS.asc ]] && continue
    if [[ -z ${want[$name]:-} ]]; then
      echo "file $name: not in the signed sums"
      bad_files+=("$name")
      continue
    fi
    checked=$((checked + 1))
    if [[ $(sha256sum <"$path" | cut -d' ' -f1) == "${want[$name]}" ]]; then
      echo "file $name: OK"
    else
      echo "file $name: DIFFERS from the signed sums"
      bad_files+=("$name")
    fi
  done < <(find "$release" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
  while read -r _ name; do
    [[ -f $release/$name ]] || echo "file $name: not downloaded (not checked)"
  done <"$agreed"
fi

if ((agree >= min_sigs && ${#bad_files[@]} == 0 && checked > 0)); then
  echo "PASS: $agree builders agree (at least $min_sigs needed); $checked files match their signed sums"
  exit 0
fi
if ((agree < min_sigs)); then
  echo "FAIL: $agree of $min_sigs builders needed agree"
elif ((${#bad_files[@]})); then
  echo "FAIL: ${#bad_files[@]} files do not match the signed sums: ${bad_files[*]}"
else
  echo "FAIL: no file of the release to check"
fi
exit 1
