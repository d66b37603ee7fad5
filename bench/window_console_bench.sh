#!/usr/bin/env bash
# A window command through the headless console against lumenforge.other, side by side in one
# run: N calls of each (the window command alternates adding and removing a context menu item,
# so that every call changes the window model and reports it), best of three runs.
# Usage: bench/window_console_bench.sh [BUILD_DIR] [N]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
N=${2:-20000}

{
  echo '{"set":{"a":"1","b":"2","c":"3"}}'
  for ((i = 0; i < N; i++)); do echo '{"call":"lumenforge.other","args":"a,b,c"}'; done
} >"$WORK/other.in"
{
  for ((i = 0; i < N / 2; i++)); do
    echo '{"call":"lumenforge.insertcontextmenuitem","args":"\"Item\""}'
    echo '{"call":"lumenforge.removecontextmenuitem","args":"\"Item\""}'
  done
} >"$WORK/window.in"

best_of_three() {  # nanoseconds of the fastest of three runs over the input file
  local best=0
  for _ in 1 2 3; do
    local t0 t1; t0=$(date +%s%N)
    "$BUILD/bin/lumenforge" bridge <"$1" >/dev/null
    t1=$(date +%s%N)
    ((best == 0 || t1 - t0 < best)) && best=$((t1 - t0))
  done
  echo "$best"
}

other=$(best_of_three "$WORK/other.in")
window=$(best_of_three "$WORK/window.in")
awk -v n="$N" -v o="$other" -v w="$window" 'BEGIN {
  printf "lumenforge.other (reference): %.2f us per call\n", o / n / 1000
  printf "window command:               %.2f us per call\n", w / n / 1000
  printf "ratio: %.2fx (target <= 1.5x)\n", w / o
}'
