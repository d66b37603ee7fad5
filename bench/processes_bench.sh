#!/usr/bin/env bash
# STARTS starts of /bin/true through lumenforge.exec_adv in the headless console against a
# shell loop starting /bin/true as often, side by side, the console's start-up (an empty
# session) subtracted. Target: <= 1.5x.
#   STARTS=200   processes started on each side
# Usage: bash bench/processes_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
STARTS=${STARTS:-200}
need_built bin/lumenforge

START='{"call":"lumenforge.exec_adv","args":"\"\",\"0\",\"0\",\"0\",\"0\",\"/bin/true\",\"true\",\"\",\"2\",\"4\""}'
: >"$WORK/empty.in"
for ((i = 0; i < STARTS; i++)); do echo "$START"; done >"$WORK/starts.in"
shell_loop() { for ((i = 0; i < STARTS; i++)); do /bin/true; done; }

empty=$(median_ns console "$WORK/empty.in")
ours=$(($(median_ns console "$WORK/starts.in") - empty))
shell=$(median_ns shell_loop)
report processes.exec_adv "$(ns_to_ms "$ours")" ms "$(ns_to_ms "$shell")" "<=1.5" \
  "$STARTS starts of /bin/true: exec_adv / shell loop"
