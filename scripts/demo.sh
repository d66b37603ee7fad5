#!/usr/bin/env bash
# Sets everything up, builds, packs the demo movie into one executable and plays
# it. Without a display it runs under Xvfb for a few seconds, saves a
# screenshot and prints what the movie reported.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=$(cd "${LF_BUILD_DIR:-build}" && pwd)
OUT="$BUILD_DIR/demo"
"$BUILD_DIR/bin/lumenforge" pack "$OUT/demo.swf" -o "$OUT/lumenforge-demo" --caption "Lumenforge demo" --size FLA \
  --embed-runtime="$BUILD_DIR/runtime/ruffle"
export LUMENFORGE_TRACE="$OUT/demo-trace.log"
rm -f "$LUMENFORGE_TRACE"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "demo: playing $OUT/lumenforge-demo (close the window to end)"
  (cd "$OUT" && ./lumenforge-demo first-parameter)
else
  echo "demo: no display; playing under Xvfb"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$1" && ./lumenforge-demo first-parameter 2>"$1/demo-stderr.log" & player=$!
    for i in $(seq 1 150); do grep -q "^demo: ready" "$LUMENFORGE_TRACE" 2>/dev/null && break; sleep 0.1; done
    sleep 1
    import -window root "$1/demo.png"
    kill $player; wait $player 2>/dev/null; true' _ "$OUT"
  echo "demo: screenshot $OUT/demo.png"
fi
echo "demo: what the movie reported:"
grep -v '^\[player\]' "$LUMENFORGE_TRACE" | sed 's/^/  /' || true
