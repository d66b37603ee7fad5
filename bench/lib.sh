# Shared set-up of the benchmark scripts: sourced, never run. Gives BUILD (the first argument,
# else build/), TOOL (the lumenforge tool), WORK (a scratch folder removed at exit, also HOME and
# the XDG folders, so nothing of the user's is touched), and the timing helpers.
HERE=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
TOOL="$BUILD/bin/lumenforge"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$HOME"

# median_ns COMMAND...: the median wall time of five runs, in nanoseconds (output discarded).
median_ns() {
  local times=() t0 t1
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($((t1 - t0)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

# console FILE: a headless console session reading FILE.
console() { "$TOOL" bridge <"$1"; }
