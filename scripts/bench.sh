#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: Recover's records per
# second against the bare curve work those records need, and the peak memory
# of one Recover on a 100,000-record wallet; the chunked recovery runner on
# 100,000- and 1,000,000-record wallets, held by taskset to 2, 8 and all the
# processors it may use, against one Recover call's processor time
# (speed-up, share of the limit, peak memory); the terminal tool's verify and
# recover on a 1,000,000-record wallet; the signing layer's EVM batch and
# PSBT against bare libsecp256k1 signing (signatures per second on one
# thread and on every processor, peak memory), and the terminal tool
# signing the same batches (wall time, peak memory). Prints figures; it is
# not part of scripts/test.sh (timed figures are not tests).
# Usage: scripts/bench.sh [core_bench options: --records N --peak-records N --runs N]
#        scripts/bench.sh --runner-only    (the recovery runner's table alone)
#        scripts/bench.sh --signing-only   (the signing figures alone)
#   (builds in build/bench)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT"
only=""
if [[ ${1-} == --runner-only || ${1-} == --signing-only ]]; then
  only=${1#--}
  only=${only%-only}
  shift
fi

# The app's sources are configured for the terminal tool; the pages are not built.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKESTRUNE_BUILD_APP=ON -DKESTRUNE_BUILD_BENCH=ON >/dev/null
case $only in
  runner) targets=(runner_bench kestrune_make_wallet) ;;
  signing) targets=(kestrune-recovery-cli signing_bench psbt_bench) ;;
  *) targets=(runner_bench kestrune_make_wallet core_bench kestrune-recovery-cli signing_bench psbt_bench) ;;
esac
cmake --build build/bench -j "$JOBS" --target "${targets[@]}"
if [[ -z $only ]]; then
  echo "== core_bench ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
  build/bench/core/bench/core_bench "$@"
fi

need_tools /usr/bin/time taskset python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_wallet=build/bench/core/bench/kestrune_make_wallet
shares=core/testdata/fixtures/public-1/shares.txt

# The value of NAME=VALUE in a runner_bench line.
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# The first N processors this process may use, as a taskset list.
first_cpus() { python3 -c 'import os, sys; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:int(sys.argv[1])])))' "$1"; }
# The runner_bench line with the least FIELD of three runs of "$@".
best_of_three() {
  local field_name=$1 best="" line
  shift
  for _ in 1 2 3; do
    line=$("$@")
    if [[ -z $best ]] || awk -v a="$(field "$field_name" "$line")" -v b="$(field "$field_name" "$best")" \
      'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  printf '%s\n' "$best"
}

if [[ -z $only || $only == runner ]]; then
  # The pool against the limit: one Recover call's processor time divided by
  # the pool's wall time is the speed-up; over the processors the pool may use
  # (taskset) it is the share of the limit.
  cpus=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')
  counts=()
  for n in 2 8 "$cpus"; do
    ((n <= cpus)) && [[ " ${counts[*]} " != *" $n "* ]] && counts+=("$n")
  done
  for records in 100000 1000000; do
    echo "== Recovery runner on a $records-record wallet against one Recover call (best of three each, fresh process each, MB = 10^6 bytes, load average $(cut -d' ' -f1-3 /proc/loadavg))"
    "$make_wallet" "$records" 2 >"$work/wallet.csv"
    one=$(best_of_three cpu_s build/bench/shell/runner/runner_bench "$work/wallet.csv" one)
    awk -v c="$(field cpu_s "$one")" -v m="$(field peak_mb "$one")" -v ok="$(field ok "$one")" 'BEGIN {
      printf "  one call             processor %7.2f s   peak %7.1f MB%s\n", c, m, (ok ? "" : "  (FAILED)") }'
    for n in "${counts[@]}"; do
      pool=$(best_of_three wall_s taskset -c "$(first_cpus "$n")" build/bench/shell/runner/runner_bench "$work/wallet.csv" 0)
      awk -v c="$(field cpu_s "$one")" -v m1="$(field peak_mb "$one")" -v n="$n" \
        -v t="$(field wall_s "$pool")" -v m="$(field peak_mb "$pool")" -v ok="$(field ok "$pool")" 'BEGIN {
        s = c / t; share = 100 * s / n; goal = n <= 2 ? 90 : 85
        printf "  pool on %2d procs     wall %7.2f s   speed-up %5.2f   share %5.1f %% (goal >= %d %%: %s)   peak %7.1f MB (%.2f of one call)%s\n",
          n, t, s, share, goal, (share >= goal ? "met" : "missed"), m, m / m1, (ok ? "" : "  (FAILED)")
      }'
    done
  done
  rm -f "$work/wallet.csv"
