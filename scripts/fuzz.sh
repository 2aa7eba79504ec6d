#!/usr/bin/env bash
# Fuzzes one target for longer. Its corpus grows between runs in
# BUILD_ROOT/fuzz/corpus-work/TARGET (seeded from the committed seeds, which
# are only read); reproducers land in BUILD_ROOT/fuzz/artifacts/TARGET/.
# Usage: scripts/fuzz.sh TARGET SECONDS [BUILD_ROOT]   (default build)
#   TARGET: one of BUILD_ROOT/fuzz/fuzz_targets.txt, e.g. wallet_file_fuzz,
#   derivation_path_fuzz, mnemonic_fuzz, recover_fuzz.
# Environment: FUZZ_WORKERS parallel fuzzing processes (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# < 2)); then
  sed -n '2,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
target=$1 seconds=$2
build_dir=${3:-build}/fuzz
workers=${FUZZ_WORKERS:-1}

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUNE_WERROR=ON -DKESTRUNE_BUILD_FUZZ=ON -DKESTRUNE_SANITIZE=ON \
  -DKESTRUNE_BUILD_APP=OFF -DKESTRUNE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j 2 --target kestrune_fuzz_targets

line=$(awk -F '\t' -v t="$target" '$1 == t' "$build_dir/fuzz_targets.txt")
if [[ -z $line ]]; then
  echo "unknown target $target; known: $(cut -f1 "$build_dir/fuzz_targets.txt" | tr '\n' ' ')" >&2
  exit 2
fi
IFS=$'\t' read -r name seeds regressions dict <<<"$line"
corpus=$build_dir/corpus-work/$name
artifacts=$build_dir/artifacts/$name/
mkdir -p "$corpus" "$artifacts"
[[ -d $seeds ]] && cp -n -- "$seeds"/* "$corpus"/ 2>/dev/null || true
[[ -d $regressions ]] && cp -n -- "$regressions"/* "$corpus"/ 2>/dev/null || true

opts=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -detect_leaks=1
  -print_final_stats=1 -artifact_prefix="$artifacts")
[[ -f $dict ]] && opts+=(-dict="$dict")
((workers > 1)) && opts+=(-fork="$workers")
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
rc=0
"$build_dir/fuzz-bin/$name" "${opts[@]}" "$corpus" || rc=$?
if ((rc != 0)); then
  echo "FAIL: $name found a fault; reproducers in $artifacts" >&2
  echo "After the fix, commit the reproducer to ${regressions#"$PWD"/}/" >&2
fi
exit "$rc"
