#!/usr/bin/env bash
# The FTP connection commands through the headless console against curl, side by side (medians
# of 5 runs, files on tmpfs, pyftpdlib on 127.0.0.1):
#   ftp_getfile of SIZE_MB                      vs curl ftp://          (target <= 1.2x)
#   ftp_sendfile of SIZE_MB                     vs curl -T              (<= 1.2x)
#   ftp_getfilelist_det of a folder of ENTRIES  vs curl ftp://.../dir/  (<= 3x)
#   ten sessions downloading SLOT_MB each       vs ten curl at once     (aggregate >= 0.9x)
# A session that only logs in is timed the same way and subtracted.
# Usage: bench/ftp_bench.sh [BUILD_DIR]   (SIZE_MB=200, SLOT_MB=20, ENTRIES=10000)
set -euo pipefail
if [ "${1:-}" = --help ]; then sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
source "$(dirname "$0")/lib.sh"
SIZE_MB=${SIZE_MB:-200}
SLOT_MB=${SLOT_MB:-20}
ENTRIES=${ENTRIES:-10000}
DATA=$(mktemp -d /dev/shm/lf-ftp-bench.XXXXXX)
trap 'stop_servers; rm -rf "$WORK" "$DATA"' EXIT
mkdir -p "$DATA/site/dir" "$DATA/out"
head -c $((SIZE_MB << 20)) /dev/urandom >"$DATA/site/big.bin"
cp "$DATA/site/big.bin" "$DATA/up.bin"
for i in $(seq 1 10); do head -c $((SLOT_MB << 20)) /dev/urandom >"$DATA/site/slot$i.bin"; done
(cd "$DATA/site/dir" && seq -f "entry%05g.txt" 1 "$ENTRIES" | xargs touch)
start_server ftp "$HERE/../tests/servers/ftp_server.py" "$DATA/site"
FTP="ftp://user:secret@127.0.0.1:$PORT"
SESSION_PORT=$PORT

session() {  # session N: lines that open connection N and log in
  call ftp_connect "$(arg "$1"),$(arg 127.0.0.1)"
  call ftp_port "$(arg "$1"),$(arg "$SESSION_PORT")"
  call ftp_login "$(arg "$1"),$(arg user),$(arg secret)"
}
# The log-in runs in the background; a transfer asked for before it ends fails. Every session
# gives it the same pause, which the idle session's time takes out again.
LOGIN_PAUSE='{"wait":{"ms":300}}'
{ session 1; echo "$LOGIN_PAUSE"; } >"$WORK/idle.in"
{ session 1; echo "$LOGIN_PAUSE"; call ftp_getfile "$(arg 1),$(arg big.bin),$(arg "$DATA/out/big.bin")"; } >"$WORK/get.in"
{ session 1; echo "$LOGIN_PAUSE"; call ftp_sendfile "$(arg 1),$(arg "$DATA/up.bin"),$(arg up.bin)"; } >"$WORK/put.in"
{ session 1; echo "$LOGIN_PAUSE"; call ftp_chdir "$(arg 1),$(arg dir)"; call ftp_getfilelist_det "$(arg 1),det"; } >"$WORK/list.in"
{
  for i in $(seq 1 10); do
    session "$i"
  done
  echo "$LOGIN_PAUSE"
  for i in $(seq 1 10); do
    call ftp_async "$(arg "$i"),$(arg true)"
    call ftp_getfile "$(arg "$i"),$(arg "slot$i.bin"),$(arg "$DATA/out/slot$i.bin")"
  done
  echo '{"wait":{"ms":600000}}'
} >"$WORK/ten.in"

console_in() { "$TOOL" bridge <"$1"; }
clean_out() { rm -f "$DATA/out/"* "$DATA/site/up.bin"; }
curl_get() { curl -s -o "$DATA/out/big.bin" "$FTP/big.bin"; }
curl_put() { curl -s -T "$DATA/up.bin" "$FTP/up.bin"; }
curl_list() { curl -s -o "$DATA/out/list.txt" "$FTP/dir/"; }
export TOOL DATA FTP
export -f console_in curl_get curl_put curl_list
BEFORE_RUN=clean_out

compare() {  # compare LABEL TARGET REFERENCE_COMMAND CONSOLE_INPUT
  local label=$1 target=$2
  measure "$3"
  local ref=$WALL_MS
  measure console_in "$4"
  awk -v l="$label" -v t="$target" -v r="$ref" -v w="$WALL_MS" -v i="$IDLE" 'BEGIN {
    w -= i; if (w < 1) w = 1; if (r < 1) r = 1
    printf "%-28s %6d ms, curl %6d ms: %.2fx (target %s)\n", l, w, r, w / r, t }'
}
measure console_in "$WORK/idle.in"
IDLE=$WALL_MS
echo "console session that only logs in: $IDLE ms"
complete() {  # complete FILE: warns when the console's last run did not move the whole file
  [ "$(size_of "$1")" = $((SIZE_MB << 20)) ] || echo "  the console's transfer did not complete: the row above is not valid"
}
compare "ftp_getfile, $SIZE_MB MB" "<= 1.2" curl_get "$WORK/get.in"
complete "$DATA/out/big.bin"
compare "ftp_sendfile, $SIZE_MB MB" "<= 1.2" curl_put "$WORK/put.in"
complete "$DATA/site/up.bin"
compare "ftp_getfilelist_det, $ENTRIES" "<= 3" curl_list "$WORK/list.in"

all_done() {
  local i
  for i in $(seq 1 10); do [ "$(size_of "$DATA/out/slot$i.bin")" = $((SLOT_MB << 20)) ] || return 1; done
}
ten_sessions() {
  clean_out
  "$TOOL" bridge <"$WORK/ten.in" >/dev/null 2>&1 &
  local pid=$!
  until all_done || ! kill -0 $pid 2>/dev/null; do sleep 0.005; done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}
ten_curls() {
  clean_out
  local i pids=()
  for i in $(seq 1 10); do curl -s -o "$DATA/out/slot$i.bin" "$FTP/slot$i.bin" & pids+=($!); done
  wait "${pids[@]}"
}
SESSIONS_NS=$(median_ns ten_sessions)
CURLS_NS=$(median_ns ten_curls)
awk -v s="$SESSIONS_NS" -v c="$CURLS_NS" -v i="$IDLE" -v mb="$SLOT_MB" 'BEGIN {
  s -= i * 1e6; if (s < 1e6) s = 1e6
  printf "ten sessions of %d MB: %.0f MB/s, ten curl: %.0f MB/s: aggregate %.2fx (target >= 0.9)\n",
    mb, 10 * mb / (s / 1e9), 10 * mb / (c / 1e9), c / s }'
