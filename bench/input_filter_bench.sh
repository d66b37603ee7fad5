#!/usr/bin/env bash
# Runs build/bench/input_filter_bench (Qt's offscreen platform, no display needed) RUNS = 5
# times: 10,000 mouse moves delivered to a window's player widget with the input filter
# installed, against the same moves with the filter switched off (the reference, taken before and
# after). Each run of the program times one round of each after a warm-up round; this script
# reports the median of the runs, per move.
# Target: <= 1.05x (of the player's main-thread time; the widget does almost nothing per move,
# so the ratio here is an upper bound).
# No sizes to set: the number of moves is fixed in the program.
# Usage: bash bench/input_filter_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
need_built bench/input_filter_bench

for ((run = 0; run < RUNS; run++)); do
  "$BUILD/bench/input_filter_bench" >"$WORK/run.out" 2>/dev/null
  awk '/^filter off/ { print $(NF - 3) }' "$WORK/run.out" >>"$WORK/off"
  awk '/^filter on/ { print $(NF - 3) }' "$WORK/run.out" >>"$WORK/on"
done
report input_filter.mouse_move "$(median <"$WORK/on")" ns "$(median <"$WORK/off")" "<=1.05" \
  "mouse move with the input filter / without"
