#!/usr/bin/env bash
# Datagrams and TFTP side by side with the system's tools, all on 127.0.0.1:
#  - getfile and sendfile of an MB-megabyte file against tftpd-hpa, next to the tftp-hpa client
#    moving the same file with the same server and block size (512); median of three each;
#  - N variable datagrams sent at RATE a second to socketlistenon; every one must set its variable.
# Usage: bench/udp_bench.sh [BUILD_DIR] [MB] [N] [RATE]   (defaults 10 MB, 10000, 10000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MB=${2:-10}
N=${3:-10000}
RATE=${4:-10000}
for tool in /usr/sbin/in.tftpd tftp python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
call() { printf '{"call":"lumenforge.%s","args":"%s"}\n' "$1" "$2"; }

median_of_three() {  # nanoseconds
  local times=() t0
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    times+=($(($(date +%s%N) - t0)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { echo $(($1 / 1000000)); }

# --- TFTP ---
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$WORK/root" "$WORK/local"
  head -c $((MB * 1024 * 1024)) /dev/urandom >"$WORK/local/big.bin"
  cp "$WORK/local/big.bin" "$WORK/root/big.bin"
  PORT=$(free_port)
  /usr/sbin/in.tftpd -L -a "127.0.0.1:$PORT" -s "$WORK/root" -c -u root &
  TFTPD=$!
  trap 'kill $TFTPD 2>/dev/null; rm -rf "$WORK"' EXIT
  sleep 0.3
  call getfile "\\\"127.0.0.1\\\",\\\"$PORT\\\",\\\"big.bin\\\",\\\"$WORK/local/ours.bin\\\"" >"$WORK/get.in"
  call sendfile "\\\"127.0.0.1\\\",\\\"$PORT\\\",\\\"$WORK/local/big.bin\\\",\\\"ours-up.bin\\\"" >"$WORK/put.in"
  ref_get() { (cd "$WORK/local" && tftp 127.0.0.1 "$PORT" -m binary -c get big.bin ref.bin); }
  ref_put() { (cd "$WORK/local" && tftp 127.0.0.1 "$PORT" -m binary -c put big.bin ref-up.bin); }
  g_ref=$(median_of_three ref_get)
  g_ours=$(median_of_three console "$WORK/get.in")
  p_ref=$(median_of_three ref_put)
  p_ours=$(median_of_three console "$WORK/put.in")
  cmp -s "$WORK/local/ours.bin" "$WORK/local/big.bin" || { echo "getfile: the file differs" >&2; exit 1; }
  cmp -s "$WORK/root/ours-up.bin" "$WORK/local/big.bin" || { echo "sendfile: the file differs" >&2; exit 1; }
  echo "TFTP get ${MB} MB: tftp-hpa $(ms "$g_ref") ms, getfile $(ms "$g_ours") ms, ratio $(ratio "$g_ours" "$g_ref")"
  echo "TFTP put ${MB} MB: tftp-hpa $(ms "$p_ref") ms, sendfile $(ms "$p_ours") ms, ratio $(ratio "$p_ours" "$p_ref")"
else
  echo "TFTP: skipped (tftpd-hpa serves a folder only as root)"
fi

# --- datagrams ---
PORT=$(free_port)
{
  call socketlistenon "\\\"$PORT\\\""
  echo "{\"wait\":{\"ms\":$((N * 1000 / RATE + 5000)),\"name\":\"last\"}}"
} >"$WORK/listen.in"
python3 - "$PORT" "$N" "$RATE" >"$WORK/sender.out" <<'PY' &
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
SENDER=$!
received=$(console "$WORK/listen.in" | grep -c '"event":"setvariable","name":"v' || true)
wait $SENDER
echo "datagrams: $N sent in $(cat "$WORK/sender.out") s ($RATE a second), $received set their variable, $((N - received)) lost"
