#!/usr/bin/env bash
# The core's memory and system-call hygiene, each check ending in a figure:
#   1. secrets left in freed blocks: the fixtures through Recover under an
#      allocator shim that searches every released block (goal 0);
#   2. stray system calls: the fixtures through Recover under strace -f; no
#      file, socket or process call between the driver's markers (goal 0);
#   3. valgrind memcheck on the fixtures: no errors, no leaks;
#   4. load: a 100,000-record wallet and 50 MB of junk through Recover: the
#      right answer, and the memory the call adds within 4 x envelope + 50 MB;
#      a 100 MB chain id and a path of 40 million indices: the path's error,
#      within 1 s of processor time and 50 MB.
#   5. secrets left in freed blocks by the core and the shell together: the
#      fixtures through the verify, recover and export commands (the verify
#      path is the terminal tool's too), the signing commands (review and
#      sign-and-save of an EVM line from the wallet's first EVM address) and
#      the terminal tool's sign on a recovered-key file and a batch of every
#      family (each key watched as its text and its raw bytes), under the
#      same shim (goal 0); again
#      with the wiping containers on the locked pool, as the programs run
#      them: the shim sees the plain blocks, and the pool's released memory
#      holds no byte that was not wiped (goal 0); passphrases of 12, 15 and
#      16 bytes through the encrypted save and the terminal tool's passphrase
#      file sit in locked pages only, whole memory searched (goal 0).
# Usage: scripts/test-hygiene.sh BUILD_DIR   (a build folder with the shell,
# configured as scripts/test.sh does, without the sanitizers)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}"
cd "$REPO_ROOT"
need_configured
need_tools strace valgrind
if [[ $(cache_value KESTRUNE_BUILD_APP) == OFF ]]; then
  echo "FAIL: $BUILD_DIR builds no shell, whose commands are checked too (configure it with KESTRUNE_BUILD_APP=ON)" >&2
  exit 1
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target kestrune_hygiene_driver kestrune_secret_shim \
  kestrune_shell_hygiene_driver
