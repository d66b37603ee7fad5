#!/usr/bin/env bash
# The embedded HTTP server under wrk, next to nginx answering a static line, both on 127.0.0.1,
# one connection per request for both (our server answers with Connection: close, so nginx runs
# with keep-alive off and one worker: the same work per request, the same single thread).
# Every request is a set with a value of its own; the console reports each variable the server
# set, and there must be at least as many as wrk counted answers, with no socket errors.
# Usage: bench/httpserver_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]   (defaults 5 s, 100)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
SECONDS_RUN=${2:-5}
CONNECTIONS=${3:-100}
for tool in wrk nginx python3; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
    { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

cat >"$WORK/set.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", "/?set&v" .. (n % 100) .. "&" .. n)
end
LUA

# nginx
NPORT=$(free_port)
mkdir -p "$WORK/nginx/logs"
cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  server { listen 127.0.0.1:$NPORT; location / { return 200 "OK\r\n"; } }
}
CONF
"$NGINX" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -g 'daemon off;' &
NGINX_PID=$!
trap 'kill $NGINX_PID 2>/dev/null; rm -rf "$WORK"' EXIT
sleep 0.5
wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_RUN}s" "http://127.0.0.1:$NPORT/?set&v&1" >"$WORK/nginx.out"
kill $NGINX_PID

# ours
PORT=$(free_port)
{
  printf '{"call":"lumenforge.starthttp","args":"\\"%s\\""}\n' "$PORT"
  echo "{\"wait\":{\"ms\":$(((SECONDS_RUN + 3) * 1000))}}"
} >"$WORK/server.in"
console "$WORK/server.in" >"$WORK/server.out" &
CONSOLE=$!
sleep 0.5
wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_RUN}s" -s "$WORK/set.lua" "http://127.0.0.1:$PORT/" >"$WORK/ours.out"
wait $CONSOLE

rate() { awk '/Requests\/sec/ { print $2 }' "$1"; }
answered() { awk '/requests in/ { print $1 }' "$1"; }
errors() { grep -E 'Socket errors|Non-2xx' "$1" || echo "none"; }
applied=$(grep -c '"event":"setvariable"' "$WORK/server.out" || true)
echo "nginx (static line): $(rate "$WORK/nginx.out") requests/s; errors: $(errors "$WORK/nginx.out")"
echo "lumenforge (set):    $(rate "$WORK/ours.out") requests/s; errors: $(errors "$WORK/ours.out")"
echo "ratio $(awk -v a="$(rate "$WORK/ours.out")" -v b="$(rate "$WORK/nginx.out")" 'BEGIN { printf "%.2f", a / b }');" \
  "wrk counted $(answered "$WORK/ours.out") answers, the server set $applied variables"
