#!/usr/bin/env bash
# `lumenforge check` on a 10 MB movie: 4000 frames, each with literal and computed commands,
# a misspelt word, Windows paths and registry keys, and padding strings. Median of 5 runs for
# the uncompressed movie and the compressed one (inflation included). Target: well under 1 s.
# Usage: bench/check_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

PAD=$(head -c 2200 /dev/zero | tr '\0' 'x')
{
  echo "size 640 480"
  for ((f = 1; f <= 4000; f++)); do
    echo "frame"
    echo "  set pad$f = \"$PAD$f\""
    echo "  fscommand \"lumenforge.savetofile\" \"\\\"c:\\\\data\\\\save$f.txt\\\",ok\""
    echo "  fscommand \"lumenforge.loadfromreg\" \"\\\"HKEY_CURRENT_USER\\\\Software\\\\Game\\\\$f\\\",v\""
    echo "  fscommand \"lumenforge.other\" \"\\\"\" & pad$f & \"\\\",r\""
    echo "  fscommand \"lumenforge.setwindowtitel\" \"\\\"$f\\\"\""
  done
  echo "  stop"
} >"$WORK/big.movie"
"$TOOL" mkmovie "$WORK/big.movie" -o "$WORK/big.swf"
"$TOOL" mkmovie "$WORK/big.movie" -o "$WORK/big-cws.swf" --compress

# Exit code 1 means some commands are not built, as intended for this movie.
check_movie() { "$TOOL" check "$@" || [ $? -eq 1 ]; }
median_ms() { median_ns "$@" | awk '{ printf "%.1f", $1 / 1e6 }'; }

for movie in big.swf big-cws.swf; do
  size=$(stat -c %s "$WORK/$movie")
  printf '%-12s %9d bytes  text %7s ms  json %7s ms  (target well under 1000 ms)\n' "$movie" "$size" \
    "$(median_ms check_movie "$WORK/$movie")" "$(median_ms check_movie "$WORK/$movie" --json)"
done
