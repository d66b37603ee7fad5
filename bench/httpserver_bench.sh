#!/usr/bin/env bash
# The embedded HTTP server under wrk, next to nginx answering a static line, both on 127.0.0.1,
# one connection per request for both (our server answers with Connection: close, so nginx runs
# with keep-alive off and one worker: the same work per request, the same single thread).
# Every request to ours is a set with a value of its own; the console reports each variable the
# server set, and there must be at least as many as wrk counted answers, with no socket errors.
# A fresh console serves each run; nginx serves all of its runs. No target is set for the rate.
#   DURATION_S=5     seconds of each wrk run
#   CONNECTIONS=100  connections wrk keeps open
# Usage: bash bench/httpserver_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
DURATION_S=${DURATION_S:-5}
CONNECTIONS=${CONNECTIONS:-100}
PATH="$PATH:/usr/sbin"
need wrk nginx curl
need_built bin/lumenforge

cat >"$WORK/set.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", "/?set&v" .. (n % 100) .. "&" .. n)
end
LUA
run_wrk() { wrk -t2 -c"$CONNECTIONS" -d"${DURATION_S}s" "$@"; }
rate() { awk '/Requests\/sec/ { print $2 }' "$1"; }
answered() { awk '/requests in/ { print $1 }' "$1"; }
errors() {  # socket errors and non-2xx answers that wrk counted
  awk '/Socket errors/ { gsub(/[^0-9 ]/, " "); for (i = 1; i <= NF; i++) n += $i }
    /Non-2xx/ { n += $NF } END { print n + 0 }' "$1"
}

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
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -g 'daemon off;' &
NGINX_PID=$!
on_exit 'kill $NGINX_PID 2>/dev/null'
sleep 0.5
for ((run = 0; run < RUNS; run++)); do
  run_wrk "http://127.0.0.1:$NPORT/?set&v&1" >"$WORK/nginx.$run.out"
done
kill $NGINX_PID

# ours: the console ends when the request after wrk's run sets "done".
for ((run = 0; run < RUNS; run++)); do
  PORT=$(free_port)
  {
    call starthttp "$(arg "$PORT")"
    echo "{\"wait\":{\"ms\":$(((DURATION_S + 30) * 1000)),\"name\":\"done\",\"value\":\"1\"}}"
  } >"$WORK/server.in"
  console "$WORK/server.in" >"$WORK/server.$run.out" &
  CONSOLE=$!
  sleep 0.5
  run_wrk -s "$WORK/set.lua" "http://127.0.0.1:$PORT/" >"$WORK/ours.$run.out"
  curl -s -o /dev/null "http://127.0.0.1:$PORT/?set&done&1" || true
  wait $CONSOLE
done

missing=0 ours_errors=0 nginx_errors=0
for ((run = 0; run < RUNS; run++)); do
  rate "$WORK/nginx.$run.out" >>"$WORK/nginx.rates"
  rate "$WORK/ours.$run.out" >>"$WORK/ours.rates"
  applied=$(grep -c '"event":"setvariable","name":"v' "$WORK/server.$run.out" || true)
  short=$(($(answered "$WORK/ours.$run.out") - applied))
  missing=$((missing + (short > 0 ? short : 0)))
  ours_errors=$((ours_errors + $(errors "$WORK/ours.$run.out")))
  nginx_errors=$((nginx_errors + $(errors "$WORK/nginx.$run.out")))
  echo "run $((run + 1)): $(rate "$WORK/ours.$run.out") requests/s (nginx $(rate "$WORK/nginx.$run.out")), wrk counted" \
    "$(answered "$WORK/ours.$run.out") answers, the server set $applied variables"
done
report httpserver.requests "$(median <"$WORK/ours.rates")" req/s "$(median <"$WORK/nginx.rates")" - \
  "set requests, $CONNECTIONS connections / nginx static line"
report httpserver.answers_not_applied "$missing" count - "<=0" "answers without their variable set, all runs"
report httpserver.errors "$ours_errors" count - "<=0" "socket errors and non-2xx answers, all runs"
report httpserver.nginx_errors "$nginx_errors" count - "<=0" "nginx: socket errors and non-2xx answers, all runs"
