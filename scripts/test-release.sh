#!/usr/bin/env bash
# Release attestation test: scripts/attest.sh and scripts/verify-release.sh on a small
# release folder made here, with throwaway builder keys A, B and C (and an outsider's
# key X) made in a temporary gpg home. Each case starts from the same release, attested
# as the case needs, changes one thing and checks verify-release.sh's exit status and
# its lines. When dist/ holds this checkout's built release, the real files are attested
# and verified too. Last, the live image's start-up check of its own medium
# (packaging/live/.../check-medium) on a small medium in a mount namespace.
# Usage: scripts/test-release.sh BUILD_DIR   (works in BUILD_DIR/release-test)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
root=$REPO_ROOT
need_tools gpg gpgv gpgconf sha256sum
export LC_ALL=C
work=$BUILD_DIR/release-test
rm -rf "$work"
mkdir -p "$work"
attest=$root/scripts/attest.sh
verify=$root/scripts/verify-release.sh
version=$(head -n1 "$root/VERSION")

# The builders' gpg home, short and apart from the checkout (gpg-agent's socket path
# has a length limit); nothing else of this machine's gpg is used or touched.
gnupg=$(mktemp -d)
user_home=$(mktemp -d)
cleanup() {
  gpgconf --homedir "$gnupg" --kill gpg-agent 2>/dev/null || true
  gpgconf --homedir "$user_home/.gnupg" --kill gpg-agent 2>/dev/null || true
  rm -rf "$gnupg" "$user_home"
}
trap cleanup EXIT
chmod 700 "$gnupg"
export GNUPGHOME=$gnupg
keys=$work/builder-keys
mkdir -p "$keys"
declare -A fpr_of=()
for who in A B C X; do
  gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "builder $who <$who@builders.test>" ed25519 sign never 2>/dev/null
  fpr_of[$who]=$(gpg --batch --quiet --with-colons --list-keys "<$who@builders.test>" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
done
for who in A B C; do gpg --batch --armor --export "${fpr_of[$who]}" >"$keys/$who.asc"; done

# The small release: files named as dist/'s, a few KB of random bytes each.
base=$work/base
mkdir -p "$base"
for name in "kestrune-recovery_${version}_amd64.deb" "kestrune-recovery-offline-$version-bookworm-amd64.tar.gz" \
  "kestrune-recovery-live-$version-amd64.iso" "kestrune-recovery-live-$version-amd64.packages"; do
  head -c 40000 /dev/urandom >"$base/$name"
done
iso=kestrune-recovery-live-$version-amd64.iso
deb=kestrune-recovery_${version}_amd64.deb
(cd "$base" && sha256sum -- "$deb" "kestrune-recovery-offline-$version-bookworm-amd64.tar.gz" "$iso") >"$base/SHA256SUMS"
rebuilt=$work/rebuilt
cp -a "$base" "$rebuilt"

failures=0
fail() {
  echo "FAIL: $case_name: $*" >&2
  failures=$((failures + 1))
}

# attest_as DIR WHO [KEY] [EXTRA...]: WHO attests the release DIR with KEY's key (default
# WHO's own), against the rebuild.
attest_as() {
  local dir=$1 who=$2 key=${3:-$2}
  shift $(($# < 3 ? $# : 3))
  "$attest" --rebuilt "$rebuilt" --keys "$keys" --builder "$who" "$@" "$dir" "${fpr_of[$key]}" >/dev/null
}

# new_case NAME BUILDERS: a fresh copy of the release, attested by each of BUILDERS.
new_case() {
  case_name=$1
  dir=$work/cases/$1
  mkdir -p "$work/cases"
  cp -a "$base" "$dir"
  local who
  for who in $2; do attest_as "$dir" "$who"; done
}

# expect_verdict RC PATTERN... [-- VERIFY_ARGS]: runs verify-release.sh on the case's
# folder; its exit status must be RC and each PATTERN (grep -E) must match a line.
expect_verdict() {
  local want_rc=$1 rc=0 patterns=() args=() before=$failures
  shift
  while (($#)) && [[ $1 != -- ]]; do patterns+=("$1"); shift; done
  (($#)) && { shift; args=("$@"); }
  "$verify" --keys "$keys" "${args[@]}" "$dir" >"$dir.out" 2>&1 || rc=$?
  echo "-- $case_name: exit $rc, $(tail -n1 "$dir.out")"
  ((rc == want_rc)) || fail "exit status $rc, expected $want_rc"
  local p
  for p in "${patterns[@]}"; do
    grep -Eq -- "$p" "$dir.out" || fail "no line matches: $p"
  done
  if ((failures > before)); then sed 's/^/   | /' "$dir.out" >&2; fi
}

echo "== Attestation: a rebuild that differs is refused"
case_name="attest refuses a different rebuild"
dir=$work/cases/refused
mkdir -p "$work/cases"
cp -a "$base" "$dir"
flip_byte "$rebuilt/$iso" 100
if "$attest" --rebuilt "$rebuilt" --keys "$keys" "$dir" "${fpr_of[A]}" >"$dir.out" 2>&1; then
  fail "attested a release that differs from its rebuild"
fi
grep -q "$iso: DIFFERENT" "$dir.out" || fail "the differing file is not named"
[[ ! -e $dir/attestations/$version/A/SHA256SUMS ]] || fail "wrote sums for a release it refused"
cp "$base/$iso" "$rebuilt/$iso"

case_name="attest finds the builder by its key"
dir=$work/cases/found
cp -a "$base" "$dir"
"$attest" --rebuilt "$rebuilt" --keys "$keys" "$dir" "${fpr_of[B]}" >/dev/null || fail "attest failed"
[[ -s $dir/attestations/$version/B/SHA256SUMS.asc ]] || fail "no attestations/$version/B/SHA256SUMS.asc"
grep -q '^-----BEGIN PGP SIGNATURE-----' "$dir/attestations/$version/B/SHA256SUMS.asc" ||
  fail "the signature is not ASCII armour"
if "$attest" --rebuilt "$rebuilt" --keys "$keys" "$dir" "${fpr_of[X]}" >/dev/null 2>&1; then
  fail "attested with a key that is in no builder's file"
fi

echo "== Verdicts"
new_case all-good "A B C"
expect_verdict 0 '^builder A: good signature, sums agree' '^builder B: good' '^builder C: good' \
  "^file $iso: OK" '^PASS: 3 builders agree' -- --min-sigs 2

new_case only-a "A"
expect_verdict 1 '^builder A: good' '^FAIL: 1 of 2 builders needed agree'

new_case flipped-byte "A B C"
flip_byte "$dir/$deb" 1234
expect_verdict 1 "^file $deb: DIFFERS" "^FAIL: 1 files do not match the signed sums: $deb\$"

new_case outsider-key "A B"
attest_as "$dir" C X
expect_verdict 0 '^builder C: unknown key' '^PASS: 2 builders agree'
expect_verdict 1 '^builder C: unknown key' '^FAIL: 2 of 3 builders needed agree' -- --min-sigs 3

new_case sums-differ "A C"
other=$work/cases/sums-differ-other
cp -a "$base" "$other"
flip_byte "$other/$iso" 7
cp "$other/$iso" "$rebuilt/$iso"
attest_as "$other" B B --out "$dir"
cp "$base/$iso" "$rebuilt/$iso"
expect_verdict 0 "^builder B: sums differ \(good signature, not counted\): $iso\$" '^PASS: 2 builders agree'
expect_verdict 1 '^builder B: sums differ' '^FAIL: 2 of 3 builders needed agree' -- --min-sigs 3

new_case truncated-signature "A B C"
sig=$dir/attestations/$version/C/SHA256SUMS.asc
head -c $(($(stat -c %s "$sig") / 2)) "$sig" >"$sig.half" && mv "$sig.half" "$sig"
expect_verdict 0 '^builder C: bad signature$' '^builder A: good' '^builder B: good' '^PASS: 2 builders agree'

# The outsider's key is in the user's own keyring, trusted fully and in gpgv's own
# trustedkeys file: still not a builder.
new_case users-keyring "A B"
attest_as "$dir" C X
mkdir -m 700 "$user_home/.gnupg"
gpg --batch --armor --export "${fpr_of[X]}" >"$work/X.asc"
GNUPGHOME=$user_home/.gnupg gpg --batch --quiet --import "$work/X.asc" 2>/dev/null
echo "${fpr_of[X]}:6:" | GNUPGHOME=$user_home/.gnupg gpg --batch --quiet --import-ownertrust 2>/dev/null
GNUPGHOME=$user_home/.gnupg gpg --batch --quiet --no-default-keyring --keyring trustedkeys.kbx \
  --import "$work/X.asc" 2>/dev/null
HOME=$user_home GNUPGHOME=$user_home/.gnupg expect_verdict 1 '^builder C: unknown key' \
  '^FAIL: 2 of 3 builders needed agree' -- --min-sigs 3
case_name="user's keyring: gpgv itself" # the same signature does pass with that keyring
GNUPGHOME=$user_home/.gnupg gpgv "$dir/attestations/$version/C/SHA256SUMS.asc" \
  "$dir/attestations/$version/C/SHA256SUMS" 2>/dev/null ||
  fail "the user's keyring does not take X's signature, so the case above shows nothing"

# Further edges: a builder with no listed key; one key under two builders' names; a file
# the sums do not list; a user who downloaded the ISO alone.
new_case unlisted-builder "A B"
attest_as "$dir" D X
expect_verdict 0 '^builder D: unknown key \(no D.asc' '^PASS: 2 builders agree'

new_case same-key-twice "A B"
cp "$keys/A.asc" "$keys/A2.asc"
attest_as "$dir" A2 A
expect_verdict 1 '^builder A2: not counted \(the same key as builder A\)|^builder A: not counted \(the same key as builder A2\)' \
  '^FAIL: 2 of 3 builders needed agree' -- --min-sigs 3
rm "$keys/A2.asc"

new_case unlisted-file "A B"
echo extra >"$dir/extra.bin"
expect_verdict 1 '^file extra.bin: not in the signed sums' '^FAIL: 1 files do not match'

new_case iso-only "A B"
find "$dir" -maxdepth 1 -type f ! -name "$iso" -delete
expect_verdict 0 "^file $iso: OK" "^file $deb: not downloaded" '^PASS: 2 builders agree \(at least 2 needed\); 1 files match'

# The offline bundle's layout: the script finds builder-keys/ beside itself.
new_case bundle-layout "A B"
bundle=$work/bundle
mkdir -p "$bundle"
cp "$verify" "$bundle/"
cp -r "$keys" "$bundle/builder-keys"
rc=0
"$bundle/verify-release.sh" "$dir" >"$dir.out" 2>&1 || rc=$?
echo "-- $case_name: exit $rc, $(tail -n1 "$dir.out")"
if ((rc != 0)) || ! grep -q "builder keys from $bundle/builder-keys" "$dir.out"; then
  fail "the bundle's copy did not pass with the keys beside it"
fi

# The live image's start-up check of its own medium, on a small medium laid out as the
# image's (its sums as the image build writes them), in a mount namespace of its own with
# /run in memory: a clean medium, one byte changed, a file gone.
echo "== The live image's check of its own medium"
check_medium=$root/packaging/live/includes.chroot_after_packages/usr/lib/kestrune-live/check-medium
medium=$work/medium
mkdir -p "$medium/live" "$medium/isolinux" "$medium/.disk"
head -c 30000 /dev/urandom >"$medium/live/filesystem.squashfs"
echo "menu" >"$medium/isolinux/menu.cfg"
echo "Kestrune" >"$medium/.disk/info"
(cd "$medium" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/medium-sums"
mv "$work/medium-sums" "$medium/sha256sum.txt"
# The copy in memory that the live system checks has no hidden entries at the root.
rm -r "$medium/.disk"
# run_check: check-medium's console line, then the names it leaves for the session.
run_check() {
  # shellcheck disable=SC2016  # the inner shell expands its own arguments
  unshare --mount "${UNSHARE_USER[@]}" -- sh -c 'mount -t tmpfs none /run && mkdir -p /run/live/medium &&
    mount --bind "$1" /run/live/medium && "$2" && { cat /run/kestrune-live-medium/differ 2>/dev/null || true; }' \
    - "$medium" "$check_medium"
}
# check_case NAME LINE_PATTERN DIFFER: the line must match, the names left must be DIFFER.
check_case() {
  case_name="medium: $1"
  local out
  out=$(run_check) || fail "check-medium failed"
  echo "-- $case_name: $(head -n1 <<<"$out")"
  grep -Eqx -- "$2" <<<"$(head -n1 <<<"$out")" || fail "line: $(head -n1 <<<"$out")"
  [[ $(tail -n +2 <<<"$out") == "$3" ]] || fail "names left for the session: $(tail -n +2 <<<"$out")"
}
check_case clean 'kestrune-live medium-check: all 2 files of the boot medium match the image.s sums' ''
flip_byte "$medium/live/filesystem.squashfs" 20000
check_case "one byte changed" 'kestrune-live medium-check: 1 of 2 files .* differ .*: live/filesystem.squashfs' \
  live/filesystem.squashfs
rm "$medium/isolinux/menu.cfg"
check_case "a file gone" 'kestrune-live medium-check: 2 of 2 files .*: isolinux/menu.cfg, live/filesystem.squashfs' \
  $'isolinux/menu.cfg\nlive/filesystem.squashfs'

# The real release, where dist/ holds this checkout's build (hard links: no copy of the ISO).
dist=$root/dist
if [[ -f $dist/$deb && -f $dist/SHA256SUMS ]]; then
  echo "== The built release in $dist"
  new_real() {
    case_name=real-$1
    dir=$work/cases/real-$1
    mkdir -p "$dir"
    # Read only: no case changes these files, which may be links to dist/'s.
    find "$dist" -mindepth 1 -maxdepth 1 -type f ! -name 'SHA256SUMS*' -exec cp -l {} "$dir/" \; 2>/dev/null ||
      find "$dist" -mindepth 1 -maxdepth 1 -type f ! -name 'SHA256SUMS*' -exec cp {} "$dir/" \;
  }
  new_real all-good
  for who in A B C; do attest_as "$dir" "$who" "$who" --rebuilt "$dist"; done
  expect_verdict 0 "^file $deb: OK" '^PASS: 3 builders agree'
else
  echo "== dist/ holds no build of $version: the built release's case is left out (scripts/package.sh makes it)"
fi

if ((failures)); then
  echo "release attestation: $failures checks failed" >&2
  exit 1
fi
echo "release attestation: every case gave its verdict"
