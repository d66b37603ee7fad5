#!/usr/bin/env bash
# 50 pings of 127.0.0.1 through lumenforge.checkconnection_ping in the headless console against
# 50 runs of `ping -n -c1 -W1 127.0.0.1`, side by side: medians of 5 runs each, the console's
# start-up (an empty session) subtracted. Target: <= 1x.
# Usage: bench/ping_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

N=50
PING='{"call":"lumenforge.checkconnection_ping","args":"\"127.0.0.1\",\"1000\",p"}'
: >"$WORK/empty.in"
for ((i = 0; i < N; i++)); do echo "$PING"; done >"$WORK/pings.in"
ping_loop() { for ((i = 0; i < N; i++)); do ping -n -c1 -W1 127.0.0.1; done; }

empty=$(($(median_ns console "$WORK/empty.in") / 1000))
ours=$(($(median_ns console "$WORK/pings.in") / 1000 - empty))
theirs=$(($(median_ns ping_loop) / 1000))
awk -v o="$ours" -v t="$theirs" -v n="$N" 'BEGIN {
  printf "%d pings of 127.0.0.1: checkconnection_ping %.2f ms, ping -c1 %.2f ms, ratio %.2fx (target <= 1x)\n",
         n, o / 1000, t / 1000, o / t }'
