#!/usr/bin/env bash
# 200 starts of /bin/true through lumenforge.exec_adv in the headless console against a shell
# loop starting /bin/true 200 times, side by side: medians of 5 runs each, the console's
# start-up (an empty session) subtracted. Target: <= 1.5x.
# Usage: bench/processes_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

START='{"call":"lumenforge.exec_adv","args":"\"\",\"0\",\"0\",\"0\",\"0\",\"/bin/true\",\"true\",\"\",\"2\",\"4\""}'
: >"$WORK/empty.in"
for ((i = 0; i < 200; i++)); do echo "$START"; done >"$WORK/starts.in"

shell_loop() { for ((i = 0; i < 200; i++)); do /bin/true; done; }

empty=$(($(median_ns console "$WORK/empty.in") / 1000))
ours=$(($(median_ns console "$WORK/starts.in") / 1000))
shell=$(($(median_ns shell_loop) / 1000))
ours=$((ours - empty))
awk -v o="$ours" -v s="$shell" 'BEGIN {
  printf "200 starts of /bin/true: exec_adv %.1f ms, shell loop %.1f ms, ratio %.2fx (target <= 1.5x)\n",
         o / 1000, s / 1000, o / s }'
