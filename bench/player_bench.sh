#!/usr/bin/env bash
# Measures the real player under Xvfb: time from process start to the movie's first frame and
# to the first command answered (cold: the cache and data folders, $XDG_CACHE_HOME and
# $XDG_DATA_HOME in the scratch folder, removed before each run; warm: kept), memory of all its processes together after a warm start (PSS counts shared
# pages once; RSS summed), the round trip of a command with three value arguments (the median
# over one run's commands), and the speed of the movie's own code (the first round of a loop in
# frames, while the runtime still starts, and the median of the later rounds). Side by side, the
# same movies in Debian's chromium playing the same runtime from a plain page on 127.0.0.1 (a
# fresh profile for each cold run): start-up to the first frame, memory and speed, as the
# references of those figures. No targets are set.
#   COMPUTE_ROUNDS=8          rounds of the compute movie's loop
#   COMPUTE_LOOP=200000       steps in each round
#   ROUNDTRIP_COMMANDS=50     commands in the round-trip movie
#   PLAIN_BROWSER=1           0 leaves out the plain browser (its references are then "-")
# Usage: bash bench/player_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
with_display
COMPUTE_ROUNDS=${COMPUTE_ROUNDS:-8}
COMPUTE_LOOP=${COMPUTE_LOOP:-200000}
ROUNDTRIP_COMMANDS=${ROUNDTRIP_COMMANDS:-50}
need_built bin/lumenforge runtime/ruffle
export LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle" LUMENFORGE_TRACE_TIME=1
cd "$WORK"

# The movies, with the sizes above.
cp "$HERE/player/startup.movie" startup.movie
sed -e "s/while i < 200000 do/while i < $COMPUTE_LOOP do/" -e "s/if r < 8 then/if r < $COMPUTE_ROUNDS then/" \
  "$HERE/player/compute.movie" >compute.movie
awk -v n="$ROUNDTRIP_COMMANDS" '/fscommand "lumenforge.other"/ { if (!done++) for (i = 0; i < n; i++) print; next } { print }' \
  "$HERE/player/roundtrip.movie" >roundtrip.movie
grep -q "while i < $COMPUTE_LOOP do" compute.movie && grep -q "if r < $COMPUTE_ROUNDS then" compute.movie ||
  { echo "bench/player/compute.movie no longer has the loop this script sizes" >&2; exit 1; }
for m in startup roundtrip compute; do
  "$TOOL" mkmovie "$m.movie" -o "$m.swf"
  "$TOOL" pack "$m.swf" -o "$m" -q --size FLA
done

tree_of() {  # a process and all its descendants
  echo "$1"
  for child in $(pgrep -P "$1"); do tree_of "$child"; done
}

