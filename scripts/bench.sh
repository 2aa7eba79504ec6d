#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: Recover's records per
# second against the bare curve work those records need, and the peak memory
# of one Recover on a 100,000-record wallet; the chunked recovery runner on
# 1 thread against the pool on a 100,000-record wallet (wall time, speed-up,
# peak memory); the terminal tool's verify and recover on a 1,000,000-record
# wallet; the signing layer's EVM batch against bare libsecp256k1 signing
# (signatures per second, peak memory). Prints figures; it is not part of
# scripts/test.sh (timed figures are not tests).
# Usage: scripts/bench.sh [core_bench options: --records N --peak-records N --runs N]
#   (builds in build/bench)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT"

# The app's sources are configured for the terminal tool; the pages are not built.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKESTRUNE_BUILD_APP=ON -DKESTRUNE_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target core_bench runner_bench kestrune_make_wallet \
  kestrune-recovery-cli signing_bench
echo "== core_bench ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
build/bench/core/bench/core_bench "$@"

need_tools /usr/bin/time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_wallet=build/bench/core/bench/kestrune_make_wallet
shares=core/testdata/fixtures/public-1/shares.txt

# The value of NAME=VALUE in a runner_bench line.
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

echo "== Recovery runner on a 100000-record wallet, 1 thread against the pool (wall time, fresh process each, MB = 10^6 bytes, load average $(cut -d' ' -f1-3 /proc/loadavg))"
"$make_wallet" 100000 2 >"$work/wallet-100k.csv"
one=$(build/bench/shell/runner/runner_bench "$work/wallet-100k.csv" 1)
pool=$(build/bench/shell/runner/runner_bench "$work/wallet-100k.csv" 0)
awk -v t1="$(field wall_s "$one")" -v m1="$(field peak_mb "$one")" -v ok1="$(field ok "$one")" \
  -v tp="$(field wall_s "$pool")" -v mp="$(field peak_mb "$pool")" -v okp="$(field ok "$pool")" \
  -v n="$(field threads "$pool")" 'BEGIN {
    printf "  1 thread            %7.3f s   peak %7.1f MB%s\n", t1, m1, ok1 ? "" : "  (FAILED)"
    printf "  pool, %2d threads    %7.3f s   peak %7.1f MB%s\n", n, tp, mp, okp ? "" : "  (FAILED)"
    printf "  speed-up            %7.2f     goal >= 1.7 on 2 cores: %s\n", t1 / tp, (t1 / tp >= 1.7 ? "met" : "missed")
    printf "  peak pool / 1 thread %6.2f     goal <= 1.25: %s\n", mp / m1, (mp / m1 <= 1.25 ? "met" : "missed")
  }'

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

echo "== Signing an EVM batch (load average $(cut -d' ' -f1-3 /proc/loadavg))"
build/bench/signing/bench/signing_bench 100000
