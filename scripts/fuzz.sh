#!/usr/bin/env bash
# Fuzzes one target for longer. Its corpus grows between runs in
# BUILD_DIR/fuzz/corpus-work/TARGET (seeded from the committed seeds, which
# are only read); reproducers land in BUILD_DIR/fuzz/artifacts/TARGET/.
# Usage: scripts/fuzz.sh BUILD_DIR TARGET SECONDS   (builds the targets in BUILD_DIR/fuzz)
#   TARGET: one of BUILD_DIR/fuzz/fuzz_targets.txt, e.g. wallet_file_fuzz,
#   derivation_path_fuzz, mnemonic_fuzz, recover_fuzz.
# Environment: FUZZ_WORKERS parallel fuzzing processes (default 1).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
(($# == 3)) || usage_error
take_build_dir "$1"
cd "$REPO_ROOT"
target=$2 seconds=$3
build_dir=$BUILD_DIR/fuzz
workers=${FUZZ_WORKERS:-1}

build_fuzz_targets "$build_dir"

line=$(awk -F '\t' -v t="$target" '$1 == t' "$build_dir/fuzz_targets.txt")
if [[ -z $line ]]; then
  echo "unknown target $target; known: $(cut -f1 "$build_dir/fuzz_targets.txt" | tr '\n' ' ')" >&2
  exit 2
fi
IFS=$'\t' read -r name seeds regressions dict <<<"$line"
corpus=$build_dir/corpus-work/$name
artifacts=$build_dir/artifacts/$name/
mkdir -p "$corpus" "$artifacts"
for from in "$seeds" "$regressions"; do
  if [[ -d $from ]]; then cp -n -- "$from"/* "$corpus"/ 2>/dev/null || true; fi
done

fuzz_options "$seconds" "$artifacts" "$dict"
((workers > 1)) && FUZZ_OPTS+=(-fork="$workers")
export_sanitizer_options
rc=0
"$build_dir/fuzz-bin/$name" "${FUZZ_OPTS[@]}" "$corpus" || rc=$?
if ((rc != 0)); then
  echo "FAIL: $name found a fault; reproducers in $artifacts" >&2
  echo "After the fix, commit the reproducer to ${regressions#"$PWD"/}/" >&2
fi
exit "$rc"
