#!/usr/bin/env bash
# SERIAL_MB through a socat pty pair and back: the console holds one end (COM3) with echo on and
# writes every piece into its variable; against `cat` echoing on the same kind of pair. A
# writer on the far end sends the bytes and reads them back. Both sides get the same 0.3 s head
# start, which is part of both times. Bytes are now and then lost on the pty pair, on either
# side; such a run is counted and, when most runs of a side lost bytes, its figure is "-".
# Target: <= 1.5x.
#   SERIAL_MB=10   megabytes sent and echoed back
# Usage: bash bench/serial_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MB=${SERIAL_MB:-10}
need socat
need_built bin/lumenforge
PAIR="$WORK/pty"
mkdir -p "$PAIR"

# Sends MB megabytes to the far end and waits until all of them came back.
cat >"$WORK/pump.py" <<'PY'
import os, select, sys, termios, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.set_blocking(fd, False)  # a blocked write would keep the echo from draining
total = int(sys.argv[2]) << 20
block = b"0123456789abcdef" * 4096
sent = got = 0
while got < total:
    want_write = [fd] if sent < total else []
    readable, writable, _ = select.select([fd], want_write, [], 10)
    if not readable and not writable:
        sys.exit("timed out after %d bytes back" % got)
    try:
        if writable:
            sent += os.write(fd, block[: min(len(block), total - sent)])
        if readable:
            got += len(os.read(fd, 1 << 16))
    except BlockingIOError:
        pass
PY

# pair: starts socat and waits for both ends.
pair() {
  rm -f "$PAIR/a" "$PAIR/b"
  socat pty,raw,echo=0,link="$PAIR/a" pty,raw,echo=0,link="$PAIR/b" &
  SOCAT=$!
  for _ in $(seq 100); do [ -e "$PAIR/a" ] && [ -e "$PAIR/b" ] && return; sleep 0.02; done
}

through_console() {
  pair
  { echo '{"call":"lumenforge.comport_open","args":"\"3\",\"115200\",\"8\",\"N\",\"1\",\"OFF\",r,\"rx\""}'
    echo '{"call":"lumenforge.comport_echo","args":"\"true\""}'
    while [ ! -e "$PAIR/done" ]; do sleep 0.01; done; } |
    LUMENFORGE_COM3="$PAIR/a" "$TOOL" bridge >/dev/null &
  local console=$!
  sleep 0.3  # the port is open
  "$PYTHON" "$WORK/pump.py" "$PAIR/b" "$MB" 2>/dev/null || echo lost >>"$WORK/lost.console"
  touch "$PAIR/done"; wait "$console"; rm -f "$PAIR/done"
  kill "$SOCAT"; wait "$SOCAT" 2>/dev/null || true
}

through_cat() {
  pair
  stty -F "$PAIR/a" raw -echo
  cat <"$PAIR/a" >"$PAIR/a" &
  local echo=$!
  sleep 0.3  # the same head start as the console
  "$PYTHON" "$WORK/pump.py" "$PAIR/b" "$MB" 2>/dev/null || echo lost >>"$WORK/lost.cat"
  kill "$echo"; kill "$SOCAT"; wait "$SOCAT" 2>/dev/null || true
}

# A run in which bytes do not all come back ends after the pump's 10 s of silence, so it is the
# slowest: the median is only valid while at most 2 of the 5 runs of a side lost bytes.
valid() {  # valid SIDE NS: NS in ms, or - when most runs of SIDE lost bytes
  local lost=0
  [ ! -f "$WORK/lost.$1" ] || lost=$(wc -l <"$WORK/lost.$1")
  ((lost == 0)) || echo "  $1: $lost of $RUNS runs lost bytes on the pty pair (timed out after 10 s)"
  if ((lost * 2 > RUNS)); then echo - >"$WORK/value.$1"; else ns_to_ms "$2" >"$WORK/value.$1"; fi
}
ours=$(median_ns through_console)
theirs=$(median_ns through_cat)
valid console "$ours"
valid cat "$theirs"
report serial.echo "$(cat "$WORK/value.console")" ms "$(cat "$WORK/value.cat")" "<=1.5" \
  "$MB MB through a pty pair and back: console with echo / cat"
