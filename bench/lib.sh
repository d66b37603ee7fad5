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

# Debian's own interpreter has the packages setup.sh installs (pyftpdlib).
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
SERVERS=()
stop_servers() { for pid in "${SERVERS[@]}"; do kill "$pid" 2>/dev/null || true; done; }

# start_server NAME SCRIPT ARGS...: runs a Python server that prints its port on its first line
# and serves while its input stays open; sets PORT. The caller's exit trap calls stop_servers.
start_server() {
  local name=$1
  shift
  mkfifo "$WORK/$name.in"
  "$PYTHON" "$@" <"$WORK/$name.in" >"$WORK/$name.port" 2>/dev/null &
  SERVERS+=($!)
  exec {fd}>"$WORK/$name.in"
  for _ in $(seq 1 200); do [ -s "$WORK/$name.port" ] && break; sleep 0.05; done
  PORT=$(head -n1 "$WORK/$name.port")
}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# measure COMMAND...: median wall ms (WALL_MS), median CPU ms (CPU_MS) and the largest resident
# size in KB (RSS_KB) of five runs. COMMAND may be a function exported with export -f.
measure() {
  local walls=() cpus=() rss=0 wall user sys maxrss
  for _ in 1 2 3 4 5; do
    [ -n "${BEFORE_RUN:-}" ] && $BEFORE_RUN
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" bash -c '"$@"' bash "$@" >/dev/null 2>&1 || true
    read -r wall user sys maxrss < <(tail -n1 "$WORK/time")
    walls+=("$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')")
    ((maxrss > rss)) && rss=$maxrss
  done
  WALL_MS=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 3p)
  CPU_MS=$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n 3p)
  RSS_KB=$rss
}

# One quoted command argument inside a console line, and console lines for a call and a wait.
arg() { printf '\\"%s\\"' "$1"; }
call() { printf '{"call":"lumenforge.%s","args":"%s"}\n' "$1" "$2"; }
