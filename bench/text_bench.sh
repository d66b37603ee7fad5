#!/usr/bin/env bash
# The text family through the headless console against reference tools, side by side (the
# console's start-up, an empty session, subtracted):
#   blowfishenc_file of BLOWFISH_KB        vs openssl enc -bf-cfb -a -A   (target <= 8x; openssl
#                                             has no 8-bit feedback, so it does 1/8 of the cipher work)
#   one trivial runjscript call            vs node -e of the same function (target <= 0.05x);
#                                             JS_CALLS calls in one session, counted per call
#   BLOWFISH_KB=1024   kilobytes of the file encrypted
#   JS_CALLS=200       runjscript calls in one console session
# Usage: bash bench/text_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
BLOWFISH_KB=${BLOWFISH_KB:-1024}
JS_CALLS=${JS_CALLS:-200}
need openssl node
need_built bin/lumenforge
head -c $((BLOWFISH_KB * 1024)) /dev/urandom >"$WORK/plain.bin"

: >"$WORK/empty.in"
printf '{"call":"lumenforge.blowfishenc_file","args":"\\"pass\\",\\"%s\\",\\"%s\\""}\n' \
  "$WORK/plain.bin" "$WORK/cipher.b64" >"$WORK/enc.in"
printf '{"set":{"s":"function main(a, b, c) { return a + b + c; }"}}\n' >"$WORK/js.in"
for ((i = 0; i < JS_CALLS; i++)); do
  printf '{"call":"lumenforge.runjscript","args":"s,\\"1\\",\\"2\\",\\"3\\",r"}\n' >>"$WORK/js.in"
done

openssl_bf() {
  openssl enc -provider legacy -provider default -bf-cfb -a -A -K 00112233445566778899aabbccddeeff \
    -iv 0000000000000000 -in "$WORK/plain.bin" -out "$WORK/openssl.b64"
}

empty=$(median_ns console "$WORK/empty.in")
enc=$(($(median_ns console "$WORK/enc.in") - empty))
ossl=$(median_ns openssl_bf)
js=$((($(median_ns console "$WORK/js.in") - empty) / JS_CALLS))
node_ns=$(median_ns node -e "function main(a, b, c) { return a + b + c; } main('1', '2', '3');")

report text.blowfishenc_file "$(ns_to_ms "$enc")" ms "$(ns_to_ms "$ossl")" "<=8" \
  "blowfishenc_file $BLOWFISH_KB KB / openssl enc -bf-cfb"
report text.runjscript_call "$(ns_to_ms "$js")" ms "$(ns_to_ms "$node_ns")" "<=0.05" \
  "runjscript, one trivial call / node -e"
