# shellcheck shell=bash disable=SC2034,SC2154 # the variables shared with in_namespace.sh
# measure.sh's inside, sourced by shell/tests/harness/in_namespace.sh, which
# sets up the namespaces (offline but for loopback), `build`, `app` (the
# automation build), `work` and the functions used here.
user_env "$work/user"
start_xvfb
dbus-run-session -- node "$(dirname "${BASH_SOURCE[0]}")/measure.mjs" "$build/shell/kestrune-recovery" \
  "$app" "$build/core/libkestrune_core.so" || status=$?
