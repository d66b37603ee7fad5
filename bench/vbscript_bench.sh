#!/usr/bin/env bash
# runvbscript through the headless console: a loop of LOOP_ROUNDS rounds (a counter, a sum, a
# Mod test and a string join every 1000 rounds), and one trivial call (VB_CALLS calls in one
# session, counted per call); the console's start-up (an empty session) subtracted. There is no
# reference to compare with and no target.
#   LOOP_ROUNDS=1000000   rounds of the loop
#   VB_CALLS=200          trivial calls in one console session
# Usage: bash bench/vbscript_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
LOOP_ROUNDS=${LOOP_ROUNDS:-1000000}
VB_CALLS=${VB_CALLS:-200}
need_built bin/lumenforge

: >"$WORK/empty.in"
loop="Function Main(a, b, c, d, e)\\r Dim i, sum, s\\r For i = 1 To $LOOP_ROUNDS\\r  sum = sum + i\\r  If i Mod 1000 = 0 Then s = s & \\\"x\\\"\\r Next\\r Main = sum & \\\" \\\" & Len(s)\\rEnd Function"
printf '{"set":{"s":"%s"}}\n{"call":"lumenforge.runvbscript","args":"s,\\"Main\\",\\"1\\",\\"2\\",\\"3\\",\\"4\\",\\"5\\",r"}\n' \
  "$loop" >"$WORK/loop.in"
printf '{"set":{"s":"Function Main(a, b, c, d, e)\\r Main = a + b + c\\rEnd Function"}}\n' >"$WORK/call.in"
for ((i = 0; i < VB_CALLS; i++)); do
  printf '{"call":"lumenforge.runvbscript","args":"s,\\"Main\\",\\"1\\",\\"2\\",\\"3\\",\\"4\\",\\"5\\",r"}\n' >>"$WORK/call.in"
done

result=$(console "$WORK/loop.in" | head -1)
want="$((LOOP_ROUNDS * (LOOP_ROUNDS + 1) / 2)) $((LOOP_ROUNDS / 1000))"
[[ $result == *"\"value\":\"$want\""* ]] || { echo "unexpected result: $result (wanted $want)" >&2; exit 1; }

empty=$(median_ns console "$WORK/empty.in")
loop_ns=$(($(median_ns console "$WORK/loop.in") - empty))
call_ns=$((($(median_ns console "$WORK/call.in") - empty) / VB_CALLS))
report vbscript.loop "$(ns_to_ms "$loop_ns")" ms - - "runvbscript, loop of $LOOP_ROUNDS rounds"
report vbscript.call "$(ns_to_ms "$call_ns")" ms - - "runvbscript, one trivial call"
