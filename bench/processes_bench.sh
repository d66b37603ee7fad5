#!/usr/bin/env bash
# 200 starts of /bin/true through lumenforge.exec_adv in the headless console against a shell
# loop starting /bin/true 200 times, side by side: medians of 5 runs each, the console's
# start-up (an empty session) subtracted. Target: <= 1.5x.
# Usage: bench/processes_bench.sh [BUILD_DIR]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
TOOL="$BUILD/bin/lumenforge"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$HOME"

START='{"call":"lumenforge.exec_adv","args":"\"\",\"0\",\"0\",\"0\",\"0\",\"/bin/true\",\"true\",\"\",\"2\",\"4\""}'
: >"$WORK/empty.in"
for ((i = 0; i < 200; i++)); do echo "$START"; done >"$WORK/starts.in"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_console() {
  local t0 t1
  t0=$(now); "$TOOL" bridge <"$1" >/dev/null; t1=$(now)
  echo $(((t1 - t0) / 1000))
}
time_shell() {
  local t0 t1
  t0=$(now); for ((i = 0; i < 200; i++)); do /bin/true; done; t1=$(now)
  echo $(((t1 - t0) / 1000))
}

empty=$(for r in 1 2 3 4 5; do time_console "$WORK/empty.in"; done | median)
ours=$(for r in 1 2 3 4 5; do time_console "$WORK/starts.in"; done | median)
shell=$(for r in 1 2 3 4 5; do time_shell; done | median)
ours=$((ours - empty))
awk -v o="$ours" -v s="$shell" 'BEGIN {
  printf "200 starts of /bin/true: exec_adv %.1f ms, shell loop %.1f ms, ratio %.2fx (target <= 1.5x)\n",
         o / 1000, s / 1000, o / s }'
