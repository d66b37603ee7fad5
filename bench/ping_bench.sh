#!/usr/bin/env bash
# PINGS pings of 127.0.0.1 through lumenforge.checkconnection_ping in the headless console
# against PINGS runs of `ping -n -c1 -W1 127.0.0.1`, side by side, the console's start-up (an
# empty session) subtracted. Target: <= 1x.
#   PINGS=50   pings on each side
# Usage: bash bench/ping_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
PINGS=${PINGS:-50}
need ping
need_built bin/lumenforge

PING='{"call":"lumenforge.checkconnection_ping","args":"\"127.0.0.1\",\"1000\",p"}'
: >"$WORK/empty.in"
for ((i = 0; i < PINGS; i++)); do echo "$PING"; done >"$WORK/pings.in"
ping_loop() { for ((i = 0; i < PINGS; i++)); do ping -n -c1 -W1 127.0.0.1; done; }

empty=$(median_ns console "$WORK/empty.in")
ours=$(($(median_ns console "$WORK/pings.in") - empty))
theirs=$(median_ns ping_loop)
report ping.checkconnection_ping "$(ns_to_ms "$ours")" ms "$(ns_to_ms "$theirs")" "<=1" \
  "$PINGS pings of 127.0.0.1: checkconnection_ping / ping -c1"
