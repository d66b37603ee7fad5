#!/usr/bin/env bash
# 100 mails of 1 MB each to the tests' SMTP sink on 127.0.0.1: lumenforge.sendmail in the
# headless console (exchanger from the tests' DNS stub, each mail waited for until its result
# is "true"; the direct route carries the megabyte as its body) against 100 runs of
# `curl smtp://127.0.0.1:P --upload-file` with a prepared message holding a 1 MB base64
# attachment. Medians of 5 runs each, the console's start-up subtracted. Target: <= 1.2x.
# Usage: bench/mail_bench.sh [BUILD_DIR] [MAILS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

N=${2:-100}
SERVERS="$(cd "$HERE/../tests/servers" && pwd)"
mkfifo "$WORK/sink.in" "$WORK/dns.in"
python3 "$SERVERS/smtp_server.py" "$WORK" --discard <"$WORK/sink.in" >"$WORK/sink.port" &
exec 3>"$WORK/sink.in"
python3 "$SERVERS/dns_server.py" bench.test=10:127.0.0.1 <"$WORK/dns.in" >"$WORK/dns.port" &
exec 4>"$WORK/dns.in"
for _ in $(seq 100); do [ -s "$WORK/sink.port" ] && [ -s "$WORK/dns.port" ] && break; sleep 0.05; done
SINK=$(head -1 "$WORK/sink.port")
export LUMENFORGE_DNS_SERVER="127.0.0.1:$(head -1 "$WORK/dns.port")" LUMENFORGE_MX_PORT="$SINK"

BODY=$(head -c 786432 /dev/urandom | base64 -w 76 | tr '\n' '~' | sed 's/~/\\r\\n/g')
{
  echo "{\"set\":{\"body\":\"$BODY\"}}"
  for ((i = 0; i < N; i++)); do
    echo '{"call":"lumenforge.sendmail","args":"\"me@here.test\",\"you@bench.test\",\"bench\",body,r"}'
    echo '{"wait":{"ms":10000,"name":"r","value":"true"}}'
  done
} >"$WORK/mails.in"
: >"$WORK/empty.in"

{
  printf 'From: me@here.test\r\nTo: you@bench.test\r\nSubject: bench\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n'
  printf -- '--b\r\nContent-Disposition: attachment; filename="a.bin"\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  head -c 1048576 /dev/urandom | base64 -w 76 | sed 's/$/\r/'
  printf -- '--b--\r\n'
} >"$WORK/message.eml"
curl_loop() {
  for ((i = 0; i < N; i++)); do
    curl -s "smtp://127.0.0.1:$SINK" --mail-from me@here.test --mail-rcpt you@bench.test --upload-file "$WORK/message.eml"
  done
}

empty=$(($(median_ns console "$WORK/empty.in") / 1000))
ours=$(($(median_ns console "$WORK/mails.in") / 1000 - empty))
theirs=$(($(median_ns curl_loop) / 1000))
exec 3>&- 4>&-
wait
awk -v o="$ours" -v t="$theirs" -v n="$N" 'BEGIN {
  printf "%d mails of 1 MB: sendmail %.1f ms, curl --upload-file %.1f ms, ratio %.2fx (target <= 1.2x)\n",
         n, o / 1000, t / 1000, o / t }'
