#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own (1024x768x24, no TCP), then stops the server.
# Usage: with_xvfb.sh COMMAND [ARG...]
set -uo pipefail
if [ "${1:-}" = "--help" ] || [ $# -eq 0 ]; then sed -n '2,3p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
source "$(dirname "$0")/x_server.sh"
work=$(mktemp -d)
trap 'kill "${X_SERVER_PID:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
x_server_start "$work" Xvfb -screen 0 1024x768x24 -nolisten tcp -noreset || { echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
"$@"
