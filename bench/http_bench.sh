#!/usr/bin/env bash
# The HTTP and simple FTP downloads through the headless console against curl, side by side (the
# target folder on tmpfs, servers on 127.0.0.1):
#   SIZE_MB through httpget, a download slot and the blocking GET   vs curl -o   (wall <= 1.1x,
#                                                CPU <= 1.5x, memory growth over an idle session <= 32 MB)
#   SIZE_MB through ftpget                                          vs curl ftp:// (wall <= 1.2x, CPU, memory)
#   10 parallel slots of SLOT_MB                                    vs 10 curl   (aggregate MB/s >= 0.9x),
#                                and a 10 ms console wait meanwhile, which must come back within 50 ms
#   SIZE_MB through httpget in the real player (a mkmovie movie)    vs curl -o   (<= 1.5x; shows that
#                                                                                 progress writes are coalesced)
# Console start-up is subtracted: a session that does nothing is timed the same way.
#   SIZE_MB=200   megabytes of the single downloads
#   SLOT_MB=20    megabytes of each of the ten slots
#   PLAYER=1      0 leaves out the real player's row (which needs a display or xvfb-run)
# Usage: bash bench/http_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
SIZE_MB=${SIZE_MB:-200}
SLOT_MB=${SLOT_MB:-20}
need curl
need_built bin/lumenforge
DATA=$(mktemp -d /dev/shm/lf-http-bench.XXXXXX)
on_exit 'rm -rf "$DATA"'
mkdir -p "$DATA/site" "$DATA/out"
head -c $((SIZE_MB << 20)) /dev/urandom >"$DATA/site/big.bin"
for i in $(seq 1 10); do head -c $((SLOT_MB << 20)) /dev/urandom >"$DATA/site/slot$i.bin"; done

start_server http "$HERE/http/file_server.py" "$DATA/site"
HTTP="http://127.0.0.1:$PORT"
start_server ftp "$HERE/../tests/servers/ftp_server.py" "$DATA/site"
FTP_PORT=$PORT

OUT="$DATA/out/file.bin"
wait_for() { printf '{"wait":{"ms":600000,"name":"%s","value":"%s"}}\n' "$1" "$2"; }

call httpget "$(arg "$HTTP/big.bin"),$(arg "$OUT"),p" >"$WORK/httpget.in"
wait_for p 100 >>"$WORK/httpget.in"
{ call http_open '\"1\",o'; call http_getfile "$(arg 1),$(arg "$HTTP/big.bin"),$(arg ''),$(arg ''),$(arg "$OUT")"
  echo '{"wait":{"ms":600000}}'; } >"$WORK/slot.in"
call httpget_adv2 "$(arg "$HTTP/big.bin"),$(arg ''),$(arg ''),$(arg "$OUT"),q" >"$WORK/blocking.in"
: >"$WORK/idle.in"
call ftpget "$(arg "127.0.0.1:$FTP_PORT/big.bin"),$(arg "$OUT"),$(arg user),$(arg secret),f" >"$WORK/ftpget.in"
wait_for f Done. >>"$WORK/ftpget.in"

