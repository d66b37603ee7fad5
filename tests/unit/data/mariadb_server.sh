#!/usr/bin/env bash
# A throw-away MariaDB server for the tests and benchmarks, on 127.0.0.1 only.
#   mariadb_server.sh start DIR   creates a data folder in DIR, starts the server and prints its
#                                 port; user "lf" (password "lf pw;x") owns database "lf"
#   mariadb_server.sh stop DIR    stops the server started in DIR (by its pid) and removes DIR
set -euo pipefail
action=${1:-}
dir=${2:-}
if [ "$action" = --help ] || [ -z "$dir" ]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  [ "$action" = --help ] && exit 0 || exit 2
fi
case "$action" in
  start)
    mkdir -p "$dir"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    user=$(id -un)
    mariadb-install-db --no-defaults --user="$user" --datadir="$dir/data" --auth-root-authentication-method=normal \
      --skip-test-db >"$dir/install.log" 2>&1
    cat >"$dir/init.sql" <<'SQL'
CREATE DATABASE lf;
CREATE USER 'lf'@'127.0.0.1' IDENTIFIED BY 'lf pw;x';
GRANT ALL ON lf.* TO 'lf'@'127.0.0.1';
SQL
    mariadbd --no-defaults --user="$user" --datadir="$dir/data" --socket="$dir/s.sock" --port="$port" \
      --bind-address=127.0.0.1 --skip-name-resolve --init-file="$dir/init.sql" --innodb-buffer-pool-size=16M \
      --skip-log-bin --pid-file="$dir/server.pid" >"$dir/server.log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 1 150); do
      if mariadb --no-defaults -h 127.0.0.1 -P "$port" -u lf -p'lf pw;x' -e 'select 1' lf >/dev/null 2>&1; then
        echo "$port"
        exit 0
      fi
      kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "the server did not start; see $dir/server.log" >&2
    exit 1
    ;;
  stop)
    if [ -f "$dir/pid" ]; then
      pid=$(cat "$dir/pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac
