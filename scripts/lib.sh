# Shared pieces of the scripts in this folder. Source it (". scripts/lib.sh");
# sourcing only defines the functions and variables below.
# shellcheck shell=bash disable=SC2034  # its variables are for the sourcing scripts

# The repository's root, absolute.
REPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Prints the calling script's "# Usage:" comment block to standard error and
# exits with status 2.
usage_error() {
  sed -n '/^# Usage:/,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0" >&2
  exit 2
}

# Sets BUILD_DIR to the build folder ARG (relative to the caller's current
# folder), made absolute; when ARG is empty, to DEFAULT (relative to the
# repository's root) if one is given, else it is a usage error. The folder
# need not exist yet.
take_build_dir() {
  local arg=${1:-} default=${2:-}
  if [[ -n $arg ]]; then
    BUILD_DIR=$(realpath -m -s -- "$arg")
  elif [[ -n $default ]]; then
    BUILD_DIR=$REPO_ROOT/$default
  else
    usage_error
  fi
}

# Exits with a message when a command among TOOLS is not installed; a suite
# that cannot run fails rather than passing without its checks.
need_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "FAIL: not installed: ${missing[*]} (scripts/install-deps.sh test installs what the suites need)" >&2
    exit 1
  fi
}

# Exits with a message when one of FILES (built programs, libraries) is
# missing or not executable.
need_built() {
  local f
  for f in "$@"; do
    [[ -x $f ]] || { echo "missing $f: build $BUILD_DIR first" >&2; exit 1; }
  done
}

# Exits with a message when BUILD_DIR is not a folder configured by CMake.
need_configured() {
  if [[ ! -f $BUILD_DIR/CMakeCache.txt ]]; then
    echo "FAIL: $BUILD_DIR is no configured build folder (run scripts/test.sh first)" >&2
    exit 1
  fi
}

# Prints the value of the CMake cache entry NAME in BUILD_DIR, or nothing
# when the folder is not configured or has no such entry.
cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true
}

# The processors this process may use (its affinity, as nproc counts them):
# the parallel jobs of the scripts' builds and runs. Run a script under
# taskset to give it fewer.
JOBS=$(nproc)

# unshare's options for new namespaces: root needs none; anyone else gets an
# unprivileged user namespace in which they are root.
if [[ $(id -u) -eq 0 ]]; then UNSHARE_USER=(); else UNSHARE_USER=(--map-root-user); fi

# Runs COMMAND with its arguments, bounded to LIMIT seconds; on overrun the
# command is killed with its process group. Prints the command first.
step() {
  local limit=$1
  shift
  echo "-- $*"
  timeout --kill-after=15 "$limit" "$@"
}

# Installs the npm packages of the folder DIR (which has package.json and
# package-lock.json) with `npm ci`, only when node_modules is missing or older
# than either file: npm ci writes node_modules/.package-lock.json, touched
# here too. NPM_ARGS are added to npm's own. Two builds that share a
# checkout (the test command's lanes) may ask at once: the lock on the
# package's lock file lets one install while the other waits, then finds
# the packages fresh.
npm_ci_if_stale() {
  local dir=$1 stamp=$1/node_modules/.package-lock.json
  shift
  need_tools flock
  (
    flock 9
    if [[ ! -f $stamp || $dir/package-lock.json -nt $stamp || $dir/package.json -nt $stamp ]]; then
      need_tools npm
      (cd "$dir" && step 900 npm ci --no-audit --no-fund "$@")
      touch "$stamp"
    fi
  ) 9<"$dir/package-lock.json"
}

# CMake options of a build with AddressSanitizer and UBSan: the core and its
# tests only.
SANITIZE_CMAKE_FLAGS=(-DKESTRUNE_WERROR=ON -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BUILD_APP=OFF
  -DKESTRUNE_BUILD_BENCH=OFF)

# Configures DIR as the core's Debug build under the sanitizers.
configure_sanitized() {
  cmake -S "$REPO_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${SANITIZE_CMAKE_FLAGS[@]}"
}

# Configures DIR as the Debug build under ThreadSanitizer of the core, the
# common library and the recovery runner with its tests (no app: the runner
# needs no GTK; the benchmark's wallet generator feeds its tests).
configure_thread_sanitized() {
  cmake -S "$REPO_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_WERROR=ON \
    -DKESTRUNE_SANITIZE_THREAD=ON -DKESTRUNE_BUILD_APP=OFF -DKESTRUNE_BUILD_BENCH=ON
}

# Configures DIR with clang, the sanitizers and libFuzzer, and builds the fuzz
# targets into DIR/fuzz-bin (listed in DIR/fuzz_targets.txt).
build_fuzz_targets() {
  need_tools clang clang++
  CC=clang CXX=clang++ cmake -S "$REPO_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${SANITIZE_CMAKE_FLAGS[@]}" -DKESTRUNE_BUILD_FUZZ=ON >/dev/null
  cmake --build "$1" -j "$JOBS" --target kestrune_fuzz_targets
}

# Exports the sanitizer runtime options of every sanitized run: leaks are
# errors, and the first undefined behaviour stops the program with its stack.
# EXTRA (optional) is added to ASAN_OPTIONS.
export_sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=1${1:+:$1} UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
}

# libFuzzer's limits on every run of a target: per input, memory, leaks.
FUZZ_LIMITS=(-timeout=10 -rss_limit_mb=4096 -detect_leaks=1)

# Sets FUZZ_OPTS to the options of a bounded fuzzing run: SECONDS in all,
# reproducers written under the folder ARTIFACTS (ending in /), the
# dictionary DICT when that file exists.
fuzz_options() {
  FUZZ_OPTS=(-max_total_time="$1" "${FUZZ_LIMITS[@]}" -print_final_stats=1 -artifact_prefix="$2")
  if [[ -f $3 ]]; then FUZZ_OPTS+=(-dict="$3"); fi
}

# Prepares a suite that drives the automation build's window (the window
# tests, the end-to-end tests, the shell's measurements): sets HARNESS to the
# shared window-test harness (shell/tests/harness), checks that the built
# programs and the tools every such suite runs are there, and installs the
# harness's npm packages (the WebDriver client) while the network is still
# there. Needs BUILD_DIR.
prepare_window_suite() {
  HARNESS=$REPO_ROOT/shell/tests/harness
  need_tools node npm unshare Xvfb dbus-run-session WebKitWebDriver xdotool xclip import
  need_built "$BUILD_DIR/shell/kestrune-recovery-automation" "$BUILD_DIR/shell/kestrune_drag_source"
  npm_ci_if_stale "$HARNESS" --loglevel=error >/dev/null
}

# flip_byte FILE OFFSET: changes the byte at OFFSET of FILE (its lowest bit).
flip_byte() {
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  # shellcheck disable=SC2059  # the format is the octal escape of the new byte
  printf "\\$(printf %03o $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
