#!/usr/bin/env bash
# The FTP connection commands through the headless console against curl, side by side (files on
# tmpfs, pyftpdlib on 127.0.0.1):
#   ftp_getfile of SIZE_MB                      vs curl ftp://          (target <= 1.2x)
#   ftp_sendfile of SIZE_MB                     vs curl -T              (<= 1.2x)
#   ftp_getfilelist_det of a folder of ENTRIES  vs curl ftp://.../dir/  (<= 3x)
#   ten sessions downloading SLOT_MB each       vs ten curl at once     (aggregate MB/s >= 0.9x)
# A session that only logs in is timed the same way and subtracted.
#   SIZE_MB=200     megabytes of the single transfers
#   SLOT_MB=20      megabytes downloaded by each of the ten sessions
#   ENTRIES=10000   entries of the folder listed
# Usage: bash bench/ftp_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
SIZE_MB=${SIZE_MB:-200}
SLOT_MB=${SLOT_MB:-20}
ENTRIES=${ENTRIES:-10000}
need curl
need_built bin/lumenforge
DATA=$(mktemp -d /dev/shm/lf-ftp-bench.XXXXXX)
on_exit 'rm -rf "$DATA"'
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

compare() {  # compare NAME LABEL TARGET REFERENCE_COMMAND CONSOLE_INPUT
  local name=$1 label=$2 target=$3
  measure "$4"
  local ref=$WALL_MS
  measure console_in "$5"
  local ours=$((WALL_MS - IDLE))
  ours=$((ours < 1 ? 1 : ours)) ref=$((ref < 1 ? 1 : ref))
  report "$name" "$ours" ms "$ref" "$target" "$label"
}
measure console_in "$WORK/idle.in"
IDLE=$WALL_MS
report ftp.console_login "$IDLE" ms - - "console session that only logs in (subtracted)"
complete() {  # complete FILE: warns when the console's last run did not move the whole file
  [ "$(size_of "$1")" = $((SIZE_MB << 20)) ] || echo "  the console's transfer did not complete: the figure above is not valid"
}
compare ftp.getfile "ftp_getfile, $SIZE_MB MB / curl" "<=1.2" curl_get "$WORK/get.in"
complete "$DATA/out/big.bin"
compare ftp.sendfile "ftp_sendfile, $SIZE_MB MB / curl -T" "<=1.2" curl_put "$WORK/put.in"
complete "$DATA/site/up.bin"
compare ftp.getfilelist_det "ftp_getfilelist_det, $ENTRIES entries / curl" "<=3" curl_list "$WORK/list.in"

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
mb_per_s() { awk -v ns="$1" -v mb=$((10 * SLOT_MB)) 'BEGIN { if (ns < 1e6) ns = 1e6; printf "%.1f", mb / (ns / 1e9) }'; }
report ftp.ten_sessions "$(mb_per_s $((SESSIONS_NS - IDLE * 1000000)))" MB/s "$(mb_per_s "$CURLS_NS")" ">=0.9" \
  "ten sessions of $SLOT_MB MB at once / ten curl"