# run_until LOG PATTERN COMMAND...: runs COMMAND until LOG shows PATTERN; sets ELAPSED_MS
# (start to PATTERN), FIRST_FRAME_MS (start to the movie's first frame, measured the same
# way for every program) and, with MEMORY=1, a second later, PSS_KB and RSS_KB of its processes.
run_until() {
  local log=$1 pattern=$2
  shift 2
  rm -f "$log"
  FIRST_FRAME_MS=""
  local t0; t0=$(date +%s%N)
  "$@" >/dev/null 2>>"$log.stderr" & local pid=$!
  for _ in $(seq 1 3000); do
    if [ -z "$FIRST_FRAME_MS" ] && grep -q "bench: first frame" "$log" 2>/dev/null; then
      FIRST_FRAME_MS=$((($(date +%s%N) - t0) / 1000000))
    fi
    grep -q "$pattern" "$log" 2>/dev/null && break
    sleep 0.01
  done
  local t1; t1=$(date +%s%N)
  ELAPSED_MS=$(((t1 - t0) / 1000000))
  # The first frame can show up between the two looks of the last round.
  [ -z "$FIRST_FRAME_MS" ] && grep -q "bench: first frame" "$log" 2>/dev/null && FIRST_FRAME_MS=$ELAPSED_MS
  RSS_KB=0 PSS_KB=0
  if [ "${MEMORY:-0}" = 1 ]; then
    sleep 1
    for p in $(tree_of $pid); do
      RSS_KB=$((RSS_KB + $(awk '/^Rss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
      PSS_KB=$((PSS_KB + $(awk '/^Pss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
    done
  fi
  local tree; tree=$(tree_of $pid)
  kill $tree 2>/dev/null || true
  wait $pid 2>/dev/null || true
  # The next run starts once every process of this one is gone (a browser profile stays locked until then).
  for _ in $(seq 1 200); do kill -0 $tree 2>/dev/null || break; sleep 0.05; done
}

player() {  # player EXE PATTERN
  export LUMENFORGE_TRACE="$WORK/$1.log"
  run_until "$LUMENFORGE_TRACE" "$2" "./$1" x
}

# The durations in ms of the compute movie's rounds, one a line, from the player's trace log
# (lines start with milliseconds) or chromium's log ([pid:tid:MMDD/HHMMSS.micro:...]).
rounds() {
  awk '/bench: round (start|end)/ {
    if ($1 ~ /^[0-9.]+$/) t = $1
    else if (match($0, /[0-9][0-9][0-9][0-9]\/[0-9][0-9][0-9][0-9][0-9][0-9]\.[0-9]+/)) {
      s = substr($0, RSTART + 5, RLENGTH - 5)
      t = (substr(s, 1, 2) * 3600 + substr(s, 3, 2) * 60 + substr(s, 5)) * 1000
    }
    if ($0 ~ /round start/) a = t; else printf "%d\n", t - a }' "$1"
}
# note_rounds WHO LOG PREFIX: appends the first round and the median of the later ones to
# PREFIX.first and PREFIX.later.
note_rounds() {
  local first later
  first=$(rounds "$2" | head -1 || true)
  later=$(rounds "$2" | tail -n +2 | median || true)
  echo "  movie code, $1: first round ${first:-?} ms, later rounds ${later:-?} ms (median)"
  echo "$first" >>"$3.first"
  echo "$later" >>"$3.later"
}
mb() { [ -s "$1" ] && awk -v k="$(median <"$1")" 'BEGIN { printf "%.1f", k / 1024 }'; }

projector() {
  local run
  for kind in cold warm; do
    for ((run = 0; run < RUNS; run++)); do
      [ $kind = cold ] && rm -rf "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
      MEMORY=$([ $kind = warm ] && echo 1 || echo 0) player startup "answered lumenforge.cmdparameters"
      echo "  projector ($kind): first frame at ${FIRST_FRAME_MS:-?} ms, first command answered at $ELAPSED_MS ms" \
        "($(grep -m1 'answered lumenforge' "$WORK/startup.log" | cut -d' ' -f1) ms after its first trace line)"
      echo "$FIRST_FRAME_MS" >>"proj.first_$kind"
      echo "$ELAPSED_MS" >>"proj.answer_$kind"
      if [ $kind = warm ]; then echo "$PSS_KB" >>proj.pss; echo "$RSS_KB" >>proj.rss; fi
      if [ "$ELAPSED_MS" -gt 3000 ]; then
        echo "  a slow start; its trace log:"
        sed 's/^/    /' "$WORK/startup.log"
      fi
    done
  done
  for ((run = 0; run < RUNS; run++)); do
    player roundtrip "bench: last"
    grep 'answered lumenforge.other in' "$WORK/roundtrip.log" | awk '{print $(NF - 1)}' | sort -n |
      awk '{ v[NR] = $1; sum += $1 } END { if (NR) printf "%.3f %.3f %.3f %.3f %d\n", v[int((NR + 1) / 2)], sum / NR, v[1], v[NR], NR }' \
        >roundtrip.run
    med="" mean="" min="" max="" n=""
    read -r med mean min max n <roundtrip.run || true
    echo "  command with three value arguments: median ${med:-?} ms, mean ${mean:-?} ms, min ${min:-?}, max ${max:-?} (${n:-0} commands)"
    echo "${med:-}" >>proj.roundtrip
  done
  for ((run = 0; run < RUNS; run++)); do
    player compute "bench: compute done"
    note_rounds projector "$WORK/compute.log" proj.compute
  done
}

# The same movie and runtime in a plain page, with the projector's player settings.
plain_page() {
  mkdir -p site
  cp -r "$BUILD/runtime/ruffle" site/ruffle
  cp startup.swf compute.swf site/
  cat >site/index.html <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%}
ruffle-player{width:100%;height:100%;display:block}</style></head><body>
<script>window.RufflePlayer = { config: { publicPath: "ruffle/", polyfills: false, splashScreen: false,
  unmuteOverlay: "hidden", autoplay: "on", logLevel: "info", letterbox: "off" } };</script>
<script src="ruffle/ruffle.js"></script>
<script>window.addEventListener("load", () => { const p = window.RufflePlayer.newest().createPlayer();
  document.body.appendChild(p); p.ruffle().load({ url: location.hash.slice(1) || "startup.swf" }); });</script>
</body></html>
HTML
}

plain_browser() {
  local chromium; chromium=$(command -v chromium || true)
  if [ -z "$chromium" ]; then
    echo "plain browser: skipped (chromium is not installed; scripts/setup.sh installs it)"
    return
  fi
  plain_page
  local port; port=$(free_port)
  "$PYTHON" -m http.server --bind 127.0.0.1 --directory site "$port" >/dev/null 2>&1 &
  SERVERS+=($!)
  for _ in $(seq 1 100); do "$PYTHON" -c "import socket; socket.create_connection(('127.0.0.1',$port))" 2>/dev/null && break; sleep 0.05; done
  local flags=(--user-data-dir="$WORK/chromium" --no-first-run --no-default-browser-check --disable-sync
    --enable-logging=stderr --v=0 --window-size=200,100)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  # chromium logs the page's console lines (Ruffle's traces among them) on stderr.
  browse() { run_until "$WORK/chromium.log" "$1" sh -c 'exec "$0" "$@" 2>>"'"$WORK"'/chromium.log"' "$chromium" "${flags[@]}" \
    --app="http://127.0.0.1:$port/$2"; }
  local run
  for kind in cold warm; do
    for ((run = 0; run < RUNS; run++)); do
      [ $kind = cold ] && rm -rf "$WORK/chromium"
      MEMORY=$([ $kind = warm ] && echo 1 || echo 0) browse "bench: first frame" ""
      echo "  plain browser ($kind): first frame at ${FIRST_FRAME_MS:-?} ms"
      echo "$FIRST_FRAME_MS" >>"page.first_$kind"
      if [ $kind = warm ]; then echo "$PSS_KB" >>page.pss; echo "$RSS_KB" >>page.rss; fi
    done
  done
  for ((run = 0; run < RUNS; run++)); do
    browse "bench: compute done" "#compute.swf"
    note_rounds "plain browser" "$WORK/chromium.log" page.compute
  done
}

projector
[ "${PLAIN_BROWSER:-1}" = 0 ] || plain_browser
ref() { [ -s "$1" ] && median <"$1" || echo -; }
report player.first_frame_cold "$(median <proj.first_cold)" ms "$(ref page.first_cold)" - \
  "start to first frame, cold / plain browser"
report player.first_frame_warm "$(median <proj.first_warm)" ms "$(ref page.first_warm)" - \
  "start to first frame, warm / plain browser"
report player.first_answer_cold "$(median <proj.answer_cold)" ms - - "start to first command answered, cold"
report player.first_answer_warm "$(median <proj.answer_warm)" ms - - "start to first command answered, warm"
report player.memory_pss "$(mb proj.pss)" MB "$(mb page.pss || echo -)" - "memory of all processes, PSS / plain browser"
report player.memory_rss "$(mb proj.rss)" MB "$(mb page.rss || echo -)" - "memory of all processes, summed RSS / plain browser"
report player.command_roundtrip "$(median <proj.roundtrip)" ms - - "command with three value arguments, round trip"
report player.compute_first_round "$(median <proj.compute.first)" ms "$(ref page.compute.first)" - \
  "movie code, first round / plain browser"
report player.compute_later_rounds "$(median <proj.compute.later)" ms "$(ref page.compute.later)" - \
  "movie code, later rounds / plain browser"
