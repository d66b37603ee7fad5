#!/usr/bin/env bash
# A window command through the headless console against lumenforge.other, side by side: CALLS
# calls of each in one session (the window command alternates adding and removing a context menu
# item, so that every call changes the window model and reports it), counted per call.
# Target: <= 1.5x.
#   CALLS=20000   calls of each command in one session
# Usage: bash bench/window_console_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
CALLS=${CALLS:-20000}
need_built bin/lumenforge

{
  echo '{"set":{"a":"1","b":"2","c":"3"}}'
  for ((i = 0; i < CALLS; i++)); do echo '{"call":"lumenforge.other","args":"a,b,c"}'; done
} >"$WORK/other.in"
{
  for ((i = 0; i < CALLS / 2; i++)); do
    echo '{"call":"lumenforge.insertcontextmenuitem","args":"\"Item\""}'
    echo '{"call":"lumenforge.removecontextmenuitem","args":"\"Item\""}'
  done
} >"$WORK/window.in"

other=$(median_ns console "$WORK/other.in")
window=$(median_ns console "$WORK/window.in")
report window_console.context_menu_item "$(ns_to_us $((window / (CALLS / 2 * 2))))" us "$(ns_to_us $((other / CALLS)))" "<=1.5" \
  "context menu item call / lumenforge.other, per call"
