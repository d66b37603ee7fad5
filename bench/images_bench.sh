#!/usr/bin/env bash
# The image commands through the headless console against ImageMagick, side by side, on a
# photo-like and a screen-like picture of IMAGE_SIZE (the console's start-up, an empty session,
# subtracted; each command runs CALLS times in a session and is counted per call). Targets:
#   bmptojpg, jpgtobmp, setjpgsize (to half the size) <= 0.5x convert
#   bmptopng 24-bit ("false")                         <= 1.1x convert (level 9, adaptive filters)
#   bmptopng 8-bit ("true")                           <= 0.5x convert -colors 256 PNG8:
#   getjpgsize (SIZE_CALLS calls a session)           <= 0.1x identify -ping
#   IMAGE_SIZE=1024x768   the pictures' width x height
#   CALLS=5               calls of each conversion in one console session
#   SIZE_CALLS=50         calls of getjpgsize in one console session
# Usage: bash bench/images_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
IMAGE_SIZE=${IMAGE_SIZE:-1024x768}
CALLS=${CALLS:-5}
SIZE_CALLS=${SIZE_CALLS:-50}
need convert identify
need_built bin/lumenforge
W=${IMAGE_SIZE%x*} H=${IMAGE_SIZE#*x}
HALF="$((W / 2))x$((H / 2))"
cd "$WORK"
convert -size "$IMAGE_SIZE" plasma:fractal -seed 7 -blur 0x1 BMP3:photo.bmp 2>/dev/null ||
  convert -size "$IMAGE_SIZE" gradient:navy-orange -attenuate 0.3 +noise Gaussian BMP3:photo.bmp
convert -size "$IMAGE_SIZE" xc:white -fill '#3366cc' -draw "rectangle 0,0 $((W - 1)),40" -fill '#eeeeee' \
  -draw "rectangle 0,41 200,$((H - 1))" -fill black -pointsize 14 \
  -draw "text 220,80 'File  Edit  View  Window  Help'" -draw "text 220,120 'The quick brown fox jumps'" \
  -fill '#cc3333' -draw "rectangle $((W * 600 / 1024)),$((H * 300 / 768)) $((W * 900 / 1024)),$((H * 500 / 768))" \
  BMP3:screen.bmp

: >empty.in
session() {  # session NAME COUNT WORD ARGS: COUNT calls of one command
  : >"$1.in"
  for ((i = 0; i < $2; i++)); do call "$3" "$4" >>"$1.in"; done
}
per_call() { ns_to_ms $((($(median_ns console "$1.in") - empty) / $2)); }
ref_ms() { ns_to_ms "$(median_ns "$@")"; }

empty=$(median_ns console empty.in)
for kind in photo screen; do
  cp "$kind.bmp" "$kind-in.bmp"
  convert "$kind.bmp" -quality 90 "$kind-in.jpg"
  session "jpg-$kind" "$CALLS" bmptojpg "\\\"$kind-in.bmp\\\""
  report "images.bmptojpg_$kind" "$(per_call "jpg-$kind" "$CALLS")" ms \
    "$(ref_ms convert "$kind.bmp" -quality 90 im.jpg)" "<=0.5" "bmptojpg $kind / convert"
  session "bmp-$kind" "$CALLS" jpgtobmp "\\\"$kind-in.jpg\\\""
  report "images.jpgtobmp_$kind" "$(per_call "bmp-$kind" "$CALLS")" ms \
    "$(ref_ms convert "$kind-in.jpg" BMP3:im.bmp)" "<=0.5" "jpgtobmp $kind / convert"
  session "size-$kind" "$CALLS" setjpgsize "\\\"$kind-in.jpg\\\",\\\"$((W / 2))\\\",\\\"$((H / 2))\\\",\\\"small.bmp\\\",\\\"3\\\""
  report "images.setjpgsize_$kind" "$(per_call "size-$kind" "$CALLS")" ms \
    "$(ref_ms convert "$kind-in.jpg" -filter Cosine -resize "$HALF!" -alpha on BMP:im.bmp)" "<=0.5" \
    "setjpgsize $kind $HALF cosine / convert"
  session "png24-$kind" "$CALLS" bmptopng "\\\"$kind.bmp\\\",\\\"o24.png\\\",\\\"false\\\",\\\"\\\""
  report "images.bmptopng24_$kind" "$(per_call "png24-$kind" "$CALLS")" ms \
    "$(ref_ms convert "$kind.bmp" -quality 95 PNG24:im.png)" "<=1.1" "bmptopng 24-bit $kind / convert"
  session "png8-$kind" "$CALLS" bmptopng "\\\"$kind.bmp\\\",\\\"o8.png\\\",\\\"true\\\",\\\"\\\""
  report "images.bmptopng8_$kind" "$(per_call "png8-$kind" "$CALLS")" ms \
    "$(ref_ms convert "$kind.bmp" -colors 256 -quality 95 PNG8:im.png)" "<=0.5" "bmptopng 8-bit $kind / convert"
done
session size "$SIZE_CALLS" getjpgsize "\\\"photo-in.jpg\\\",w,h"
report images.getjpgsize "$(per_call size "$SIZE_CALLS")" ms "$(ref_ms identify -ping photo-in.jpg)" "<=0.1" \
  "getjpgsize / identify -ping"
