#!/usr/bin/env bash
# MAILS mails of MAIL_KB each to the tests' SMTP sink on 127.0.0.1: lumenforge.sendmail in the
# headless console (exchanger from the tests' DNS stub, each mail waited for until its result
# is "true"; the direct route carries the MAIL_KB as its body) against MAILS runs of
# `curl smtp://127.0.0.1:P --upload-file` with a prepared message holding a MAIL_KB attachment
# in base64. The console's start-up subtracted. Target: <= 1.2x.
#   MAILS=100      mails sent
#   MAIL_KB=1024   kilobytes of each mail's content
# Usage: bash bench/mail_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MAILS=${MAILS:-100}
MAIL_KB=${MAIL_KB:-1024}
need curl base64
need_built bin/lumenforge

SERVERS_DIR="$HERE/../tests/servers"
start_server sink "$SERVERS_DIR/smtp_server.py" "$WORK" --discard
SINK=$PORT
start_server dns "$SERVERS_DIR/dns_server.py" bench.test=10:127.0.0.1
export LUMENFORGE_DNS_SERVER="127.0.0.1:$PORT" LUMENFORGE_MX_PORT="$SINK"

# MAIL_KB of base64 text (three quarters as many random bytes), lines of 76 with CR LF.
BODY=$(head -c $((MAIL_KB * 768)) /dev/urandom | base64 -w 76 | tr '\n' '~' | sed 's/~/\\r\\n/g')
{
  echo "{\"set\":{\"body\":\"$BODY\"}}"
  for ((i = 0; i < MAILS; i++)); do
    echo '{"call":"lumenforge.sendmail","args":"\"me@here.test\",\"you@bench.test\",\"bench\",body,r"}'
    echo '{"wait":{"ms":10000,"name":"r","value":"true"}}'
  done
} >"$WORK/mails.in"
: >"$WORK/empty.in"

{
  printf 'From: me@here.test\r\nTo: you@bench.test\r\nSubject: bench\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n'
  printf -- '--b\r\nContent-Disposition: attachment; filename="a.bin"\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  head -c $((MAIL_KB * 1024)) /dev/urandom | base64 -w 76 | sed 's/$/\r/'
  printf -- '--b--\r\n'
} >"$WORK/message.eml"
curl_loop() {
  for ((i = 0; i < MAILS; i++)); do
    curl -s "smtp://127.0.0.1:$SINK" --mail-from me@here.test --mail-rcpt you@bench.test --upload-file "$WORK/message.eml"
  done
}

empty=$(median_ns console "$WORK/empty.in")
ours=$(($(median_ns console "$WORK/mails.in") - empty))
theirs=$(median_ns curl_loop)
report mail.sendmail "$(ns_to_ms "$ours")" ms "$(ns_to_ms "$theirs")" "<=1.2" \
  "$MAILS mails of $MAIL_KB KB: sendmail / curl --upload-file"
