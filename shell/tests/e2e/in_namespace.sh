# shellcheck shell=bash disable=SC2034,SC2154 # the variables shared with in_namespace.sh
# The end-to-end test's parts, sourced by shell/tests/harness/in_namespace.sh
# (see scripts/test-e2e.sh), which sets up the namespaces, `app`,
# `drag_source`, `work` and the functions used here.
# Arguments: offline FIXTURES SHOT_DIR
#            liveness FIXTURES SHOT_DIR
#            fallback FIXTURES
#            routes FIXTURES SHOT_DIR
#            signing SHOT_DIR
#            online SHOT_DIR
# offline (in its own network namespace, loopback only): the whole recovery
# under strace with fresh empty user folders, then the figures (network
# connections, stray files), then step 4's other paths, then typing mistakes
# on the mnemonic steps, then strange inputs (saving, drops, the open
# dialog, the web view).
# liveness (offline): a big wallet in the real window.
# fallback (offline): "取消" while one call on the whole text gives the answer.
# routes: step 4's runs refused by the shell where the way out is a pair of
# /1 routes, which the web view's network monitor does not count; then the
# start page's refusal with a default route in table 100 and a rule.
# signing (offline): the signing pages with the shell's commands, the drill
# and the watch-only export, on the practice kit of the source tree.
# online: the start page while the system has a default route, over a dummy
# interface of this network namespace (nothing is sent).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A desktop session has its accessibility bus running before any application
# starts; the bus's own launcher leaves its settings-store marker in the
# runtime folder. Start it the same way here, then note what the session made,
# so only what the application adds is counted.
run_tests_in_desktop_session() {
  local before=$1
  shift
  # shellcheck disable=SC2016  # the inner bash expands these
  "${session_bus[@]}" bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 || true
    sleep 0.5
    find "${@:2}" ! -type d | sort >"$1"
    exec node --test "$TEST_FILE"' _ "$before" "${user_dirs[@]}"
}

case $1 in
offline)
  fixtures=$2
  export KESTRUNE_SHOT_DIR=$3
  start_xvfb

  # The recovery, traced: every network system call of the application and
  # the web processes it starts.
  trace=$work/network.trace
  cat >"$work/traced-app" <<WRAP
#!/bin/sh
# The WebDriver session reaches the window through this loopback address.
printf '%s\n' "\$WEBKIT_INSPECTOR_SERVER" >"$work/automation-address"
exec strace -f -qq -s 0 -e signal=none -e trace=network -o "$trace" "$app" "\$@"
WRAP
  chmod +x "$work/traced-app"
  saved=$work/user/home/recovered-keys.csv
  (
    user_env "$work/user"
    KESTRUNE_APP=$work/traced-app KESTRUNE_FIXTURE=$fixtures/public-1 KESTRUNE_SAVE_TO=$saved \
      TEST_FILE=$here/recovery_test.mjs run_tests_in_desktop_session "$work/session-files"
  ) || status=1
  wait_until_ended "$app" || status=1
  "$here/network_figures.sh" "$trace" "$(cat "$work/automation-address" 2>/dev/null)" || status=1
  user_env "$work/user"  # only to name the folders
  stray=$(find "${user_dirs[@]}" ! -type d ! -path "$saved" | sort | comm -23 - "$work/session-files")
  echo "files the desktop session made before the application started: $(grep -c . "$work/session-files" || true)"
  echo "stray files: $(grep -c . <<<"$stray" || true)"
  if [[ -n $stray ]]; then
    while IFS= read -r f; do echo "  $f"; done <<<"$stray"
    status=1
  fi

  # Step 4's other paths, in a second window.
  (
    user_env "$work/steps-user"
    mkdir -p "$work/files"
    KESTRUNE_APP=$app KESTRUNE_FIXTURES=$fixtures KESTRUNE_DRAG_SOURCE=$drag_source KESTRUNE_WORK=$work/files \
      run_tests "$here/steps_test.mjs"
  ) || status=1

  # Typing mistakes on the mnemonic steps, in a third window.
  (
    user_env "$work/mistakes-user"
    KESTRUNE_APP=$app KESTRUNE_FIXTURES=$fixtures run_tests "$here/mistakes_test.mjs"
  ) || status=1

  # Strange inputs, in a fourth window. Root in this namespace could read any
  # file; the application runs without that right, as a user's does, and
  # with its accessibility bridge on, so that its menus can be read.
  cat >"$work/app-as-user" <<WRAP
