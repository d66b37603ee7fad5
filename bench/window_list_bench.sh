#!/usr/bin/env bash
# lumenforge.getwindowlist (build/bench/window_list) with WINDOWS windows on the desktop against
# `wmctrl -l`, side by side under Xvfb and a window manager (openbox). Each run lists
# LIST_ROUNDS times: our list in one process, wmctrl as a process per list, so wmctrl's time is
# taken less the start of a process that does nothing (`true`), and both sides count only the
# listing, per list. Target: <= 1x.
#   WINDOWS=100       top-level windows on the desktop (build/bench/x11_windows)
#   LIST_ROUNDS=200   lists in each run
# Usage: bash bench/window_list_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
with_display
WINDOWS=${WINDOWS:-100}
LIST_ROUNDS=${LIST_ROUNDS:-200}
need openbox wmctrl
need_built bench/window_list bench/x11_windows

openbox >/dev/null 2>&1 &
WM=$!
on_exit 'kill $WM 2>/dev/null'
sleep 1
"$BUILD/bench/x11_windows" "$WINDOWS" >"$WORK/windows.out" &
WINDOWS_PID=$!
on_exit 'kill $WINDOWS_PID 2>/dev/null'
for _ in $(seq 50); do grep -q ready "$WORK/windows.out" && break; sleep 0.1; done
sleep 1

per_list() {  # microseconds per run of the command, over LIST_ROUNDS runs
  local t0 t1 i
  t0=$(date +%s%N)
  for ((i = 0; i < LIST_ROUNDS; i++)); do "$@" >/dev/null; done
  t1=$(date +%s%N)
  awk -v n=$((t1 - t0)) -v r="$LIST_ROUNDS" 'BEGIN { printf "%.1f\n", n / r / 1000 }'
}
for ((run = 0; run < RUNS; run++)); do
  line=$("$BUILD/bench/window_list" "$LIST_ROUNDS")
  echo "$line" >"$WORK/ours.line"
  grep -oE '[0-9.]+ us' <<<"$line" | grep -oE '[0-9.]+' >>"$WORK/ours"
  per_list wmctrl -l >>"$WORK/wmctrl"
  per_list /bin/true >>"$WORK/true"
done
ours=$(median <"$WORK/ours")
wmctrl_us=$(median <"$WORK/wmctrl")
true_us=$(median <"$WORK/true")
echo "getwindowlist, last run: $(cat "$WORK/ours.line")"
report window_list.wmctrl_process "$wmctrl_us" us - - "wmctrl -l, a whole process per list"
report window_list.process_start "$true_us" us - - "starting a process that does nothing (subtracted)"
report window_list.getwindowlist "$ours" us "$(awk -v w="$wmctrl_us" -v t="$true_us" 'BEGIN { printf "%.1f", w - t }')" \
  "<=1" "getwindowlist, $WINDOWS windows, per list / wmctrl -l less a process start"
