#!/usr/bin/env bash
# Runs a test program's console tables against the real projector. Usage: player_mode.sh PROGRAM [ARGS...]
# The program runs under Xvfb with openbox and tint2, with LF_CONSOLE_MODE=player: every console
# it starts is `lumenforge bridge --player`. The consoles share a projector kept at
# LUMENFORGE_PLAYER_CONSOLE (the first console starts it; a console whose options or
# surroundings differ starts another in its place), which is ended here with the display.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lf-player.XXXXXX")
PIDS=()
cleanup() {
  [ -f "$WORK/projector.pid" ] && kill "$(cat "$WORK/projector.pid")" 2>/dev/null
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL [player mode]: $*"
  exit 1
}
. "$HERE/desktop.sh"
TRAY_WAITER="$(dirname "$1")/lf_drag_source"

start_display
start_desktop
# One session bus for the run, so that no projector starts one of its own.
eval "$(dbus-launch --sh-syntax)" && PIDS+=("$DBUS_SESSION_BUS_PID")
mkdir -m 700 "$WORK/run"
export LF_CONSOLE_MODE=player LUMENFORGE_PLAYER_CONSOLE="$WORK/projector" XDG_RUNTIME_DIR="$WORK/run"
start=$SECONDS
"$@"
code=$?
echo "player mode: $(basename "$1") took $((SECONDS - start)) s"
exit $code