#!/bin/sh
unset NO_AT_BRIDGE
exec setpriv --bounding-set=-dac_override,-dac_read_search "$app" "\$@"
WRAP
  chmod +x "$work/app-as-user"
  mkdir -p "$work/full" "$work/safety-files"
  mount -t tmpfs -o size=256k,mode=0777 tmpfs "$work/full"
  (
    user_env "$work/safety-user"
    KESTRUNE_APP=$work/app-as-user KESTRUNE_FIXTURES=$fixtures KESTRUNE_DRAG_SOURCE=$drag_source \
      KESTRUNE_WORK=$work/safety-files KESTRUNE_FULL_DIR=$work/full run_tests "$here/safety_test.mjs"
  ) || status=1

  # Verifying a backup, and the success page's details, in a fifth window.
  (
    user_env "$work/verify-user"
    mkdir -p "$work/verify-files"
    KESTRUNE_APP=$app KESTRUNE_FIXTURES=$fixtures KESTRUNE_WORK=$work/verify-files \
      run_tests "$here/verify_test.mjs"
  ) || status=1

  # The encrypted save, opened by the age command, in a sixth window, on what
  # looks to it like the live system: the live medium's folder exists, and the
  # file is saved in memory, on a tmpfs of its own, as the live system's home
  # folder is. This is the last window of this namespace, so an empty /run of
  # its own harms none.
  (
    user_env "$work/encrypted-user"
    mkdir -p "$work/encrypted-files"
    mount -t tmpfs -o mode=700 tmpfs "$work/encrypted-files"
    mount -t tmpfs -o mode=755 tmpfs /run
    mkdir -p /run/live/medium
    KESTRUNE_APP=$app KESTRUNE_FIXTURES=$fixtures \
      KESTRUNE_WORK=$work/encrypted-files run_tests "$here/encrypted_test.mjs"
  ) || status=1
  ;;
liveness)
  # A big wallet in the real window: overlay, spinner, progress line, "取消"
  # and closing during a run.
  export KESTRUNE_SHOT_DIR=$3
  start_xvfb
  (
    user_env "$work/live-user"
    mkdir -p "$work/live"
    KESTRUNE_APP=$app KESTRUNE_FIXTURE=$2/public-1 KESTRUNE_WORK=$work/live \
      run_tests "$here/liveness_test.mjs"
  ) || status=1
  ;;
fallback)
  # A failed last chunk in a big wallet: "取消" during the one call.
  start_xvfb
  (
    user_env "$work/fallback-user"
    mkdir -p "$work/fallback"
    KESTRUNE_APP=$app KESTRUNE_FIXTURE=$2/public-1 KESTRUNE_WORK=$work/fallback \
      run_tests "$here/fallback_stop_test.mjs"
  ) || status=1
  ;;
routes)
  # Ways out that are no default route, one window each, over a pair of
  # virtual ends inside this namespace (nothing is sent).
  export KESTRUNE_SHOT_DIR=$3
  start_xvfb
  ip link add d0 type veth peer name d1
  ip link set d0 up
  ip link set d1 up
  ip addr add 10.99.0.1/24 dev d0
  for routes in "routes 0.0.0.0/1 and 128.0.0.0/1" "a default route in table 100"; do
    if [[ $routes == routes* ]]; then
      ip route add 0.0.0.0/1 dev d0
      ip route add 128.0.0.0/1 dev d0
      refused_by=shell
    else
      ip route del 0.0.0.0/1 dev d0
      ip route del 128.0.0.0/1 dev d0
      ip route add default dev d0 table 100
      ip rule add lookup 100
      refused_by=page
    fi
    (
      user_env "$work/routes-user-$refused_by"
      KESTRUNE_APP=$app KESTRUNE_FIXTURES=$2 KESTRUNE_ROUTES=$routes KESTRUNE_REFUSED_BY=$refused_by \
        run_tests "$here/routes_test.mjs"
    ) || status=1
  done
  ;;
signing)
  export KESTRUNE_SHOT_DIR=$2
  start_xvfb
  (
    user_env "$work/signing-user"
    mkdir -p "$work/signing-files"
    KESTRUNE_APP=$app KESTRUNE_REPO=$(cd "$here/../../.." && pwd) KESTRUNE_WORK=$work/signing-files \
      run_tests "$here/signing_test.mjs"
  ) || status=1
  ;;
online)
  export KESTRUNE_SHOT_DIR=$2
  # Only a route is needed for the system to report a connection. A kernel
  # without the dummy driver gets a pair of virtual ends, both in here.
  ip link add d0 type dummy 2>/dev/null || ip link add d0 type veth peer name d1
  ip link set d0 up
  ip addr add 10.99.0.1/24 dev d0
  ip route add default dev d0
  start_xvfb
  (
    user_env "$work/user"
    KESTRUNE_APP=$app run_tests "$here/online_test.mjs"
  ) || status=1
  ;;
*)
  echo "unknown phase $1" >&2
  exit 2
  ;;
esac
