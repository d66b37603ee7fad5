#!/usr/bin/env bash
# lumenforge.maskon's worst case: a checkerboard BMP of MASK_SIZE (about 390,000 rectangles at
# 1024x768) read and turned into the window's region by build/bench/mask_region, against
# ImageMagick turning the same file into a bitmap mask, side by side. Target: <= 0.25x.
#   MASK_SIZE=1024x768   the picture's width x height
# Usage: bash bench/mask_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MASK_SIZE=${MASK_SIZE:-1024x768}
need convert
need_built bench/mask_region

convert -size "$MASK_SIZE" pattern:gray50 -type truecolor BMP3:"$WORK/cb.bmp"
rectangles=$("$BUILD/bench/mask_region" "$WORK/cb.bmp")
ours=$(median_ns "$BUILD/bench/mask_region" "$WORK/cb.bmp")
reference=$(median_ns convert "$WORK/cb.bmp" "$WORK/mask.pbm")
report mask.maskon_region "$(ns_to_ms "$ours")" ms "$(ns_to_ms "$reference")" "<=0.25" \
  "maskon, read + region ($rectangles) / convert to PBM"
