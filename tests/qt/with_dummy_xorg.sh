#!/usr/bin/env bash
# Runs a command on a dummy-driver X server of its own (no TCP), then stops the server.
# Usage: with_dummy_xorg.sh COMMAND [ARG...]
# The server picks a free display number itself and reports it once it takes connections.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
mkdir -p "$work/conf.d"
Xorg -displayfd 3 -config "$here/dummy_xorg.conf" -configdir "$work/conf.d" -nolisten tcp -noreset \
  -logfile "$work/xorg.log" 3>"$work/display" >"$work/out.log" 2>&1 &
xorg=$!
trap 'kill "$xorg" 2>/dev/null; wait "$xorg" 2>/dev/null; rm -rf "$work"' EXIT
deadline=$((SECONDS + 120))
until [ -s "$work/display" ]; do
  if ! kill -0 "$xorg" 2>/dev/null || ((SECONDS >= deadline)); then
    echo "with_dummy_xorg: the X server did not start" >&2
    cat "$work/out.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n1 "$work/display")" "$@"