driver=$BUILD_DIR/core/hygiene/kestrune_hygiene_driver
shim=$BUILD_DIR/core/hygiene/libkestrune_secret_shim.so
fx=core/testdata/fixtures
cases=("$fx"/public-1 "$fx"/public-2 "$fx"/public-3 "$fx"/negative/*/)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
missed=()

# Returns the number after "LABEL: " in a log, or nothing.
figure() { sed -n "s/^$2: \([0-9][0-9]*\).*/\1/p" "$1" | tail -1; }

# Runs COMMAND under the allocator shim into LOG; shows the log but its
# figures (and the lines matching HIDE, a regular expression or nothing),
# then prints the two figures with LABEL after their names and sets $left
# and $texts. Missed goals go to $missed: RUN names the run when it fails,
# OWNER ends the names of the figures.
under_shim() {
  local log=$1 label=$2 run=$3 owner=$4 hide=$5 rc=0
  shift 5
  LD_PRELOAD=$shim "$@" >"$log" 2>&1 || rc=$?
  grep -vE "^(secrets left|secret texts left${hide:+|$hide})" "$log" || true
  left=$(figure "$log" "secrets left in freed blocks")
  texts=$(figure "$log" "secret texts left in freed blocks")
  echo "secrets left in freed blocks$label: ${left:-?} (goal 0)"
  echo "secret texts left in freed blocks$label: ${texts:-?} (goal 0)"
  ((rc == 0)) || missed+=("$run under the shim")
  [[ $left == 0 ]] || missed+=("secrets left in freed blocks$owner")
  [[ $texts == 0 ]] || missed+=("secret texts left in freed blocks$owner")
}

echo "== Secrets in released memory (allocator shim)"
# The canary proves the shim sees released blocks: 2 blocks with a value, 1
# with a text, released unwiped on purpose.
LD_PRELOAD=$shim "$driver" canary >"$work/canary.log" 2>&1 || true
if [[ $(figure "$work/canary.log" "secrets left in freed blocks") != 2 ||
  $(figure "$work/canary.log" "secret texts left in freed blocks") != 1 ]]; then
  cat "$work/canary.log"
  missed+=("the shim's canary was not found")
fi
under_shim "$work/shim.log" "" "an envelope" "" "" "$driver" run "${cases[@]}"
if [[ $left != 0 || $texts != 0 ]]; then
  echo "(where: KESTRUNE_SHIM_BACKTRACE=1 LD_PRELOAD=$shim $driver run ${cases[*]:0:3})"
fi

echo "== System calls inside Recover (strace -f)"
rc=0
strace -f -qq -s 96 -o "$work/strace.log" "$driver" run "${cases[@]}" >"$work/strace-run.log" 2>&1 ||
  rc=$?
cat "$work/strace-run.log"
((rc == 0)) || missed+=("an envelope under strace")
# Between the markers only memory, clock, random and signal-mask calls are
# expected, and writes of diagnostic lines to standard output or error. An
# open of a shared library (and the calls on its descriptor) would be the
# process's own loading; everything else is stray. Stray calls are shown by
# name only, since their arguments could hold data.
awk '
  BEGIN {
    split("brk mmap munmap mremap madvise mprotect futex getrandom clock_gettime " \
          "gettimeofday rt_sigprocmask rt_sigaction sched_yield getpid gettid", a)
    for (i in a) allowed[a[i]] = 1
  }
  /"kestrune-hygiene: core begin/ { inside = 1; begun = 1; next }
  /"kestrune-hygiene: core end/ { inside = 0; ended = 1; next }
  !inside { next }
  {
    line = $0
    sub(/^[0-9]+ +/, "", line)
    if (line ~ /^(\+\+\+|---)/) next  # exit and signal notes
    name = line
    sub(/\(.*/, "", name)
    total++
    count[name]++
    fd = line
    sub(/^[a-z0-9_]+\(/, "", fd)
    sub(/[^0-9].*/, "", fd)
    if (name in allowed) next
    if ((name == "write" || name == "writev") && (fd == "1" || fd == "2")) next
    if ((name == "openat" || name == "open") && line ~ /\.so(\.[0-9]+)*"/) {
      libraries++
      ret = line
      sub(/.*= /, "", ret)
      if (ret ~ /^[0-9]+$/) libfd[ret] = 1
      next
    }
    if (fd in libfd && name ~ /^(read|pread64|fstat|newfstatat|close)$/) {
      if (name == "close") delete libfd[fd]
      next
    }
    stray++
    strayname[name]++
  }
  END {
    if (!begun || !ended) { print "strace: the driver markers were not seen"; exit 1 }
    kinds = ""
    for (n in count) kinds = kinds (kinds == "" ? "" : ", ") n " " count[n]
    printf "system calls inside Recover: %d (%s)\n", total, kinds == "" ? "none" : kinds
    printf "shared libraries opened inside Recover: %d\n", libraries
    for (n in strayname) printf "  stray: %s x %d\n", n, strayname[n]
    printf "stray syscalls: %d (goal 0)\n", stray
  }
' "$work/strace.log" | tee "$work/strace-figures.log" || missed+=("the strace markers")
[[ $(figure "$work/strace-figures.log" "stray syscalls") == 0 ]] || missed+=("stray syscalls")

echo "== Valgrind memcheck"
rc=0
valgrind --error-exitcode=3 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --log-file="$work/valgrind.log" \
  "$driver" run "${cases[@]}" || rc=$?
errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$work/valgrind.log" | tail -1)
# A leak kind from the summary; valgrind leaves the summary out when nothing
# at all is in use at exit.
leak() {
  local v
  v=$(sed -n "s/.*$1: \([0-9,]*\) bytes in \([0-9,]*\) blocks.*/\1 bytes in \2 blocks/p" \
    "$work/valgrind.log" | tail -1)
  echo "${v:-0 bytes in 0 blocks}"
}
echo "valgrind: ${errors:-?} errors; definitely lost: $(leak 'definitely lost');" \
  "indirectly lost: $(leak 'indirectly lost'); still reachable: $(leak 'still reachable')" \
  "(goal: 0 errors, nothing lost)"
if ((rc != 0)) || [[ $errors != 0 ]]; then
  cat "$work/valgrind.log"
  missed+=("valgrind memcheck")
fi

echo "== Load"
"$driver" load records 100000 "$fx/public-1" || missed+=("load: 100,000 records")
"$driver" load junk 50 "$fx/public-1" || missed+=("load: 50 MB of junk")
"$driver" load chainid 100 "$fx/public-1" || missed+=("load: a 100 MB chain id")
"$driver" load indices 40000000 "$fx/public-1" || missed+=("load: a path of 40 million indices")

echo "== Secrets in released memory, core and shell (the commands under the shim)"
under_shim "$work/shell-shim.log" " (core and shell)" "a command answer or saved file" \
  " by the commands" "  " "$BUILD_DIR/shell/hygiene/kestrune_shell_hygiene_driver" "${cases[@]}"
echo "== The same on the locked pool"
under_shim "$work/locked-shim.log" " (locked pool)" "a command answer or saved file, locked pool" \
  " by the commands, locked pool" "  " \
  "$BUILD_DIR/shell/hygiene/kestrune_shell_hygiene_driver" --locked "${cases[@]}"
unwiped=$(figure "$work/locked-shim.log" "secret bytes left in released locked memory")
[[ $unwiped == 0 ]] || missed+=("secret bytes left in released locked memory")
outside=$(figure "$work/locked-shim.log" "passphrase places outside locked pages")
[[ $outside == 0 ]] || missed+=("passphrase places outside locked pages")

if ((${#missed[@]})); then
  printf 'FAIL: goal missed: %s\n' "${missed[@]}" >&2
  exit 1
fi
echo "== Hygiene: every goal met"