# until_complete FILE BYTES INPUT COMMAND...: runs COMMAND reading INPUT until FILE holds BYTES, then ends it.
until_complete() {
  local file=$1 bytes=$2 input=$3
  shift 3
  "$@" <"$input" >/dev/null 2>&1 &
  local pid=$!
  while [ "$(size_of "$file")" != "$bytes" ] && kill -0 $pid 2>/dev/null; do sleep 0.005; done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

clean_out() { rm -f "$DATA/out/"*; }
BEFORE_RUN=clean_out
console_in() { "$TOOL" bridge <"$1"; }
slot_download() { until_complete "$OUT" $((SIZE_MB << 20)) "$WORK/slot.in" "$TOOL" bridge; }
curl_get() { curl -s -o "$OUT" "$HTTP/big.bin"; }
curl_ftp() { curl -s -o "$OUT" "ftp://user:secret@127.0.0.1:$FTP_PORT/big.bin"; }
export TOOL WORK OUT HTTP FTP_PORT SIZE_MB
export -f size_of until_complete console_in slot_download curl_get curl_ftp

measure console_in "$WORK/idle.in"
IDLE_WALL=$WALL_MS IDLE_CPU=$CPU_MS IDLE_RSS=$RSS_KB
report http.console_idle "$IDLE_WALL" ms - - "console session that does nothing (subtracted)"
measure curl_get
CURL_WALL=$WALL_MS CURL_CPU=$CPU_MS

rows() {  # rows NAME LABEL TARGET_WALL: the console's last measure against curl's
  local name=$1 label=$2 target=$3
  local wall=$((WALL_MS - IDLE_WALL)) cpu=$((CPU_MS - IDLE_CPU))
  wall=$((wall < 1 ? 1 : wall)) cpu=$((cpu < 1 ? 1 : cpu))
  report "http.${name}_wall" "$wall" ms "$CURL_WALL" "<=$target" "$label, wall"
  report "http.${name}_cpu" "$cpu" ms "$((CURL_CPU < 1 ? 1 : CURL_CPU))" "<=1.5" "$label, CPU"
  report "http.${name}_memory_growth" "$(num "$(awk -v r="$RSS_KB" -v i="$IDLE_RSS" 'BEGIN { print (r - i) / 1024 }')")" \
    MB - "<=32" "$label, memory over an idle session"
}
measure console_in "$WORK/httpget.in"
rows httpget "httpget, $SIZE_MB MB / curl -o" 1.1
measure slot_download
rows slot "slot (http_getfile), $SIZE_MB MB / curl -o" 1.1
measure console_in "$WORK/blocking.in"
rows blocking_get "blocking GET, $SIZE_MB MB / curl -o" 1.1

measure curl_ftp
CURL_WALL=$WALL_MS CURL_CPU=$CPU_MS
measure console_in "$WORK/ftpget.in"
rows ftpget "ftpget, $SIZE_MB MB / curl ftp://" 1.2

# Ten slots at once, and a short console wait that must still return on time meanwhile.
{
  for i in $(seq 1 10); do
    call http_open "$(arg "$i"),o$i"
    call http_getfile "$(arg "$i"),$(arg "$HTTP/slot$i.bin"),$(arg ''),$(arg ''),$(arg "$DATA/out/slot$i.bin")"
  done
  for _ in $(seq 1 200); do echo '{"wait":{"ms":10}}'; done
  echo '{"wait":{"ms":600000}}'
} >"$WORK/slots.in"
all_slots_done() {
  local i
  for i in $(seq 1 10); do [ "$(size_of "$DATA/out/slot$i.bin")" = $((SLOT_MB << 20)) ] || return 1; done
}
stamp() { while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done; }
# Each 10 ms wait answers with a "waited" event: stamped as they arrive (a file per run), the gaps
# show how late the console came back to the movie while ten transfers ran.
ten_slots() {
  rm -f "$DATA/out/"*
  "$TOOL" bridge <"$WORK/slots.in" 2>/dev/null > >(stamp >"$WORK/slots.$(date +%s%N).out") &
  local pid=$!
  until all_slots_done || ! kill -0 $pid 2>/dev/null; do sleep 0.005; done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}
ten_curls() {
  rm -f "$DATA/out/"*
  local i pids=()
  for i in $(seq 1 10); do curl -s -o "$DATA/out/slot$i.bin" "$HTTP/slot$i.bin" & pids+=($!); done
  wait "${pids[@]}"
}
SLOTS_NS=$(median_ns ten_slots)
CURLS_NS=$(median_ns ten_curls)
mb_per_s() { awk -v ns="$1" -v mb=$((10 * SLOT_MB)) 'BEGIN { if (ns < 1e6) ns = 1e6; printf "%.1f", mb / (ns / 1e9) }'; }
report http.ten_slots "$(mb_per_s $((SLOTS_NS - IDLE_WALL * 1000000)))" MB/s "$(mb_per_s "$CURLS_NS")" ">=0.9" \
  "10 parallel slots of $SLOT_MB MB / 10 curl"
sleep 0.2  # the stamping loops write their last lines
for f in "$WORK"/slots.*.out; do
  awk '/"waited","name":null/ { t = $1 * 1000; if (n++ && t - last > worst) worst = t - last; last = t }
    END { if (n > 1) printf "%.0f\n", worst }' "$f"
done >"$WORK/worst"
report http.wait_during_slots "$(median <"$WORK/worst")" ms - "<50" "10 ms console wait during the ten slots, longest gap"

# The real player: a movie that starts httpget and traces when the progress reaches 100.
player_row() {
  local label="real player, httpget of $SIZE_MB MB until the movie sees 100 / curl -o"
  if [ "${PLAYER:-1}" = 0 ]; then return; fi
  if [ -z "${DISPLAY:-}" ] && ! command -v xvfb-run >/dev/null; then
    report http.player_httpget - ms "$CURL_HTTP_WALL" "<=1.5" "$label (skipped: no display and no xvfb-run)"
    return
  fi
  cat >"$WORK/get.movie" <<EOF
size 200 100
rate 60
frame
set url = "$HTTP/big.bin"
set file = "$OUT"
fscommand "lumenforge.httpget" "url,file,p"
frame wait
frame
if p != "100" then gotoAndPlay wait
frame
trace "bench: downloaded"
stop
EOF
  "$TOOL" mkmovie "$WORK/get.movie" -o "$WORK/get.swf"
  "$TOOL" pack "$WORK/get.swf" -o "$WORK/get" -q --size FLA
  local run
  for ((run = 0; run < RUNS; run++)); do
    rm -f "$DATA/out/"* "$WORK/get.log"
    LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle" LUMENFORGE_TRACE="$WORK/get.log" LUMENFORGE_TRACE_TIME=1 \
      ${DISPLAY:+env} ${DISPLAY:-xvfb-run -a} "$WORK/get" x >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 1 60000); do grep -q "bench: downloaded" "$WORK/get.log" 2>/dev/null && break; sleep 0.01; done
    pkill -P $pid 2>/dev/null || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    # From the command's arrival to the movie seeing 100: the player's start-up is not part of it.
    awk '/command lumenforge.httpget/ && !s { s = $1 } /bench: downloaded/ { printf "%d\n", $1 - s; exit }' "$WORK/get.log"
  done >"$WORK/player.times"
  local ms; ms=$(median <"$WORK/player.times")
  report http.player_httpget "${ms:--}" ms "$CURL_HTTP_WALL" "<=1.5" "$label"
}
measure curl_get
CURL_HTTP_WALL=$WALL_MS
player_row
