#!/usr/bin/env bash
# runvbscript through the headless console: a loop of 10^6 rounds (a counter, a sum, a Mod test
# and a string join every 1000 rounds), and one trivial call; medians of 5 runs, the console's
# start-up (an empty session) subtracted. There is no reference to compare with.
# Usage: bench/vbscript_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

: >"$WORK/empty.in"
loop='Function Main(a, b, c, d, e)\r Dim i, sum, s\r For i = 1 To 1000000\r  sum = sum + i\r  If i Mod 1000 = 0 Then s = s & \"x\"\r Next\r Main = sum & \" \" & Len(s)\rEnd Function'
printf '{"set":{"s":"%s"}}\n{"call":"lumenforge.runvbscript","args":"s,\\"Main\\",\\"1\\",\\"2\\",\\"3\\",\\"4\\",\\"5\\",r"}\n' \
  "$loop" >"$WORK/loop.in"
CALLS=200
printf '{"set":{"s":"Function Main(a, b, c, d, e)\\r Main = a + b + c\\rEnd Function"}}\n' >"$WORK/call.in"
for ((i = 0; i < CALLS; i++)); do
  printf '{"call":"lumenforge.runvbscript","args":"s,\\"Main\\",\\"1\\",\\"2\\",\\"3\\",\\"4\\",\\"5\\",r"}\n' >>"$WORK/call.in"
done

result=$(console "$WORK/loop.in" | head -1)
[[ $result == *'"value":"500000500000 1000"'* ]] || { echo "unexpected result: $result" >&2; exit 1; }

empty=$(median_ns console "$WORK/empty.in")
loop_ns=$(($(median_ns console "$WORK/loop.in") - empty))
call_ns=$((($(median_ns console "$WORK/call.in") - empty) / CALLS))

ms() { awk -v n="$1" 'BEGIN { printf "%.3f ms", n / 1e6 }'; }
printf '%-40s %12s\n' case lumenforge
printf '%-40s %12s\n' "runvbscript, loop of 10^6 rounds" "$(ms "$loop_ns")"
printf '%-40s %12s\n' "runvbscript, one trivial call" "$(ms "$call_ns")"
