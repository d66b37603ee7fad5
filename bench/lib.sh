# shellcheck shell=bash
# Shared set-up of the benchmark scripts: sourced, never run. Gives BUILD (the first argument,
# else build/), TOOL (the lumenforge tool), WORK (a scratch folder removed at exit, also HOME and
# the XDG folders, so nothing of the user's is touched), the timing helpers (every figure is the
# median of RUNS = 5 runs) and `report`, which prints each figure as one line for machines:
#   BENCH <name> <value> <unit> <reference> <ratio> <target>
# bench/README.md describes the format. `bash bench/X_bench.sh --help` prints a script's header.
SCRIPT=${BASH_SOURCE[1]}
SCRIPT_ARGS=("$@")
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$SCRIPT"
  exit 0
fi
HERE=$(cd "$(dirname "$SCRIPT")" && pwd)
if ! BUILD=$(cd "${1:-$HERE/../build}" 2>/dev/null && pwd); then
  echo "no build folder at ${1:-$HERE/../build} (give it as the first argument)" >&2
  exit 1
fi
TOOL="$BUILD/bin/lumenforge"
RUNS=5
WORK=$(mktemp -d)
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" \
  XDG_CACHE_HOME="$WORK/home/.cache" XDG_STATE_HOME="$WORK/home/.local/state" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# on_exit COMMAND: run at exit (servers are stopped and WORK removed after every such command).
EXIT_COMMANDS=()
on_exit() { EXIT_COMMANDS+=("$1"); }
SERVERS=()
stop_servers() { for pid in "${SERVERS[@]}"; do kill "$pid" 2>/dev/null || true; done; }
at_exit() {
  local c
  for c in "${EXIT_COMMANDS[@]}"; do eval "$c" || true; done
  stop_servers
  rm -rf "$WORK"
}
trap at_exit EXIT

# need COMMAND...: stops with a message when a command the script uses is missing.
need() {
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null || { echo "$c is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
}
# need_built FILE...: stops when a program of the build (relative to BUILD) is missing.
need_built() {
  local f
  for f in "$@"; do
    [ -x "$BUILD/$f" ] || { echo "$BUILD/$f is missing (build the project first)" >&2; exit 1; }
  done
}

# with_display: runs the script again under xvfb-run (a 1024x768x24 screen) when there is no display.
with_display() {
  [ -n "${DISPLAY:-}" ] && return
  need xvfb-run
  trap - EXIT
  rm -rf "$WORK"
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$SCRIPT" "${SCRIPT_ARGS[@]}"
}

# median: the median of the numbers on standard input, one a line (empty lines left out).
median() { grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# median_ns COMMAND...: the median wall time of RUNS runs, in nanoseconds (output discarded).
# BEFORE_RUN, when set, names a command run untimed before each run.
median_ns() {
  local run t0 t1
  for ((run = 0; run < RUNS; run++)); do
    [ -n "${BEFORE_RUN:-}" ] && $BEFORE_RUN
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo $((t1 - t0))
  done | median
}

# measure COMMAND...: median wall ms (WALL_MS), median CPU ms (CPU_MS) and the median of the
# largest resident size in KB (RSS_KB) of RUNS runs. COMMAND may be a function exported with
# export -f. BEFORE_RUN as for median_ns.
measure() {
  local run walls=() cpus=() rss=() wall user sys maxrss
  for ((run = 0; run < RUNS; run++)); do
    [ -n "${BEFORE_RUN:-}" ] && $BEFORE_RUN
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" bash -c '"$@"' bash "$@" >/dev/null 2>&1 || true
    read -r wall user sys maxrss < <(tail -n1 "$WORK/time")
    walls+=("$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')")
    rss+=("$maxrss")
  done
  WALL_MS=$(printf '%s\n' "${walls[@]}" | median)
  CPU_MS=$(printf '%s\n' "${cpus[@]}" | median)
  RSS_KB=$(printf '%s\n' "${rss[@]}" | median)
}

# num VALUE: a number rounded to a sensible precision (1 decimal from 100, 2 from 1, else 4).
num() {
  awk -v v="$1" 'BEGIN { a = v < 0 ? -v : v
    if (a >= 100) printf "%.1f", v; else if (a >= 1) printf "%.2f", v; else printf "%.4f", v }'
}
ns_to_ms() { num "$(awk -v n="$1" 'BEGIN { printf "%.6f", n / 1e6 }')"; }
ns_to_us() { num "$(awk -v n="$1" 'BEGIN { printf "%.6f", n / 1e3 }')"; }

# report NAME VALUE UNIT REFERENCE TARGET [LABEL]: prints one figure. NAME is area.case (no
# spaces), REFERENCE the reference tool's figure in the same unit or "-", TARGET the bound on the
# ratio (or, with no reference, on the value) such as "<=1.5", ">=0.9", "<1000", or "-". The ratio
# is VALUE / REFERENCE. With a LABEL a line for people comes first.
report() {
  local name=$1 value=${2:--} unit=$3 ref=${4:--} target=${5:--} label=${6:-} ratio goal=""
  case "$name$value$unit$ref$target" in *[[:space:]]*) echo "report: a field holds a space: $*" >&2; exit 1 ;; esac
  ratio=$(awk -v v="$value" -v r="$ref" 'BEGIN {
    if (v == "-" || r == "-" || r + 0 <= 0) { print "-"; exit }
    q = v / r; printf (q < 0.1 ? "%.4f" : "%.2f"), q }')
  [ "$target" = - ] || goal="(target $target)"
  if [ -n "$label" ]; then
    if [ "$ref" = - ]; then
      printf '%-56s %10s %-6s %s\n' "$label" "$value" "$unit" "$goal"
    else
      printf '%-56s %10s %-6s ref %10s  ratio %-6s %s\n' "$label" "$value" "$unit" "$ref" "$ratio" "$goal"
    fi
  fi
  echo "BENCH $name $value $unit $ref $ratio $target"
}

# console FILE: a headless console session reading FILE.
console() { "$TOOL" bridge <"$1"; }

# One quoted command argument inside a console line, and a console line for a call.
arg() { printf '\\"%s\\"' "$1"; }
call() { printf '{"call":"lumenforge.%s","args":"%s"}\n' "$1" "$2"; }

# Debian's own interpreter has the packages setup.sh installs (pyftpdlib).
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3

# free_port [udp]: a free port on 127.0.0.1.
free_port() {
  "$PYTHON" -c 'import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM if sys.argv[1:] == ["udp"] else socket.SOCK_STREAM)
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' "$@"
}

# start_server NAME SCRIPT ARGS...: runs a Python server that prints its port on its first line
# and serves while its input stays open; sets PORT. It is stopped at exit.
start_server() {
  local name=$1
  shift
  mkfifo "$WORK/$name.in"
  "$PYTHON" "$@" <"$WORK/$name.in" >"$WORK/$name.port" 2>/dev/null &
  SERVERS+=($!)
  exec {fd}>"$WORK/$name.in"
  for _ in $(seq 1 200); do [ -s "$WORK/$name.port" ] && break; sleep 0.05; done
  PORT=$(head -n1 "$WORK/$name.port")
  [ -n "$PORT" ] || { echo "the $name server did not start" >&2; exit 1; }
}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
