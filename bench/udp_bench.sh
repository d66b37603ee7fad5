#!/usr/bin/env bash
# Datagrams and TFTP side by side with the system's tools, all on 127.0.0.1:
#  - getfile and sendfile of a file of TFTP_MB against tftpd-hpa, next to the tftp-hpa client
#    moving the same file with the same server and block size (512); no target is set. Needs root
#    (tftpd-hpa serves a folder only as root); otherwise these figures are "-".
#  - DATAGRAMS variable datagrams sent at RATE a second to socketlistenon; every one must set its
#    variable (target: none lost in the median run).
#   TFTP_MB=10        megabytes of the file moved each way
#   DATAGRAMS=10000   datagrams sent in each run
#   RATE=10000        datagrams a second
# Usage: bash bench/udp_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MB=${TFTP_MB:-10}
N=${DATAGRAMS:-10000}
RATE=${RATE:-10000}
need_built bin/lumenforge

# --- TFTP ---
if [ "$(id -u)" -eq 0 ]; then
  PATH="$PATH:/usr/sbin"
  need in.tftpd tftp
  mkdir -p "$WORK/root" "$WORK/local"
  head -c $((MB << 20)) /dev/urandom >"$WORK/local/big.bin"
  cp "$WORK/local/big.bin" "$WORK/root/big.bin"
  PORT=$(free_port udp)
  in.tftpd -L -a "127.0.0.1:$PORT" -s "$WORK/root" -c -u root &
  TFTPD=$!
  on_exit 'kill $TFTPD 2>/dev/null'
  sleep 0.3
  call getfile "$(arg 127.0.0.1),$(arg "$PORT"),$(arg big.bin),$(arg "$WORK/local/ours.bin")" >"$WORK/get.in"
  call sendfile "$(arg 127.0.0.1),$(arg "$PORT"),$(arg "$WORK/local/big.bin"),$(arg ours-up.bin)" >"$WORK/put.in"
  ref_get() { (cd "$WORK/local" && tftp 127.0.0.1 "$PORT" -m binary -c get big.bin ref.bin); }
  ref_put() { (cd "$WORK/local" && tftp 127.0.0.1 "$PORT" -m binary -c put big.bin ref-up.bin); }
  g_ref=$(median_ns ref_get)
  g_ours=$(median_ns console "$WORK/get.in")
  p_ref=$(median_ns ref_put)
  p_ours=$(median_ns console "$WORK/put.in")
  cmp -s "$WORK/local/ours.bin" "$WORK/local/big.bin" || { echo "getfile: the file differs" >&2; exit 1; }
  cmp -s "$WORK/root/ours-up.bin" "$WORK/local/big.bin" || { echo "sendfile: the file differs" >&2; exit 1; }
  report udp.tftp_getfile "$(ns_to_ms "$g_ours")" ms "$(ns_to_ms "$g_ref")" - "TFTP get $MB MB: getfile / tftp-hpa"
  report udp.tftp_sendfile "$(ns_to_ms "$p_ours")" ms "$(ns_to_ms "$p_ref")" - "TFTP put $MB MB: sendfile / tftp-hpa"
else
  report udp.tftp_getfile - ms - - "TFTP get: skipped (tftpd-hpa serves a folder only as root)"
  report udp.tftp_sendfile - ms - - "TFTP put: skipped (tftpd-hpa serves a folder only as root)"
fi

# --- datagrams ---
cat >"$WORK/sender.py" <<'PY'
import socket, sys, time
port, n, rate = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
time.sleep(1.0)  # the console starts listening
start = time.monotonic()
for i in range(n):
    while time.monotonic() < start + i / rate:
        pass
    s.sendto(b"v%d@eq@%d" % (i % 100, i), ("127.0.0.1", port))
s.sendto(b"last@eq@1", ("127.0.0.1", port))
print("%.2f" % (time.monotonic() - start))
PY
for ((run = 0; run < RUNS; run++)); do
  PORT=$(free_port udp)
  {
    call socketlistenon "$(arg "$PORT")"
    echo "{\"wait\":{\"ms\":$((N * 1000 / RATE + 5000)),\"name\":\"last\"}}"
  } >"$WORK/listen.in"
  "$PYTHON" "$WORK/sender.py" "$PORT" "$N" "$RATE" >"$WORK/sender.out" &
  SENDER=$!
  received=$(console "$WORK/listen.in" | grep -c '"event":"setvariable","name":"v' || true)
  wait $SENDER
  echo "run $((run + 1)): $N datagrams sent in $(cat "$WORK/sender.out") s, $received set their variable"
  echo $((N - received)) >>"$WORK/lost"
done
report udp.datagrams_lost "$(median <"$WORK/lost")" count - "<=0" "datagrams lost of $N at $RATE a second"
