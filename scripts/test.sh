#!/usr/bin/env bash
# Builds everything and runs every test suite. Installs what it needs first.
# Every suite runs to its end even when an earlier one failed; then one line per
# suite gives its result and seconds, and the run exits 1 when any failed (a
# suite whose script is missing, or that lacks a tool it needs, fails too).
# The live image's build runs from the start in a lane of its own, beside the
# other suites, at the lowest processor and disk priority: it takes only what
# they leave idle, and much of it waits on the Debian archive. On a machine with
# cores to spare (8 or more), the image's boot test follows it in that lane and
# the release test has a lane of its own; with fewer, both run last, alone, so
# that no suite that watches the clock shares the processors with them.
# A lane's output goes to build/ci-logs/LANE.log, printed when the lane ends.
# Usage: scripts/test.sh   (builds in build/ci, build/asan and build/tsan)
set -uo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT" || exit 1

logs=$REPO_ROOT/build/ci-logs
rm -rf "$logs"
mkdir -p "$logs"
results=$logs/results
: >"$results"
cores=$(nproc)
spare_cores=8

# Runs the suite NAME, COMMAND with its arguments, in a subshell that stops at
# its first failing command; appends "NAME PASS|FAIL SECONDS" to the results.
suite() {
  local name=$1 start=$SECONDS status=PASS rc
  shift
  echo "== $name"
  # Not part of a || list: there errexit would be off inside the subshell too.
  (set -euo pipefail && "$@")
  rc=$?
  ((rc == 0)) || status=FAIL
  echo "$name $status $((SECONDS - start))" >>"$results"
  [[ $status == PASS ]] || echo "FAIL: $name" >&2
}

# Runs scripts/NAME.sh on build/ci as the suite NAME; a missing script fails it.
script_suite() {
  local name=$1
  if [[ ! -x scripts/$name.sh ]]; then
    echo "FAIL: scripts/$name.sh is missing or not executable" >&2
    echo "$name FAIL 0" >>"$results"
    return
  fi
  suite "$name" "scripts/$name.sh" "$REPO_ROOT/build/${2:-ci}"
}

set_up() {
  scripts/install-deps.sh test
  # The image lane's tools, installed now so that no two suites run apt at once.
  scripts/install-deps.sh image
}

layers() { python3 scripts/include-graph.py; }

build() {
  cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_WERROR=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  cmake --build build/ci -j "$cores"
}

lint() { scripts/lint.sh build/ci; }

# A run that finds no test fails (--no-tests=error), as a missing suite does.
unit_tests() {
  ctest --test-dir build/ci --output-on-failure --no-tests=error -j "$cores" --timeout 600
}

asan_tests() {
  configure_sanitized build/asan
  cmake --build build/asan -j "$cores" --target core_tests common_tests signing_tests
  export_sanitizer_options abort_on_error=1
  ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$cores" --timeout 1200 \
    -L 'core|common|signing'
}

tsan_tests() {
  configure_thread_sanitized build/tsan
  cmake --build build/tsan -j "$cores" --target runner_tests signing_tests
  # The large wallet's row is left out: under the sanitizer it takes minutes.
  # The signing tests sign on several threads (and the rest take seconds).
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure --no-tests=error \
    -j "$cores" --timeout 1200 -L 'runner|signing' -E LargeBenchWallet
}

image_build() {
  nice -n 19 ionice -c 2 -n 7 scripts/image.sh "$REPO_ROOT/build/image"
}

# A lane of suites in the background: LANE's own results and log, joined to the
# run's when it has ended (join_lane).
start_lane() {
  local lane=$1
  shift
  echo "== lane $lane started in the background (log: $logs/$lane.log)"
  (
    # shellcheck disable=SC2030  # the lane's suites write to the lane's own file
    results=$logs/$lane.results
    : >"$results"
    for step in "$@"; do $step; done
  ) >"$logs/$lane.log" 2>&1 &
  lane_pids[$lane]=$!
}
join_lane() {
  echo "== waiting for lane $1"
  wait "${lane_pids[$1]}"
  cat "$logs/$1.log"
  # shellcheck disable=SC2031  # the run's own file, not the lane's
  cat "$logs/$1.results" >>"$results"
}
declare -A lane_pids

image_build_suite() { suite image-build image_build; }
image_test_suite() { suite test-image scripts/test-image.sh "$REPO_ROOT/build/image"; }
package_suite() { script_suite test-package; }

start=$SECONDS
suite set-up set_up
if ((cores >= spare_cores)); then
  start_lane image image_build_suite image_test_suite
  start_lane package package_suite
else
  start_lane image image_build_suite
fi

suite layers layers
suite build build
suite lint lint
suite unit-tests unit_tests
suite asan-tests asan_tests
suite tsan-tests tsan_tests
for name in test-wizard test-window test-e2e test-cli test-signing test-practice-kit test-hygiene \
  fuzz-short; do
  script_suite "$name"
done
if ((cores >= spare_cores)); then
  join_lane package
  join_lane image
else
  package_suite
  join_lane image
  image_test_suite
fi
# Last, once the image lane has written dist/: its files are attested too.
script_suite test-release

echo "== Summary ($cores processors, $((SECONDS - start)) s in all)"
passed=0 failed=0
while read -r name status seconds; do
  printf '  %-4s  %-14s %6s s\n' "$status" "$name" "$seconds"
  if [[ $status == PASS ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done <"$logs/results"
echo "suites: $passed passed, $failed failed"
((failed == 0))
