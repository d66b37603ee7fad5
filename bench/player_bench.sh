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

tree_of() {  # a process and all its descendants
  echo "$1"
  for child in $(pgrep -P "$1"); do tree_of "$child"; done
}

run_until() {  # run_until EXE PATTERN: runs the player until the trace shows PATTERN
  local exe=$1 pattern=$2
  export LUMENFORGE_TRACE="$WORK/$exe.log"
  rm -f "$LUMENFORGE_TRACE"
  local t0; t0=$(date +%s%N)
  "./$exe" x >/dev/null 2>&1 & local pid=$!
  for _ in $(seq 1 3000); do grep -q "$pattern" "$LUMENFORGE_TRACE" 2>/dev/null && break; sleep 0.01; done
  local t1; t1=$(date +%s%N)
  ELAPSED_MS=$(((t1 - t0) / 1000000))
  sleep 1
  # Proportional set size counts pages shared between the processes once.
  RSS_KB=0 PSS_KB=0
  for p in $(tree_of $pid); do
    RSS_KB=$((RSS_KB + $(awk '/^Rss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
    PSS_KB=$((PSS_KB + $(awk '/^Pss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
  done
  kill $pid; wait $pid 2>/dev/null || true
}

main() {
  rm -rf "$HOME/.cache/startup" "$HOME/.local/share/startup"
  for run in cold warm warm warm; do
    run_until startup "answered lumenforge.cmdparameters"
    echo "start to first command answered ($run): $(grep -m1 'answered lumenforge' "$WORK/startup.log" | cut -d' ' -f1) ms"
  done
  echo "memory of the player's processes together: $((PSS_KB / 1024)) MB proportional (PSS), $((RSS_KB / 1024)) MB summed RSS"
  run_until roundtrip "bench: last"
  grep 'answered lumenforge.other in' "$WORK/roundtrip.log" | awk '{print $(NF - 1)}' | sort -n |
    awk '{ v[NR] = $1; sum += $1 } END { if (NR) printf "command with three value arguments: median %.3f ms, mean %.3f ms, min %.3f, max %.3f (%d commands)\n", v[int((NR + 1) / 2)], sum / NR, v[1], v[NR], NR }'
}

main
