#!/usr/bin/env bash
# Measures the real player under Xvfb: time from process start to the first
# command answered (cold and warm), resident memory of all its processes, and
# the round trip of a command with three value arguments.
# Usage: bench/player_bench.sh [BUILD_DIR]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"; fi
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle" LUMENFORGE_TRACE_TIME=1
cd "$WORK"
for m in startup roundtrip; do
  "$BUILD/bin/lumenforge" mkmovie "$HERE/player/$m.movie" -o "$m.swf"
  "$BUILD/bin/lumenforge" pack "$m.swf" -o "$m" -q --size FLA
done

run_until() {  # run_until EXE PATTERN: runs the player until the trace shows PATTERN
  local exe=$1 pattern=$2
  export LUMENFORGE_TRACE="$WORK/$exe.log"
  rm -f "$LUMENFORGE_TRACE"
  local t0; t0=$(date +%s%N)
  "./$exe" x >/dev/null 2>&1 & local pid=$!
  for _ in $(seq 1 3000); do grep -q "$pattern" "$LUMENFORGE_TRACE" 2>/dev/null && break; sleep 0.01; done
  local t1; t1=$(date +%s%N)
  ELAPSED_MS=$(((t1 - t0) / 1000000))
  RSS_KB=0
  for p in $pid $(pgrep -P $pid) $(pgrep -f QtWebEngineProcess | xargs -r -n1 sh -c 'ps -o ppid= -p $0 | grep -qw '"$pid"' && echo $0' 2>/dev/null); do
    RSS_KB=$((RSS_KB + $(awk '/VmRSS/ {print $2}' /proc/$p/status 2>/dev/null || echo 0)))
  done
  kill $pid; wait $pid 2>/dev/null || true
}

main() {
  run_until startup "bench: answered"; echo "start to first command answered (cold): ${ELAPSED_MS} ms"
  for i in 1 2 3; do run_until startup "bench: answered"; echo "start to first command answered (warm $i): ${ELAPSED_MS} ms"; done
  echo "resident memory of the player's processes: $((RSS_KB / 1024)) MB"
  run_until roundtrip "bench: last"
  awk '/\[player\] command lumenforge.other/ { if (!first) first = $1; last = $1; n++ }
       END { if (n > 1) printf "command with three value arguments: %.3f ms each (%d commands)\n", (last - first) / (n - 1), n }' "$WORK/roundtrip.log"
}

main
