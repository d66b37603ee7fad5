#!/usr/bin/env bash
# Runs a command on a dummy-driver X server of its own (no TCP), then stops the server.
# Usage: with_dummy_xorg.sh COMMAND [ARG...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x_server.sh"
work=$(mktemp -d)
mkdir -p "$work/conf.d"
trap 'kill "${X_SERVER_PID:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
if ! x_server_start "$work" Xorg -config "$here/dummy_xorg.conf" -configdir "$work/conf.d" -nolisten tcp -noreset \
  -logfile "$work/xorg.log"; then
  echo "with_dummy_xorg: the X server did not start" >&2
  cat "$work/x-server.log" >&2
  exit 1
fi
"$@"
