#!/usr/bin/env bash
# The movie storage commands against the sqlite3 command doing the same work: KEYS round trips
# of savetoreg and loadfromreg through the headless console, and the same key and value inserts
# (one transaction each) and selects on a store of the same schema and settings through sqlite3,
# each run on a fresh store (removed before the run, untimed). Counted per round trip.
# Target: <= 1.5x.
#   KEYS=10000   round trips (a value saved and read back under a key of its own)
# Usage: bash bench/registry_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
KEYS=${KEYS:-10000}
need sqlite3
need_built bin/lumenforge

for ((i = 0; i < KEYS; i++)); do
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
  for ((i = 0; i < KEYS; i++)); do
    echo "BEGIN IMMEDIATE;"
    echo "INSERT OR IGNORE INTO keys VALUES(2, 'software', '', 'Software');"
    echo "INSERT OR IGNORE INTO keys VALUES(2, 'software\\lumenforge', 'software', 'lumenforge');"
    echo "INSERT OR REPLACE INTO vals VALUES(2, 'software\\lumenforge', 'name$i', 'name$i', 1, 'value $i');"
    echo "COMMIT;"
    echo "SELECT type, data FROM vals WHERE root = 2 AND path = 'software\\lumenforge' AND folded = 'name$i';"
  done
} >"$WORK/sqlite.sql"

fresh_stores() { rm -rf "$XDG_CONFIG_HOME" "$WORK/plain.sqlite"*; }
console_store() { console "$WORK/console.in"; }
sqlite_store() { sqlite3 "$WORK/plain.sqlite" <"$WORK/sqlite.sql"; }
ours=$(BEFORE_RUN=fresh_stores median_ns console_store)
plain=$(BEFORE_RUN=fresh_stores median_ns sqlite_store)
report registry.roundtrip "$(ns_to_us $((ours / KEYS)))" us "$(ns_to_us $((plain / KEYS)))" "<=1.5" \
  "savetoreg + loadfromreg, per round trip / sqlite3"
