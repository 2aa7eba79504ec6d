# shellcheck shell=bash disable=SC2034,SC2154 # the variables shared with in_namespace.sh
# The window test's inside, sourced by shell/tests/harness/in_namespace.sh
# (see scripts/test-window.sh), which sets up the namespaces (offline but for
# loopback), `app`, `drag_source`, `work` and the functions used here.
# Arguments: SHOT_DIR
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
user_env "$work/user"
mkdir -p "$XDG_DATA_HOME/applications" "$work/files"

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
# Every user folder but the runtime one, which the session's bus uses.
snapshot() {
  find "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
    -type f -exec sha256sum {} + | sort -k2
}
snapshot >"$work/before.txt"
start_xvfb

export KESTRUNE_APP=$app KESTRUNE_DRAG_SOURCE=$drag_source KESTRUNE_WORK=$work/files
export KESTRUNE_OPENED_LOG=$opened KESTRUNE_SHOT_DIR=$1
run_tests "$here/window_test.mjs" || status=$?

# The application writes nothing of its own: no settings, caches or changes
# to the list of recent files in the user's folders.
wait_until_ended "$app" || status=1
snapshot >"$work/after.txt"
if ! diff -u "$work/before.txt" "$work/after.txt" >"$work/traces.diff"; then
  echo "not ok - files written or changed in the user's folders:"
  grep '^[-+][0-9a-f]' "$work/traces.diff" || true
  status=1
else
  echo "ok - nothing written to the user's folders"
fi
