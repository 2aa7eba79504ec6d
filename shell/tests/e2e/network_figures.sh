#!/usr/bin/env bash
# Reads a trace of network system calls (strace -f -s 0 -e trace=network)
# and prints the connections made to anything but local sockets: connect,
# sendto and sendmsg with an address of another family than AF_UNIX (the
# window's own X server and message bus, and the sockets between the
# application's processes) or AF_NETLINK (the kernel). Prints the local
# peers too. Connections to AUTOMATION (host:port, the loopback address
# through which the test's WebDriver drives the window) are counted apart.
# Fails when any other connection was made.
# Usage: network_figures.sh TRACE [AUTOMATION]
set -euo pipefail
trace=$1 automation=${2:-}
[[ -s $trace ]] || { echo "network trace missing or empty: $trace" >&2; exit 1; }
calls='(connect|sendto|sendmsg|sendmmsg)\('
outside=$(grep -E "$calls" "$trace" | grep -E 'sa_family=' | grep -vE 'sa_family=AF_(UNIX|NETLINK)[,}]' || true)
if [[ -n $automation ]]; then
  driven="sin_port=htons(${automation##*:}), sin_addr=inet_addr(\"${automation%:*}\")"
  echo "automation connections (to the test's WebDriver at $automation): $(grep -cF "$driven" <<<"$outside" || true)"
  outside=$(grep -vF "$driven" <<<"$outside" || true)
fi
count=$(grep -c . <<<"$outside" || true)
echo "network connections: $count"
[[ -z $outside ]] || sed -E 's/^/  /' <<<"$outside"
peers=$(grep -oE 'connect\([0-9]+, \{sa_family=AF_UNIX, sun_path=[^}]*\}' "$trace" | sed -E 's/.*sun_path=//' | sort | uniq -c || true)
echo "local socket peers (connect):"
sed -E 's/^ */  /' <<<"${peers:-none}"
echo "sockets made, by family:"
grep -oE '(socket|socketpair)\(AF_[A-Z0-9]+' "$trace" | sed -E 's/.*\(//' | sort | uniq -c | sed -E 's/^ */  /'
[[ $count -eq 0 ]]
