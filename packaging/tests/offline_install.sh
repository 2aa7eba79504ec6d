#!/usr/bin/env bash
# Runs inside fresh network, mount and process namespaces (see scripts/test-package.sh):
# installs the offline folder into the Debian 12 system SYSROOT with its install.sh, runs
# the terminal tool, starts the desktop entry's Exec line under an X server,
# checks that the window appears painted, then removes the package and checks that none
# of its files is left.
# Usage: offline_install.sh SYSROOT FOLDER_IN_SYSROOT OUT_DIR
set -euo pipefail
sysroot=${1:?usage: $0 SYSROOT FOLDER_IN_SYSROOT OUT_DIR}
folder=${2:?}
out=${3:?}
title="Kestrune 离线恢复工具"
display=:71

# No network at all: a fresh namespace has only a loopback interface, and it is down.
interfaces=$(awk -F: 'NR > 2 {gsub(/ /, "", $1); print $1}' /proc/net/dev | tr '\n' ' ')
[[ $interfaces == "lo " ]] || { echo "unexpected interfaces: $interfaces" >&2; exit 1; }
[[ $(cat /sys/class/net/lo/operstate) != up ]] || ip link set lo down

mount --rbind /dev "$sysroot/dev"
mount -t proc proc "$sysroot/proc"
mount -t sysfs sysfs "$sysroot/sys"
in_root() { chroot "$sysroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

echo "== install.sh, no network"
start=$(date +%s.%N)
if ! in_root "$folder/install.sh" >"$out/install.log" 2>&1; then
  tail -n 30 "$out/install.log" >&2
  echo "installed offline: no" >&2
  exit 1
fi
end=$(date +%s.%N)
echo "install time: $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}') s"
echo "installed offline: yes"
# apt's warnings (a Release file it finds fault with, say) are faults of the folder.
warnings=$(grep -c '^W: ' "$out/install.log" || true)
echo "apt warnings: $warnings"
((warnings == 0)) || { grep '^W: ' "$out/install.log" >&2; exit 1; }
in_root dpkg-query -L kestrune-recovery >"$out/package-files"
# The terminal tool finds the private core library too.
cli_version=$(in_root kestrune-recovery-cli --version) || { echo "terminal tool runs: no" >&2; exit 1; }
echo "terminal tool runs: yes ($cli_version)"

echo "== Start from the desktop entry"
entry=$sysroot/usr/share/applications/io.kestrune.recovery.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n1 | sed 's/ %[fFuUdDnNickvm]//g')
echo "Exec line: $exec_line"
in_root useradd --create-home --uid 1000 --user-group desk
install -d -m 700 -o 1000 -g 1000 "$sysroot/run/user/1000"
# The system's own X server where it has one, else the host's: the program reaches either
# through the abstract socket that this network namespace shares. The server listens on
# that socket alone and takes no lock file, so the host's /tmp is neither written nor
# covered (the checkout and OUT_DIR may live under it), and a run killed midway leaves
# nothing behind for the next one.
xvfb=(Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -nolisten unix -nolock)
if [[ -x $sysroot/usr/bin/Xvfb ]]; then
  in_root "${xvfb[@]}" >"$out/xvfb.log" 2>&1 &
else
  "${xvfb[@]}" >"$out/xvfb.log" 2>&1 &
fi
for _ in $(seq 100); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.2
done
# The tool runs as an ordinary user in a session bus, as on a desktop.
chroot --userspec=1000:1000 "$sysroot" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/desk \
  USER=desk LANG=C.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR=/run/user/1000 \
  dbus-run-session -- sh -c "exec $exec_line" >"$out/app.log" 2>&1 &
app=$!

# The host's X tools reach the root's X server through its abstract socket, which this
# network namespace shares. Generous waits: the machine may be busy.
export DISPLAY=$display
window=""
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  kill -0 "$app" 2>/dev/null || { cat "$out/app.log" >&2; echo "the program ended" >&2; exit 1; }
  sleep 1
done
[[ -n $window ]] || { cat "$out/app.log" >&2; echo "window shown: no" >&2; exit 1; }

# Painted: the page has text and colours, not one flat colour. Wait until it has.
colours=0
for _ in $(seq 90); do
  import -window "$window" "$out/window.png" 2>"$out/import.log" || true
  colours=$(convert "$out/window.png" -format '%k' info: 2>/dev/null || echo 0)
  ((colours >= 64)) && break
  sleep 1
done
echo "window colours: $colours"
((colours >= 64)) || { echo "window shown: no (blank; see $out/window.png)" >&2; exit 1; }
echo "window shown: yes"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

echo "== Remove"
in_root apt-get purge -y kestrune-recovery >"$out/remove.log" 2>&1
left=0
while read -r path; do
  [[ -e $sysroot$path || -L $sysroot$path ]] || continue
  # Shared folders (/usr/bin, the hicolor theme's) stay while they hold others' files
  # or another package owns them.
  if [[ -d $sysroot$path && ! -L $sysroot$path ]] &&
    { [[ -n $(ls -A "$sysroot$path") ]] || in_root dpkg-query -S "$path" >/dev/null 2>&1; }; then
    continue
  fi
  echo "left behind: $path" >&2
  left=$((left + 1))
done <"$out/package-files"
echo "files left after removal: $left"
((left == 0))
