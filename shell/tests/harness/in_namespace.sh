#!/usr/bin/env bash
# Runs a part of a window test (or the shell's measurements) as the first
# process of fresh mount and process namespaces, and of a network namespace
# with loopback only unless --host-network is given, within a time limit: so
# the machine is offline and every process started there ends with it. The
# part's scratch space (`work`, TMPDIR) is a tmpfs of its own, mounted on a
# fresh empty folder: it is in memory wherever /tmp lives, and it covers
# nothing, so a checkout or build folder under /tmp stays in sight. Needs
# root or unprivileged user namespaces.
# Usage: in_namespace.sh [--host-network] SECONDS BUILD_DIR SCRIPT [ARGS...]
# BUILD_DIR must hold the automation build and the drag source. SCRIPT is
# sourced inside with ARGS as its arguments, after this set-up: `build`,
# `app` (the automation build), `drag_source`, `work` (an empty scratch
# folder), `session_bus` (the command that runs a command on a session bus of
# its own), `status` (0; the exit status) and the functions below.
# shellcheck disable=SC2034,SC2317 # variables and functions for SCRIPT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd -P)

if [[ ${1:-} != --inside ]]; then
  net=own
  if [[ ${1:-} == --host-network ]]; then
    net=host
    shift
  fi
  [[ $# -ge 3 ]] || { echo "usage: $0 [--host-network] SECONDS BUILD_DIR SCRIPT [ARGS...]" >&2; exit 2; }
  . "$here/../../../scripts/lib.sh"
  seconds=$1
  take_build_dir "$2"
  build=$BUILD_DIR
  shift 2
  need_built "$build/shell/kestrune-recovery-automation" "$build/shell/kestrune_drag_source"
  # The mount point of the scratch tmpfs; it stays empty out here.
  session=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-session.XXXXXX")
  trap 'rmdir "$session" || true' EXIT
  unshare_net=()
  [[ $net == host ]] || unshare_net=(--net)
  timeout --kill-after=10 "$seconds" \
    unshare "${UNSHARE_USER[@]}" "${unshare_net[@]}" --mount --pid --fork --mount-proc --kill-child -- \
    "$here/in_namespace.sh" --inside "$net" "$build" "$session" "$@"
  exit 0
fi

# Inside: --inside own|host BUILD_DIR SESSION_DIR SCRIPT [ARGS...]
net=$2 build=$3 session=$4 script=$5
shift 5
app=$build/shell/kestrune-recovery-automation
drag_source=$build/shell/kestrune_drag_source
[[ $net == host ]] || ip link set lo up
mount -t tmpfs -o mode=1777 tmpfs "$session"
export TMPDIR=$session
work=$(mktemp -d)
# The session buses listen in the scratch tmpfs too, not in the machine's
# /tmp: the system's session configuration but for its listening address.
sed -e "s|<listen>[^<]*</listen>|<listen>unix:dir=$TMPDIR</listen>|" \
  -e "s|<includedir>session.d</includedir>|<includedir>/usr/share/dbus-1/session.d</includedir>|" \
  /usr/share/dbus-1/session.conf >"$TMPDIR/session-bus.conf"
session_bus=(dbus-run-session --config-file="$TMPDIR/session-bus.conf" --)

# Sets fresh, empty user folders under `base` (everything the application
# could write to) and lists them in `user_dirs`.
user_env() {
  local base=$1
  export HOME=$base/home XDG_CONFIG_HOME=$base/config XDG_DATA_HOME=$base/data
  export XDG_CACHE_HOME=$base/cache XDG_STATE_HOME=$base/state XDG_RUNTIME_DIR=$base/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  user_dirs=("$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR")
}

# Starts a virtual screen and sets DISPLAY; Xvfb picks a free display number
# and tells it on fd 3. It listens on its abstract socket only and takes no
# lock file, so it writes nothing in the machine's /tmp; the network
# namespace scopes that socket, and a display number in use by another
# server there is skipped.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix -nolock \
    >"$work/xvfb.log" 2>&1 &
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  exec 3>&-
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  export NO_AT_BRIDGE=1
}

# Waits until no process here runs the program PATH (its command line names
# it: the program, or a tracer running it), so that what the program writes
# on its way out is written; fails after 30 s.
wait_until_ended() {
  for _ in $(seq 300); do
    pgrep -f -- "$1" >/dev/null || return 0
    sleep 0.1
  done
  echo "still running after 30 s: $1" >&2
  return 1
}

# Runs the node test files given on a session message bus of their own.
run_tests() {
  "${session_bus[@]}" node --test "$@"
}

status=0
# shellcheck source=/dev/null
source "$script" "$@"
exit "$status"
