#!/usr/bin/env bash
# `lumenforge check` on a movie of about 10 MB: FRAMES frames, each with literal and computed
# commands, a misspelt word, Windows paths and registry keys, and a padding string of PAD_BYTES.
# Timed for the uncompressed movie and the compressed one (inflation included), text and --json
# output. No reference tool: the target is on the time itself, well under 1 s.
#   FRAMES=4000      frames in the movie
#   PAD_BYTES=2200   bytes of the padding string in each frame
# Usage: bash bench/check_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
FRAMES=${FRAMES:-4000}
PAD_BYTES=${PAD_BYTES:-2200}
need_built bin/lumenforge

PAD=$(head -c "$PAD_BYTES" /dev/zero | tr '\0' 'x')
{
  echo "size 640 480"
  for ((f = 1; f <= FRAMES; f++)); do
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

for kind in uncompressed compressed; do
  movie=big.swf
  [ $kind = compressed ] && movie=big-cws.swf
  size=$(size_of "$WORK/$movie")
  mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
  report "check.text_$kind" "$(ns_to_ms "$(median_ns check_movie "$WORK/$movie")")" ms - "<1000" \
    "check, $kind $mb MB, text"
  report "check.json_$kind" "$(ns_to_ms "$(median_ns check_movie "$WORK/$movie" --json)")" ms - "<1000" \
    "check, $kind $mb MB, --json"
done