fi
[[ $only == runner ]] && exit 0

if [[ -z $only ]]; then
  # The terminal tool on the largest wallet asked of it; --allow-online: the
  # bench machine may have a route, and nothing here leaves the machine.
  echo "== Terminal tool on a 1000000-record wallet (wall time, peak resident memory)"
  "$make_wallet" 1000000 3 >"$work/wallet-1m.csv"
  printf '  wallet data file    %7.1f MB\n' "$(($(stat -c %s "$work/wallet-1m.csv") / 100000))e-1"
  for action in verify recover; do
    out=()
    [[ $action == recover ]] && out=("$work/recovered-1m.csv")
    /usr/bin/time -f '%e %M' -o "$work/time" build/bench/shell/cli/kestrune-recovery-cli \
      "$action" "$work/wallet-1m.csv" "${out[@]}" --shares "$shares" --allow-online \
      >"$work/$action.out" 2>"$work/$action.err" || true
    read -r wall kb <"$work/time"
    said=$(head -n 1 "$work/$action.out")
    [[ -n $said ]] || said=$(head -n 1 "$work/$action.err")
    printf '  %-8s %9.1f s   peak %7.1f MB   %s\n' "$action" "$wall" \
      "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')" "$said"
    rm -f "$work/recovered-1m.csv"
  done
fi

echo "== Signing an EVM batch (load average $(cut -d' ' -f1-3 /proc/loadavg))"
build/bench/signing/bench/signing_bench 100000
echo "== Signing a PSBT (load average $(cut -d' ' -f1-3 /proc/loadavg))"
build/bench/signing/bench/psbt_bench 10000

# The same batches through the terminal tool, in a process of its own: read,
# review printed, signed, saved.
echo "== Terminal tool signing the same batches (wall time, peak resident memory, MB = 10^6 bytes)"
for kind in evm psbt; do
  mkdir "$work/sign-$kind"
  if [[ $kind == evm ]]; then
    build/bench/signing/bench/signing_bench 100000 "$work/sign-$kind"
  else
    build/bench/signing/bench/psbt_bench 10000 "$work/sign-$kind"
  fi
  /usr/bin/time -f '%e %M' -o "$work/time" build/bench/shell/cli/kestrune-recovery-cli sign \
    --keys "$work/sign-$kind/keys.csv" --yes --allow-online "$work/sign-$kind/batch.jsonl" \
    "$work/sign-$kind/out.jsonl" >/dev/null 2>"$work/sign-$kind/err" || true
  read -r wall kb <"$work/time"
  awk -v kind="$kind" -v w="$wall" -v k="$kb" -v f="$(stat -c %s "$work/sign-$kind/batch.jsonl")" \
    -v ok="$([[ -s $work/sign-$kind/out.jsonl ]] && echo 1 || echo 0)" 'BEGIN {
    m = k * 1024 / 1e6; fm = f / 1e6; goal = 2 * fm + 50
    printf "  %-5s batch %6.1f MB   wall %6.2f s   peak %7.1f MB (goal <= 2 x file + 50 = %.1f MB: %s)%s\n",
      kind, fm, w, m, goal, (m <= goal ? "met" : "missed"), (ok ? "" : "  (FAILED)") }'
  rm -rf "$work/sign-$kind"
done
