#!/usr/bin/env bash
# Builds the application and opens its window.
# Installs the run-time packages first (Debian; asks for sudo when not root),
# builds into build/app and starts build/app/shell/kestrune-recovery.
# Usage: scripts/run.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$REPO_ROOT"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  cat >&2 <<'MSG'
No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the application
window cannot open here. Run scripts/run.sh from a terminal of a graphical
desktop session (X11 or Wayland). To build and test without a display, use
scripts/test.sh.
MSG
  exit 1
fi

scripts/install-deps.sh run
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=OFF
cmake --build build/app -j "$(nproc)" --target kestrune-recovery

cat <<'HINT'
Starting build/app/shell/kestrune-recovery.
The recovery wizard works only while the computer is offline. To try it on a
connected computer without unplugging it, start the application in a network
namespace that has nothing but loopback:

  sudo --preserve-env=HOME,DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR,DBUS_SESSION_BUS_ADDRESS \
    unshare -n sh -c 'ip link set lo up; exec setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups build/app/shell/kestrune-recovery'
HINT
exec build/app/shell/kestrune-recovery
