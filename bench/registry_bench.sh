#!/usr/bin/env bash
# The movie storage commands against the sqlite3 command doing the same work: N round trips of
# savetoreg and loadfromreg through the headless console, and the same key and value inserts
# (one transaction each) and selects on a store of the same schema and settings through
# sqlite3. Best of three runs each, each on a fresh store.
# Usage: bench/registry_bench.sh [BUILD_DIR] [N]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
N=${2:-10000}
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (scripts/setup.sh installs it)" >&2; exit 1; }

for ((i = 0; i < N; i++)); do
  echo "{\"call\":\"lumenforge.savetoreg\",\"args\":\"\\\"name$i\\\",\\\"value $i\\\"\"}"
  echo "{\"call\":\"lumenforge.loadfromreg\",\"args\":\"\\\"name$i\\\",r\"}"
done >"$WORK/console.in"

{
  echo "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA busy_timeout=30000;"
  echo "CREATE TABLE keys(root INTEGER NOT NULL, path TEXT NOT NULL, parent TEXT NOT NULL, name TEXT NOT NULL,"
  echo "  PRIMARY KEY(root, path)) WITHOUT ROWID;"
  echo "CREATE INDEX keys_by_parent ON keys(root, parent);"
  echo "CREATE TABLE vals(root INTEGER NOT NULL, path TEXT NOT NULL, folded TEXT NOT NULL, name TEXT NOT NULL,"
  echo "  type INTEGER NOT NULL, data, PRIMARY KEY(root, path, folded)) WITHOUT ROWID;"
  for ((i = 0; i < N; i++)); do
    echo "BEGIN IMMEDIATE;"
    echo "INSERT OR IGNORE INTO keys VALUES(2, 'software', '', 'Software');"
    echo "INSERT OR IGNORE INTO keys VALUES(2, 'software\\lumenforge', 'software', 'lumenforge');"
    echo "INSERT OR REPLACE INTO vals VALUES(2, 'software\\lumenforge', 'name$i', 'name$i', 1, 'value $i');"
    echo "COMMIT;"
    echo "SELECT type, data FROM vals WHERE root = 2 AND path = 'software\\lumenforge' AND folded = 'name$i';"
  done
} >"$WORK/sqlite.sql"

best_of_three() {  # nanoseconds of the fastest of three runs of "${@:2}" < $1 on a fresh store
  local input=$1 best=0
  shift
  for _ in 1 2 3; do
    rm -rf "$WORK/config" "$WORK/plain.sqlite"*
    local t0 t1; t0=$(date +%s%N)
    "$@" <"$input" >/dev/null
    t1=$(date +%s%N)
    ((best == 0 || t1 - t0 < best)) && best=$((t1 - t0))
  done
  echo "$best"
}

ours=$(best_of_three "$WORK/console.in" env XDG_CONFIG_HOME="$WORK/config" "$BUILD/bin/lumenforge" bridge)
plain=$(best_of_three "$WORK/sqlite.sql" sqlite3 "$WORK/plain.sqlite")
awk -v n="$N" -v o="$ours" -v p="$plain" 'BEGIN {
  printf "sqlite3 (reference):        %.2f us per round trip\n", p / n / 1000
  printf "savetoreg + loadfromreg:    %.2f us per round trip\n", o / n / 1000
  printf "ratio: %.2fx (target <= 1.5x)\n", o / p
}'
