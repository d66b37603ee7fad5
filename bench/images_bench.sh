#!/usr/bin/env bash
# The image commands through the headless console against ImageMagick, side by side, on a
# photo-like and a screen-like 1024x768 picture (medians of 5 runs; the console's start-up, an
# empty session, subtracted, and each command run REPEAT times in a session). Targets:
#   bmptojpg, jpgtobmp, setjpgsize                 <= 0.5x convert
#   bmptopng 24-bit ("false")                      <= 1.1x convert (level 9, adaptive filters)
#   bmptopng 8-bit ("true")                        <= 0.5x convert -colors 256 PNG8:
#   getjpgsize                                     <= 0.1x identify -ping
# Usage: bench/images_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
REPEAT=5
cd "$WORK"
convert -size 1024x768 plasma:fractal -seed 7 -blur 0x1 BMP3:photo.bmp 2>/dev/null ||
  convert -size 1024x768 gradient:navy-orange -attenuate 0.3 +noise Gaussian BMP3:photo.bmp
convert -size 1024x768 xc:white -fill '#3366cc' -draw 'rectangle 0,0 1023,40' -fill '#eeeeee' \
  -draw 'rectangle 0,41 200,767' -fill black -pointsize 14 \
  -draw "text 220,80 'File  Edit  View  Window  Help'" -draw "text 220,120 'The quick brown fox jumps'" \
  -fill '#cc3333' -draw 'rectangle 600,300 900,500' BMP3:screen.bmp

: >empty.in
session() {  # session NAME WORD ARGS: REPEAT calls of one command
  : >"$1.in"
  for ((i = 0; i < REPEAT; i++)); do printf '{"call":"lumenforge.%s","args":"%s"}\n' "$2" "$3" >>"$1.in"; done
}
per_call() { echo $((($(median_ns console "$1.in") - empty) / REPEAT)); }

ms() { awk -v n="$1" 'BEGIN { printf "%.2f ms", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
row() { printf '%-36s %11s %11s %7s\n' "$1" "$(ms "$2")" "$(ms "$3")" "$(ratio "$2" "$3")"; }

empty=$(median_ns console empty.in)
printf '%-36s %11s %11s %7s\n' case lumenforge convert ratio
for kind in photo screen; do
  cp "$kind.bmp" "$kind-in.bmp"
  convert "$kind.bmp" -quality 90 "$kind-in.jpg"
  session "jpg-$kind" bmptojpg "\\\"$kind-in.bmp\\\""
  row "bmptojpg $kind" "$(per_call "jpg-$kind")" "$(median_ns convert "$kind.bmp" -quality 90 im.jpg)"
  session "bmp-$kind" jpgtobmp "\\\"$kind-in.jpg\\\""
  row "jpgtobmp $kind" "$(per_call "bmp-$kind")" "$(median_ns convert "$kind-in.jpg" BMP3:im.bmp)"
  session "size-$kind" setjpgsize "\\\"$kind-in.jpg\\\",\\\"512\\\",\\\"384\\\",\\\"small.bmp\\\",\\\"3\\\""
  row "setjpgsize $kind 512x384 cosine" "$(per_call "size-$kind")" \
    "$(median_ns convert "$kind-in.jpg" -filter Cosine -resize '512x384!' -alpha on BMP:im.bmp)"
  session "png24-$kind" bmptopng "\\\"$kind.bmp\\\",\\\"o24.png\\\",\\\"false\\\",\\\"\\\""
  row "bmptopng 24-bit $kind" "$(per_call "png24-$kind")" \
    "$(median_ns convert "$kind.bmp" -quality 95 PNG24:im.png)"
  session "png8-$kind" bmptopng "\\\"$kind.bmp\\\",\\\"o8.png\\\",\\\"true\\\",\\\"\\\""
  row "bmptopng 8-bit $kind" "$(per_call "png8-$kind")" \
    "$(median_ns convert "$kind.bmp" -colors 256 -quality 95 PNG8:im.png)"
done
REPEAT=50
session size getjpgsize "\\\"photo-in.jpg\\\",w,h"
printf '%-36s %11s %11s %7s\n' case lumenforge identify ratio
row "getjpgsize" "$(per_call size)" "$(median_ns identify -ping photo-in.jpg)"
