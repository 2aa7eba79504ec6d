#!/usr/bin/env bash
# The window test's inside: runs as the first process of fresh network, mount
# and process namespaces (see scripts/test-window.sh), so that the machine is
# offline but for loopback, /tmp is private, and every process started here
# ends with it.
# Usage: in_namespace.sh APP DRAG_SOURCE SHOT_DIR
set -euo pipefail
app=$1 drag_source=$2 shot_dir=$3
here=$(cd "$(dirname "$0")" && pwd)

ip link set lo up
# A private /tmp for the session; when the checkout or the build lives under
# /tmp itself (CI may clone there), hiding it would hide the test, so the
# session's temporary files go to a folder of their own instead.
if [[ $(cd "$(dirname "$0")" && pwd) == /tmp/* || $(realpath "$2") == /tmp/* ]]; then
  TMPDIR=$(mktemp -d /tmp/kestrune-session.XXXXXX)
  export TMPDIR
else
  mount -t tmpfs -o mode=1777 tmpfs /tmp
fi

work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$work/files"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The system's default handler for web, mail and phone links: a stub that
# notes each address it is asked to open.
opened=$work/opened.txt
cat >"$work/opener.sh" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
STUB
chmod +x "$work/opener.sh"
cat >"$XDG_DATA_HOME/applications/kestrune-test-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test opener
Exec=$work/opener.sh %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
DESKTOP
{
  echo '[Default Applications]'
  for s in http https mailto tel; do echo "x-scheme-handler/$s=kestrune-test-opener.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"
# A user's list of recent files, as a desktop keeps it: the dialogs must
# neither add to it nor clear it.
now=$(date -u +%Y-%m-%dT%H:%M:%SZ)  # GTK drops entries older than 30 days
cat >"$XDG_DATA_HOME/recently-used.xbel" <<XBEL
<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/user/notes.txt" added="$now" modified="$now" visited="$now">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="editor" exec="&apos;editor %u&apos;" modified="$now" count="1"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
XBEL
user_dirs=("$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME")
snapshot() { find "${user_dirs[@]}" -type f -exec sha256sum {} + | sort -k2; }
snapshot >"$work/before.txt"

# A virtual screen; it picks a free display number and tells it on fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export NO_AT_BRIDGE=1

export KESTRUNE_APP=$app KESTRUNE_DRAG_SOURCE=$drag_source KESTRUNE_WORK=$work/files
export KESTRUNE_OPENED_LOG=$opened KESTRUNE_SHOT_DIR=$shot_dir
status=0
dbus-run-session -- node --test "$here/window_test.mjs" || status=$?

# The application writes nothing of its own: no settings, caches or changes
# to the list of recent files in the user's folders.
sleep 1
snapshot >"$work/after.txt"
if ! diff -u "$work/before.txt" "$work/after.txt" >"$work/traces.diff"; then
  echo "not ok - files written or changed in the user's folders:"
  grep '^[-+][0-9a-f]' "$work/traces.diff" || true
  status=1
else
  echo "ok - nothing written to the user's folders"
fi
exit "$status"
