#!/usr/bin/env bash
# The text family through the headless console against reference tools, side by side (medians
# of 5 runs; the console's start-up, an empty session, subtracted):
#   blowfishenc_file of 1 MiB            vs openssl enc -bf-cfb -a -A   (target <= 8x; openssl
#                                           has no 8-bit feedback, so it does 1/8 of the cipher work)
#   one trivial runjscript call          vs node -e of the same function (target <= 0.05x)
# Usage: bench/text_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
head -c 1048576 /dev/urandom >"$WORK/plain.bin"

: >"$WORK/empty.in"
printf '{"call":"lumenforge.blowfishenc_file","args":"\\"pass\\",\\"%s\\",\\"%s\\""}\n' \
  "$WORK/plain.bin" "$WORK/cipher.b64" >"$WORK/enc.in"
JS_CALLS=200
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

ms() { awk -v n="$1" 'BEGIN { printf "%.3f ms", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3fx", a / b }'; }
printf '%-34s %12s %12s %8s\n' case lumenforge reference ratio
printf '%-34s %12s %12s %8s\n' "blowfishenc_file 1 MiB" "$(ms "$enc")" "$(ms "$ossl")" "$(ratio "$enc" "$ossl")"
printf '%-34s %12s %12s %8s\n' "runjscript, one trivial call" "$(ms "$js")" "$(ms "$node_ns")" "$(ratio "$js" "$node_ns")"
