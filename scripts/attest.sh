#!/usr/bin/env bash
# A builder's attestation of a release: run in a clean checkout of the release's tag,
# it rebuilds the release (scripts/package.sh, and scripts/image.sh when RELEASE_DIR
# holds an ISO), checks that every file at the top of RELEASE_DIR (SHA256SUMS and its
# .asc aside) is byte-identical to the rebuilt one, and only then writes
#   OUT/attestations/<version>/<builder>/SHA256SUMS       (the files' SHA-256 sums)
#   OUT/attestations/<version>/<builder>/SHA256SUMS.asc   (its detached signature,
#                                                          ASCII armour)
# signed with SIGNING_KEY, the builder's own key in their own gpg keyring (GNUPGHOME);
# no key lives in the repository. The builder's name is the file in the builder keys
# folder that holds SIGNING_KEY's public key (release/builder-keys/<builder>.asc; see its
# README.md), or --builder. scripts/verify-release.sh checks what this writes.
# Usage: scripts/attest.sh [--rebuilt DIR] [--builder NAME] [--keys DIR] [--version V]
#                          [--out DIR] RELEASE_DIR SIGNING_KEY
#   --rebuilt DIR  compare with the files of a release already rebuilt into DIR instead
#                  of rebuilding now (DIR as scripts/package.sh and scripts/image.sh
#                  write dist/)
#   --builder NAME the builder's name (default: found by SIGNING_KEY in the keys folder)
#   --keys DIR     the builder keys folder (default release/builder-keys)
#   --version V    the release's version (default: VERSION of this checkout)
#   --out DIR      where attestations/ is written (default RELEASE_DIR)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
export LC_ALL=C

rebuilt=
builder=
keys=$REPO_ROOT/release/builder-keys
version=
out=
while (($#)); do
  case $1 in
    --rebuilt) rebuilt=${2:-}; shift 2 || usage_error ;;
    --builder) builder=${2:-}; shift 2 || usage_error ;;
    --keys) keys=${2:-}; shift 2 || usage_error ;;
    --version) version=${2:-}; shift 2 || usage_error ;;
    --out) out=${2:-}; shift 2 || usage_error ;;
    --) shift; break ;;
    -*) usage_error ;;
    *) break ;;
  esac
done
(($# == 2)) || usage_error
release=$(realpath -- "$1")
signing_key=$2
[[ -d $release ]] || { echo "no such folder: $release" >&2; exit 2; }
out=${out:-$release}
version=${version:-$(head -n1 "$REPO_ROOT/VERSION")}
need_tools gpg sha256sum cmp
[[ $version =~ ^[0-9A-Za-z.+~-]+$ ]] || { echo "not a version: $version" >&2; exit 2; }

# The primary key's fingerprint of SIGNING_KEY, from the builder's own keyring; it must
# hold the secret key.
fpr=$(gpg --batch --with-colons --list-secret-keys -- "$signing_key" 2>/dev/null |
  awk -F: '$1 == "fpr" { print $10; exit }') || true
[[ -n $fpr ]] || { echo "FAIL: no secret key $signing_key in your gpg keyring" >&2; exit 1; }

if [[ -z $builder ]]; then
  shopt -s nullglob
  for file in "$keys"/*.asc; do
    if gpg --batch --with-colons --show-keys -- "$file" 2>/dev/null |
      awk -F: -v want="$fpr" '$1 == "fpr" && $10 == want { found = 1 } END { exit !found }'; then
      builder=$(basename "$file" .asc)
      break
    fi
  done
  shopt -u nullglob
  if [[ -z $builder ]]; then
    echo "FAIL: key $fpr is in no file of $keys; add release/builder-keys/<you>.asc first (see its README.md)" >&2
    exit 1
  fi
fi
[[ $builder =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] || { echo "not a builder name: $builder" >&2; exit 2; }

mapfile -d '' -t files < <(find "$release" -mindepth 1 -maxdepth 1 -type f \
  ! -name SHA256SUMS ! -name SHA256SUMS.asc -printf '%f\0' | sort -z)
((${#files[@]})) || { echo "FAIL: no release file in $release" >&2; exit 1; }

# --- The rebuild, unless one is given.
if [[ -z $rebuilt ]]; then
  rebuilt=$REPO_ROOT/dist
  case $release/ in
    "$rebuilt"/*) echo "FAIL: RELEASE_DIR lies in $rebuilt, which the rebuild replaces; copy it elsewhere" >&2; exit 1 ;;
  esac
  if [[ -n $(git -C "$REPO_ROOT" status --porcelain --untracked-files=no) ]]; then
    echo "FAIL: the checkout has changes; attest from a clean checkout of the release's tag" >&2
    exit 1
  fi
  [[ $(head -n1 "$REPO_ROOT/VERSION") == "$version" ]] ||
    { echo "FAIL: this checkout is version $(head -n1 "$REPO_ROOT/VERSION"), not $version" >&2; exit 1; }
  echo "== Rebuilding $version from $(git -C "$REPO_ROOT" rev-parse HEAD)"
  "$REPO_ROOT/scripts/package.sh"
  if printf '%s\n' "${files[@]}" | grep -q '\.iso$'; then
    "$REPO_ROOT/scripts/image.sh"
  fi
fi
[[ -d $rebuilt ]] || { echo "no such folder: $rebuilt" >&2; exit 2; }

# --- The comparison: every release file, byte for byte.
echo "== Comparing $release with the rebuild in $rebuilt"
different=0
for name in "${files[@]}"; do
  if [[ ! -f $rebuilt/$name ]]; then
    echo "$name: not in the rebuild" >&2
    different=1
  elif cmp -s -- "$release/$name" "$rebuilt/$name"; then
    echo "$name: identical"
  else
    echo "$name: DIFFERENT from the rebuild" >&2
    different=1
  fi
done
if ((different)); then
  echo "FAIL: the release is not what this checkout builds; nothing attested" >&2
  exit 1
fi

# --- The attestation: the sums, then their signature, each written whole or not at all.
dest=$out/attestations/$version/$builder
mkdir -p "$dest"
(cd "$release" && sha256sum -- "${files[@]}") >"$dest/SHA256SUMS.new"
gpg --batch --yes --armor --local-user "$fpr" --detach-sign \
  --output "$dest/SHA256SUMS.asc.new" -- "$dest/SHA256SUMS.new"
mv "$dest/SHA256SUMS.new" "$dest/SHA256SUMS"
mv "$dest/SHA256SUMS.asc.new" "$dest/SHA256SUMS.asc"
echo "== Attested $version as $builder (key $fpr): $dest"
cat "$dest/SHA256SUMS"
