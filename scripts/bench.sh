#!/usr/bin/env bash
# Builds the recovery core's benchmark in Release and runs it: Recover's
# records per second against the bare curve work those records need, and
# the peak memory of one Recover on a 100,000-record wallet. Prints figures;
# it is not part of scripts/test.sh (timed figures are not tests).
# Usage: scripts/bench.sh [core_bench options: --records N --peak-records N --runs N]
#   (builds in build/bench)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT"

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKESTRUNE_BUILD_APP=OFF -DKESTRUNE_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target core_bench
echo "== core_bench ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
build/bench/core/bench/core_bench "$@"
