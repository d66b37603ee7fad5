#!/usr/bin/env bash
# lumenforge.getwindowlist with 100 windows on the desktop against `wmctrl -l`, side by side under
# Xvfb and a window manager. wmctrl runs as a process per list: its time is taken less the
# start of a process that does nothing (`true`), so both sides count only the listing.
# Usage: bench/window_list_bench.sh [BUILD_DIR]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"; fi
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
ROUNDS=200
openbox >/dev/null 2>&1 & wm=$!
sleep 1
"$BUILD/bench/x11_windows" 100 > /tmp/lf-x11-windows.$$ & windows=$!
trap 'kill $windows $wm 2>/dev/null; rm -f /tmp/lf-x11-windows.$$' EXIT
for _ in $(seq 50); do grep -q ready /tmp/lf-x11-windows.$$ && break; sleep 0.1; done
sleep 1
per_call() {  # microseconds per run of the command, over ROUNDS runs
  local t0 t1; t0=$(date +%s%N)
  for ((i = 0; i < ROUNDS; i++)); do "$@" >/dev/null; done
  t1=$(date +%s%N)
  echo $(((t1 - t0) / ROUNDS / 1000))
}
ours_line=$("$BUILD/bench/window_list" "$ROUNDS")
ours=$(echo "$ours_line" | grep -oE '[0-9.]+ us' | grep -oE '[0-9.]+')
wmctrl_us=$(per_call wmctrl -l)
true_us=$(per_call /bin/true)
echo "getwindowlist: $ours_line"
echo "wmctrl -l: $wmctrl_us us per run, of which $true_us us is starting a process"
awk -v o="$ours" -v w="$wmctrl_us" -v t="$true_us" 'BEGIN {
  printf "ratio: %.2fx (target <= 1.0x)\n", o / (w - t) }'
