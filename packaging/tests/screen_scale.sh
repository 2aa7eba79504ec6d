#!/usr/bin/env bash
# The live session's screen decisions (packaging/live/.../screen-scale), without X: the
# scale picked for each screen size, the dialogs' width, the size read from xdpyinfo's
# report, and the window size they assume against the shell's own.
# Usage: packaging/tests/screen_scale.sh   (exits 1 on the first wrong answer)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../live/includes.chroot_after_packages/usr/lib/kestrune-live/screen-scale
. "$root/packaging/live/includes.chroot_after_packages/usr/lib/kestrune-live/screen-scale"
failed=0
fail() {
  echo "screen scale: $*" >&2
  failed=1
}

# WIDTH HEIGHT SCALE DIALOG_WIDTH (logical pixels); "-" for a size xdpyinfo did not give.
while read -r width height scale dialog why; do
  [[ $width == - ]] && width=""
  [[ $height == - ]] && height=""
  got=$(screen_scale "$width" "$height")
  [[ $got == "$scale" ]] || fail "${width}x$height ($why): scale $got, expected $scale"
  got=$(dialog_width "$width" "$scale")
  [[ $got == "$dialog" ]] || fail "${width}x$height ($why): dialog $got wide, expected $dialog"
done <<'CASES'
1024 768 1 640 small screen; the dialog keeps its least width
1920 1080 1 768 full HD
2560 1440 1 1024 wide enough, but 2 x 800 rows do not fit in 1440
2560 1080 1 1024 wide enough, far too low
1400 1600 1 640 the window fits at 2x, but the screen is under 2560 wide
2560 1600 2 640 the smallest screen drawn at 2x
3840 2160 2 768 4K
5120 2880 2 1024 never more than 2
600 400 1 600 the dialog is never wider than the screen
- - 1 640 no size from xdpyinfo
x 2160 1 640 not a number
CASES

# xdpyinfo's report: the first screen's dimensions line, nothing without one.
report='name of display:    :0
number of screens:    2

screen #0:
  dimensions:    3840x2160 pixels (1016x572 millimeters)
  resolution:    96x96 dots per inch

screen #1:
  dimensions:    1024x768 pixels (270x203 millimeters)'
got=$(screen_size <<<"$report")
[[ $got == "3840 2160" ]] || fail "xdpyinfo's report read as '$got', expected '3840 2160'"
got=$(screen_size <<<"xdpyinfo:  unable to open display \":0\".")
[[ -z $got ]] || fail "a report without a screen read as '$got'"

# The window size the decision assumes is the shell's window size.
config=$root/shell/lib/app_config.cpp
shell_width=$(sed -n 's/^ *\.width = \([0-9]*\),$/\1/p' "$config")
shell_height=$(sed -n 's/^ *\.height = \([0-9]*\),$/\1/p' "$config")
[[ $shell_width == "$kiosk_window_width" && $shell_height == "$kiosk_window_height" ]] ||
  fail "the session assumes a ${kiosk_window_width}x$kiosk_window_height window, the shell opens ${shell_width}x$shell_height"

((failed == 0)) && echo "screen scale: every case as expected"
exit "$failed"
