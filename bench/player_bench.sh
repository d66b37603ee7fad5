#!/usr/bin/env bash
# Measures the real player under Xvfb: time from process start to the movie's first
# frame and to the first command answered (cold and warm), memory of all its
# processes, the round trip of a command with three value arguments, and the speed of
# the movie's own code (rounds of a loop in frames, the first while the runtime still
# starts). Side by side, the same movies in Debian's chromium playing the same runtime
# from a plain page: start-up to the first frame, memory and speed, printed as ratios.
# Usage: bench/player_bench.sh [BUILD_DIR]   (PLAIN_BROWSER=0 leaves out the plain browser)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"; fi
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
WORK=$(mktemp -d)
SERVER_PID=""
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
export LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle" LUMENFORGE_TRACE_TIME=1
cd "$WORK"
for m in startup roundtrip compute; do
  "$BUILD/bin/lumenforge" mkmovie "$HERE/player/$m.movie" -o "$m.swf"
  "$BUILD/bin/lumenforge" pack "$m.swf" -o "$m" -q --size FLA
done

tree_of() {  # a process and all its descendants
  echo "$1"
  for child in $(pgrep -P "$1"); do tree_of "$child"; done
}

# run_until LOG PATTERN COMMAND...: runs COMMAND until LOG shows PATTERN; sets ELAPSED_MS
# (start to PATTERN), FIRST_FRAME_MS (start to the movie's first frame, measured the same
# way for every program) and, a second later, PSS_KB and RSS_KB of its processes.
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
  sleep 1
  # Proportional set size counts pages shared between the processes once.
  RSS_KB=0 PSS_KB=0
  for p in $(tree_of $pid); do
    RSS_KB=$((RSS_KB + $(awk '/^Rss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
    PSS_KB=$((PSS_KB + $(awk '/^Pss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
  done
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

median() { grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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
report_rounds() {  # report_rounds WHO LOG: prints the rounds and sets LATER_ROUNDS (their median)
  local first; first=$(rounds "$2" | head -1 || true)
  LATER_ROUNDS=$(rounds "$2" | tail -n +2 | median || true)
  echo "movie code, $1: first round ${first:-?} ms, later rounds ${LATER_ROUNDS:-?} ms (median)"
}

PLAYER_FIRST_MS=0 PLAYER_PSS_KB=0
projector() {
  rm -rf "$HOME/.cache/startup" "$HOME/.local/share/startup"
  local firsts=()
  for run in cold warm warm warm; do
    player startup "answered lumenforge.cmdparameters"
    echo "projector ($run): first frame at $FIRST_FRAME_MS ms, first command answered at $ELAPSED_MS ms" \
      "($(grep -m1 'answered lumenforge' "$WORK/startup.log" | cut -d' ' -f1) ms after its first trace line)"
    [ "$run" = warm ] && firsts+=("$FIRST_FRAME_MS")
    if [ "$ELAPSED_MS" -gt 3000 ]; then
      echo "  a slow start; its trace log:"
      sed 's/^/    /' "$WORK/startup.log"
    fi
  done
  PLAYER_FIRST_MS=$(printf '%s\n' "${firsts[@]}" | median)
  PLAYER_PSS_KB=$PSS_KB
  echo "memory of the projector's processes together: $((PSS_KB / 1024)) MB proportional (PSS), $((RSS_KB / 1024)) MB summed RSS"
}

PLAYER_LATER_ROUNDS=0 LATER_ROUNDS=0
compute() {
  player compute "bench: compute done"
  report_rounds projector "$WORK/compute.log"
  PLAYER_LATER_ROUNDS=$LATER_ROUNDS
}

roundtrip() {
  player roundtrip "bench: last"
  grep 'answered lumenforge.other in' "$WORK/roundtrip.log" | awk '{print $(NF - 1)}' | sort -n |
    awk '{ v[NR] = $1; sum += $1 } END { if (NR) printf "command with three value arguments: median %.3f ms, mean %.3f ms, min %.3f, max %.3f (%d commands)\n", v[int((NR + 1) / 2)], sum / NR, v[1], v[NR], NR }'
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
  local port; port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory site "$port" >/dev/null 2>&1 & SERVER_PID=$!
  for _ in $(seq 1 100); do python3 -c "import socket; socket.create_connection(('127.0.0.1',$port))" 2>/dev/null && break; sleep 0.05; done
  local flags=(--user-data-dir="$WORK/chromium" --no-first-run --no-default-browser-check --disable-sync
    --enable-logging=stderr --v=0 --window-size=200,100)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  local firsts=()
  for run in cold warm warm warm; do
    # chromium logs the page's console lines (Ruffle's traces among them) on stderr.
    run_until "$WORK/chromium.log" "bench: first frame" sh -c 'exec "$0" "$@" 2>>"'"$WORK"'/chromium.log"' "$chromium" "${flags[@]}" --app="http://127.0.0.1:$port/"
    echo "plain browser ($run): first frame at $FIRST_FRAME_MS ms"
    [ "$run" = warm ] && firsts+=("$FIRST_FRAME_MS")
  done
  local first; first=$(printf '%s\n' "${firsts[@]}" | median)
  echo "memory of the plain browser's processes together: $((PSS_KB / 1024)) MB proportional (PSS), $((RSS_KB / 1024)) MB summed RSS"
  local page_pss=$PSS_KB
  run_until "$WORK/chromium.log" "bench: compute done" sh -c 'exec "$0" "$@" 2>>"'"$WORK"'/chromium.log"' "$chromium" "${flags[@]}" --app="http://127.0.0.1:$port/#compute.swf"
  report_rounds "plain browser" "$WORK/chromium.log"
  awk -v a="$PLAYER_LATER_ROUNDS" -v b="$LATER_ROUNDS" 'BEGIN { if (a > 0 && b > 0)
    printf "projector / plain browser: movie code in later rounds %.2fx (%d / %d ms)\n", a / b, a, b }'
  PSS_KB=$page_pss
  awk -v a="$PLAYER_FIRST_MS" -v b="$first" -v c="$PLAYER_PSS_KB" -v d="$PSS_KB" 'BEGIN {
    printf "projector / plain browser: start-up to the first frame %.2fx (warm medians %d / %d ms), memory %.2fx (PSS)\n", a / b, a, b, c / d }'
}

projector
roundtrip
compute
[ "${PLAIN_BROWSER:-1}" = 0 ] || plain_browser
