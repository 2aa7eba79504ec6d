#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) and runs each
# for a bounded time on its committed seeds and regression cases. The
# committed folders are only read: each run works on a copy in a temporary
# folder. Any crash, leak, timeout or sanitizer report fails the script.
# Prints the executions and the coverage reached per target.
# Usage: scripts/fuzz-short.sh BUILD_DIR   (builds the targets in BUILD_DIR/fuzz)
# Environment: FUZZ_SECONDS per target (default 60), FUZZ_JOBS targets at a
# time (default: one per processor this process may use, at most every
# target at once).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
cd "$REPO_ROOT"
build_dir=$BUILD_DIR/fuzz
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$JOBS}
need_tools nm

echo "== Building the fuzz targets in $build_dir"
build_fuzz_targets "$build_dir"
bin_dir=$build_dir/fuzz-bin
# The sanitizers and the coverage feedback must really be in: in the core's
# code (calls into ASan, UBSan and the coverage counters) and in every
# target (their runtimes linked).
need_symbols() {
  local what=$1 file=$2 syms
  shift 2
  syms=$(nm "$file" 2>/dev/null)
  for s in "$@"; do
    if ! grep -q -- "$s" <<<"$syms"; then
      echo "FAIL: $file lacks $s: built without $what" >&2
      exit 1
    fi
  done
}
need_symbols "instrumentation" "$build_dir/core/libkestrune_core_internal.a" \
  "U __asan_report_load" "U __ubsan_handle" "U __sanitizer_cov_8bit_counters_init"
for t in "$bin_dir"/*; do
  need_symbols "the sanitizer runtimes" "$t" "T __asan_report_load8" "T __ubsan_handle" \
    "T LLVMFuzzerTestOneInput"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export_sanitizer_options

# Runs one target; its log goes to $work/NAME.log, its status to $work/NAME.rc.
run_target() {
  local name=$1 seeds=$2 regressions=$3 dict=$4
  local bin=$bin_dir/$name corpus=$work/corpus/$name artifacts=$work/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  if [[ -d $seeds ]]; then cp -- "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
  local replay=() rc=0
  if [[ -d $regressions ]] && compgen -G "$regressions/*" >/dev/null; then
    replay=("$regressions"/*)
  fi
  {
    # Every committed reproducer once, on its own, then the bounded run.
    if ((${#replay[@]})); then
      echo "replaying ${#replay[@]} regression cases"
      "$bin" "${FUZZ_LIMITS[@]}" "${replay[@]}" || rc=$?
    fi
    if ((rc == 0)); then
      local FUZZ_OPTS
      fuzz_options "$seconds" "$artifacts" "$dict"
      "$bin" "${FUZZ_OPTS[@]}" "$corpus" || rc=$?
    fi
  } >"$work/$name.log" 2>&1
  echo "$rc" >"$work/$name.rc"
}

mapfile -t targets <"$build_dir/fuzz_targets.txt"
((${#targets[@]})) || { echo "FAIL: $build_dir/fuzz_targets.txt lists no target" >&2; exit 1; }
((jobs <= ${#targets[@]})) || jobs=${#targets[@]}
echo "== Fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
running=0
for line in "${targets[@]}"; do
  IFS=$'\t' read -r name seeds regressions dict <<<"$line"
  run_target "$name" "$seeds" "$regressions" "$dict" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
for line in "${targets[@]}"; do
  IFS=$'\t' read -r name seeds regressions dict <<<"$line"
  log=$work/$name.log
  rc=$(cat "$work/$name.rc")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  replayed=$(sed -n 's/^replaying \([0-9]*\) regression cases$/\1/p' "$log")
  printf '%-22s executions %-9s cov: %-6s ft: %-6s corpus %-5s regressions %-3s %s\n' \
    "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${replayed:-0}" \
    "$( ((rc == 0)) && echo ok || echo FAILED)"
  if ((rc != 0)) || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    failed=1
    echo "---- $name (exit $rc): its report"
    # From the first report line to the sanitizer's summary, else the log's end.
    if grep -qE 'ERROR: |runtime error:' "$log"; then
      sed -n '/ERROR: \|runtime error:/,/^SUMMARY:/p' "$log" | head -60
    else
      grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' "$log" | tail -30
    fi
    for a in "$work/artifacts/$name"/*; do
      [[ -e $a ]] || continue
      saved=$build_dir/artifacts/$name
      mkdir -p "$saved"
      cp -- "$a" "$saved"/
      echo "reproducer kept in $saved/$(basename "$a"); once fixed, commit it to $regressions/"
    done
  fi
done
if ((failed)); then
  echo "FAIL: a fuzz target found a fault" >&2
  exit 1
fi
echo "== Fuzzing: no crash, leak or sanitizer report"
