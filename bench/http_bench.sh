#!/usr/bin/env bash
# The HTTP and simple FTP downloads through the headless console against curl, side by side
# (medians of 5 runs, the target folder on tmpfs, servers on 127.0.0.1):
#   SIZE_MB through httpget, a download slot and the blocking GET   vs curl -o   (wall <= 1.1x, CPU <= 1.5x,
#                                                                                 memory growth <= 32 MB)
#   SIZE_MB through httpget in the real player (a mkmovie movie)    vs curl -o   (<= 1.5x; shows that
#                                                                                 progress writes are coalesced)
#   10 parallel slots of SLOT_MB                                    vs 10 curl   (aggregate >= 0.9x), and a
#                                                                                 10 ms console wait meanwhile
#   SIZE_MB through ftpget                                          vs curl ftp:// (<= 1.2x)
# Console start-up is subtracted: a session that does nothing is timed the same way.
# Usage: bench/http_bench.sh [BUILD_DIR]   (SIZE_MB=200, SLOT_MB=20; PLAYER=0 leaves out the player row)
set -euo pipefail
if [ "${1:-}" = --help ]; then sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
source "$(dirname "$0")/lib.sh"
SIZE_MB=${SIZE_MB:-200}
SLOT_MB=${SLOT_MB:-20}
DATA=$(mktemp -d /dev/shm/lf-http-bench.XXXXXX)
trap 'stop_servers; rm -rf "$WORK" "$DATA"' EXIT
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
measure curl_get
CURL_WALL=$WALL_MS CURL_CPU=$CPU_MS
echo "curl -o, $SIZE_MB MB: ${CURL_WALL} ms wall, ${CURL_CPU} ms CPU"

row() {  # row LABEL TARGET_WALL: prints the console's measure against curl's
  local label=$1 target=$2
  awk -v l="$label" -v w="$WALL_MS" -v c="$CPU_MS" -v r="$RSS_KB" -v iw="$IDLE_WALL" -v ic="$IDLE_CPU" -v ir="$IDLE_RSS" \
    -v cw="$CURL_WALL" -v cc="$CURL_CPU" -v t="$target" 'BEGIN {
    w -= iw; c -= ic; if (w < 1) w = 1; if (c < 1) c = 1
    printf "%-22s %6d ms wall, %6d ms CPU: wall %.2fx (target <= %s), CPU %.2fx (<= 1.5), memory growth %d MB (<= 32)\n",
      l, w, c, w / cw, t, c / (cc > 0 ? cc : 1), (r - ir) / 1024 }'
}
measure console_in "$WORK/httpget.in"
row "httpget" 1.1
measure slot_download
row "slot (http_getfile)" 1.1
measure console_in "$WORK/blocking.in"
row "blocking GET" 1.1

measure curl_ftp
CURL_WALL=$WALL_MS CURL_CPU=$CPU_MS
echo "curl ftp://, $SIZE_MB MB: ${CURL_WALL} ms wall, ${CURL_CPU} ms CPU"
measure console_in "$WORK/ftpget.in"
row "ftpget" 1.2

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
ten_slots() {
  rm -f "$DATA/out/"*
  "$TOOL" bridge <"$WORK/slots.in" >/dev/null 2>&1 &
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
awk -v s="$SLOTS_NS" -v c="$CURLS_NS" -v mb="$SLOT_MB" -v i="$IDLE_WALL" 'BEGIN {
  s -= i * 1e6
  printf "10 parallel slots of %d MB: %.0f MB/s, 10 curl: %.0f MB/s: aggregate %.2fx (target >= 0.9)\n",
    mb, 10 * mb / (s / 1e9), 10 * mb / (c / 1e9), c / s }'
# Each 10 ms wait answers with a "waited" event: stamped as they arrive, the gaps show how late
# the console came back to the movie while ten transfers ran.
rm -f "$DATA/out/"*
"$TOOL" bridge <"$WORK/slots.in" 2>/dev/null > >(while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done \
  >"$WORK/slots.out") &
CONSOLE=$!
until all_slots_done || ! kill -0 $CONSOLE 2>/dev/null; do sleep 0.005; done
kill $CONSOLE 2>/dev/null || true
wait $CONSOLE 2>/dev/null || true
sleep 0.2  # the stamping loop writes its last lines
awk '/"waited","name":null/ { t = $1 * 1000; if (n++ && t - last > worst) worst = t - last; last = t }
  END { printf "a 10 ms console wait during the ten transfers came back after at most %.0f ms (target < 50; %d waits)\n", worst, n }' \
  "$WORK/slots.out"

# The real player: a movie that starts httpget and traces when the progress reaches 100.
player_row() {
  if [ "${PLAYER:-1}" = 0 ]; then return; fi
  if [ -z "${DISPLAY:-}" ]; then
    if ! command -v xvfb-run >/dev/null; then echo "player row: skipped (no display and no xvfb-run)"; return; fi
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
  local times=() i
  for i in 1 2 3; do
    rm -f "$DATA/out/"* "$WORK/get.log"
    LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle" LUMENFORGE_TRACE="$WORK/get.log" LUMENFORGE_TRACE_TIME=1 \
      ${DISPLAY:+env} ${DISPLAY:-xvfb-run -a} "$WORK/get" x >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 1 60000); do grep -q "bench: downloaded" "$WORK/get.log" 2>/dev/null && break; sleep 0.01; done
    pkill -P $pid 2>/dev/null || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    # From the command's arrival to the movie seeing 100: the player's start-up is not part of it.
    times+=("$(awk '/command lumenforge.httpget/ && !s { s = $1 } /bench: downloaded/ { printf "%d", $1 - s; exit }' "$WORK/get.log")")
  done
  local median; median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
  awk -v p="$median" -v c="$CURL_HTTP_WALL" -v mb="$SIZE_MB" 'BEGIN {
    printf "real player, httpget of %d MB until the movie sees 100: %d ms, curl -o: %d ms: %.2fx (target <= 1.5)\n", mb, p, c, p / c }'
}
measure curl_get
CURL_HTTP_WALL=$WALL_MS
player_row
