#!/usr/bin/env bash
# Measures a standalone projector (lumenforge pack --standalone) side by side with a normal one of
# the same movie, under Xvfb: the size of each; the first start of the standalone projector, which
# installs its engine, to the movie's first command answered (the engine folder removed before
# each run); a later start of each to the first command answered, the normal projector being the
# reference; and the disk the installed engine takes. The standalone projector is packed with the
# engine the build assembled; its compressed part is kept in BUILD/engine-cache, so only the first
# run of this script on a build waits minutes for the compression.
#   ENGINE_CACHE=BUILD/engine-cache   where pack keeps the compressed engine between runs
# Usage: bash bench/standalone_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
with_display
need_built bin/lumenforge bin/lumenforge-player bin/lumenforge-launcher runtime/ruffle
[ -f "$BUILD/engine/engine.info" ] || { echo "$BUILD/engine is missing (build the project first)" >&2; exit 1; }
ENGINE_CACHE=${ENGINE_CACHE:-$BUILD/engine-cache}
cd "$WORK"

"$TOOL" mkmovie "$HERE/player/startup.movie" -o startup.swf
"$TOOL" pack startup.swf -o normal -q
echo "packing the standalone projector (the first time on a build, the engine is compressed: minutes)"
XDG_CACHE_HOME=$ENGINE_CACHE "$TOOL" pack startup.swf -o standalone -q --standalone

tree_of() {  # a process and all its descendants
  echo "$1"
  for child in $(pgrep -P "$1"); do tree_of "$child"; done
}

# start_ms PROJECTOR [VAR=value...]: ms from start to the movie's first command answered; the
# projector and all its processes are ended before it returns.
start_ms() {
  local exe=$1 log="$WORK/$1.log"
  shift
  rm -f "$log"
  local t0 t1 pid
  t0=$(date +%s%N)
  env "$@" LUMENFORGE_TRACE="$log" "./$exe" x >/dev/null 2>>"$WORK/$exe.stderr" &
  pid=$!
  for _ in $(seq 1 6000); do
    grep -q "bench: answered" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  t1=$(date +%s%N)
  grep -q "bench: answered" "$log" 2>/dev/null || { echo "  $exe did not answer; its stderr:" >&2; cat "$WORK/$exe.stderr" >&2; }
  local tree
  tree=$(tree_of "$pid")
  kill $tree 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 1 200); do kill -0 $tree 2>/dev/null || break; sleep 0.05; done
  echo $(((t1 - t0) / 1000000))
}

ENGINES="$XDG_DATA_HOME/lumenforge/engine"
first=() later=() normal=()
for ((run = 0; run < RUNS; run++)); do
  rm -rf "$ENGINES"
  first+=("$(start_ms standalone)")
  echo "  standalone, first start (engine installed): ${first[-1]} ms"
done
# A normal projector once, so that its browser profile exists as the standalone one's does.
start_ms normal LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle" >/dev/null
for ((run = 0; run < RUNS; run++)); do
  later+=("$(start_ms standalone)")
  normal+=("$(start_ms normal LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle")")
  echo "  later start: standalone ${later[-1]} ms, normal ${normal[-1]} ms"
done

mb_of() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1000000 }'; }
report standalone.size "$(mb_of "$(stat -c %s standalone)")" MB - "<=90" \
  "standalone projector size (aim <=90 MB, at most 150)"
report standalone.normal_size "$(mb_of "$(stat -c %s normal)")" MB - "<=15" "normal projector size"
report standalone.first_start "$(printf '%s\n' "${first[@]}" | median)" ms - "<=10000" \
  "first start, engine installed, to the first command answered"
report standalone.later_start "$(printf '%s\n' "${later[@]}" | median)" ms "$(printf '%s\n' "${normal[@]}" | median)" \
  "<=1.2" "later start to the first command answered (ref: normal)"
report standalone.engine_disk "$(du -sm "$ENGINES" | cut -f1)" MB - - "disk used by the installed engine"
