#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own (1024x768x24, no TCP), then stops the server.
# Usage: with_xvfb.sh COMMAND [ARG...]
# The server picks a free display number itself and reports it once it takes connections
# (-displayfd), so tests started side by side never share or race for a display.
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ $# -eq 0 ]; then sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
deadline=$((SECONDS + 120))
until [ -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || ((SECONDS >= deadline)); then
    echo "with_xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"
"$@"
