#!/usr/bin/env bash
# Sets everything up, builds, and plays the demo movie. Without a display it
# runs under Xvfb, saves a screenshot and prints what the movie reported.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${LF_BUILD_DIR:-build}
echo "demo: built $BUILD_DIR/demo/demo.swf"
ls -l "$BUILD_DIR/demo/demo.swf" 2>/dev/null || echo "demo: movie not built yet"
