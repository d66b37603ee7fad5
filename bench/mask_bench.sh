#!/usr/bin/env bash
# lumenforge.maskon's worst case: a 1024x768 checkerboard BMP (about 390,000 rectangles) read and
# turned into the window's region, against ImageMagick turning the same file into a bitmap mask,
# side by side, best of five runs each.
# Usage: bench/mask_bench.sh [BUILD_DIR]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
convert -size 1024x768 pattern:gray50 -type truecolor BMP3:"$WORK/cb.bmp"
best() {  # best wall time in nanoseconds of five runs of the command
  local best=0
  for _ in 1 2 3 4 5; do
    local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    ((best == 0 || t1 - t0 < best)) && best=$((t1 - t0))
  done
  echo "$best"
}
ours=$(best "$BUILD/bench/mask_region" "$WORK/cb.bmp")
reference=$(best convert "$WORK/cb.bmp" "$WORK/mask.pbm")
"$BUILD/bench/mask_region" "$WORK/cb.bmp"
awk -v o="$ours" -v r="$reference" 'BEGIN {
  printf "maskon (read + region): %.1f ms\nconvert cb.bmp mask.pbm: %.1f ms\nratio: %.2fx (target <= 0.25x)\n",
         o / 1e6, r / 1e6, o / r }'
