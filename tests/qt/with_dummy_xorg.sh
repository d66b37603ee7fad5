#!/usr/bin/env bash
# Runs a command on a dummy-driver X server of its own (a free display number, no TCP), then
# stops the server. Usage: with_dummy_xorg.sh COMMAND [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "$xorg" 2>/dev/null || true; wait "$xorg" 2>/dev/null || true; rm -rf "$work"' EXIT
for n in $(seq 60 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
mkdir -p "$work/conf.d"
Xorg "$display" -config "$here/dummy_xorg.conf" -configdir "$work/conf.d" -nolisten tcp -noreset \
  -logfile "$work/xorg.log" >"$work/out.log" 2>&1 &
xorg=$!
for _ in $(seq 100); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=$display "$@"
