#!/usr/bin/env bash
# The database families through the headless console against the engines' own clients, side by
# side (medians of 5 runs). Start-up is subtracted on both sides: a console session that only
# opens the database, and the reference client running a trivial statement.
#   export of ROWS SQLite rows (getdelfromdb)    vs sqlite3 with .separator , ;         (target <= 2x)
#   INSERTS single inserts (rundbquery)             vs sqlite3 reading the same statements (<= 1.5x)
#   compaction of 10*ROWS rows, 3/4 deleted       vs sqlite3 VACUUM INTO and mv            (<= 1.2x)
#   mysqlgetresults of ROWS rows                   vs mariadb -B -N -e                      (<= 1.5x)
# The MariaDB server is a throw-away one on 127.0.0.1 (tests/unit/data/mariadb_server.sh).
# Usage: bench/data_bench.sh [BUILD_DIR]   (ROWS=10000, INSERTS=2000 by default)
set -euo pipefail
if [ "${1:-}" = --help ]; then sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
source "$(dirname "$0")/lib.sh"
ROWS=${ROWS:-10000}
INSERTS=${INSERTS:-2000}  # each its own transaction, so disk-bound; INSERTS=10000 for the full case
SERVER="$HERE/../tests/unit/data/mariadb_server.sh"
trap '"$SERVER" stop "$WORK/mariadb" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT

rows_sql() {
  echo "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, note TEXT);"
  echo "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)"
  echo "INSERT INTO t SELECT i, 'player ' || i, i * 1.5, hex(randomblob(16)) FROM n;"
}
rows_sql | sqlite3 "$WORK/export.db"
# Exports are repeated in one session (and the query in one sqlite3 run) so that start-up noise
# on a busy machine does not swamp them.
REPEAT=20
printf '%s\n' '{"set":{"q":"SELECT id, name, score, note FROM t"}}' \
  "{\"call\":\"lumenforge.connecttodb_abs\",\"args\":\"\\\"$WORK/export.db\\\",\\\"\\\"\"}" >"$WORK/open.in"
cp "$WORK/open.in" "$WORK/export.in"
echo ".separator , ;" >"$WORK/export.sql"
for ((i = 0; i < REPEAT; i++)); do
  printf '%s\n' '{"call":"lumenforge.selectfromdb","args":"q"}' '{"call":"lumenforge.getdelfromdb","args":"r,\"\",\"\""}' \
    >>"$WORK/export.in"
  echo "SELECT id, name, score, note FROM t;" >>"$WORK/export.sql"
done

# Inserts: the same statements for both, each its own transaction.
echo "CREATE TABLE s(a INTEGER, b TEXT);" >"$WORK/insert.sql"
printf "{\"call\":\"lumenforge.connecttodb_abs\",\"args\":\"\\\\\"%s\\\\\",\\\\\"\\\\\"\"}\n" "$WORK/insert.db" >"$WORK/insert.in"
for ((i = 0; i < INSERTS; i++)); do
  echo "INSERT INTO s VALUES ($i, 'row $i');" >>"$WORK/insert.sql"
done
# Commas split arguments: the console reads each statement from a variable.
awk 'NR > 1 { gsub(/"/, "\\\""); printf "{\"set\":{\"q\":\"%s\"}}\n{\"call\":\"lumenforge.rundbquery\",\"args\":\"q\"}\n", $0 }' \
  "$WORK/insert.sql" >>"$WORK/insert.in"
fresh_insert_db() { rm -f "$WORK/insert.db"; sqlite3 "$WORK/insert.db" "CREATE TABLE s(a INTEGER, b TEXT);"; }
console_inserts() { fresh_insert_db; console "$WORK/insert.in"; }
sqlite_inserts() { rm -f "$WORK/insert.db"; sqlite3 "$WORK/insert.db" <"$WORK/insert.sql"; }

# Compaction of a file with most of its rows deleted.
(ROWS=$((ROWS * 10)) rows_sql; echo "DELETE FROM t WHERE id % 4 <> 0;") | sqlite3 "$WORK/compact.src"
compact_fixture() { cp "$WORK/compact.src" "$WORK/compact.db"; }
printf '{"call":"lumenforge.compactdb","args":"\\"%s\\",\\"2000\\""}\n' "$WORK/compact.db" >"$WORK/compact.in"
console_compact() { compact_fixture; console "$WORK/compact.in"; }
sqlite_compact() {
  compact_fixture
  rm -f "$WORK/compact.tmp"
  sqlite3 "$WORK/compact.db" "VACUUM INTO '$WORK/compact.tmp'" && mv "$WORK/compact.tmp" "$WORK/compact.db"
}
fixture_only() { compact_fixture; }

opened=$(median_ns console "$WORK/open.in")
export_ns=$((($(median_ns console "$WORK/export.in") - opened) / REPEAT))
sqlite_start=$(median_ns sqlite3 "$WORK/export.db" "SELECT 1")
sqlite_export() { sqlite3 "$WORK/export.db" <"$WORK/export.sql"; }
export_ref=$((($(median_ns sqlite_export) - sqlite_start) / REPEAT))
insert_ns=$(($(median_ns console_inserts) - opened))
insert_ref=$(($(median_ns sqlite_inserts) - sqlite_start))
fixture=$(median_ns fixture_only)
compact_ns=$(($(median_ns console_compact) - opened - fixture))
compact_ref=$(($(median_ns sqlite_compact) - fixture - sqlite_start))

port=$("$SERVER" start "$WORK/mariadb")
mariadb --no-defaults -h 127.0.0.1 -P "$port" -u lf -p'lf pw;x' lf -e "
  CREATE TABLE t(id INT PRIMARY KEY, name VARCHAR(40), score DOUBLE, note VARCHAR(40));
  INSERT INTO t SELECT seq, CONCAT('player ', seq), seq * 1.5, MD5(seq) FROM seq_1_to_$ROWS;"
printf '%s\n' '{"set":{"pw":"lf pw;x","q":"SELECT id, name, score, note FROM t"}}' \
  "{\"call\":\"lumenforge.mysqlconnect\",\"args\":\"\\\"127.0.0.1\\\",\\\"$port\\\",\\\"false\\\",\\\"lf\\\",pw,\\\"lf\\\",r\"}" \
  '{"call":"lumenforge.mysqlquery","args":"q,r"}' '{"call":"lumenforge.mysqlgetresults","args":"\"\",\"\",r"}' \
  >"$WORK/mysql.in"
printf '%s\n' "{\"call\":\"lumenforge.mysqlconnect\",\"args\":\"\\\"127.0.0.1\\\",\\\"$port\\\",\\\"false\\\",\\\"lf\\\",pw,\\\"lf\\\",r\"}" \
  | sed '1i {"set":{"pw":"lf pw;x"}}' >"$WORK/mysql_connect.in"
connect_only=$(median_ns console "$WORK/mysql_connect.in")
mysql_ns=$(($(median_ns console "$WORK/mysql.in") - connect_only))
mysql_ref=$(median_ns mariadb --no-defaults -h 127.0.0.1 -P "$port" -u lf -p'lf pw;x' lf -B -N -e "SELECT id, name, score, note FROM t")
mysql_conn_ref=$(median_ns mariadb --no-defaults -h 127.0.0.1 -P "$port" -u lf -p'lf pw;x' lf -B -N -e "DO 1")
mysql_ref=$((mysql_ref - mysql_conn_ref))

ms() { awk -v n="$1" 'BEGIN { printf "%.1f ms", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
printf '%-40s %12s %12s %8s\n' case lumenforge reference ratio
printf '%-40s %12s %12s %8s\n' "export $ROWS rows (getdelfromdb)" "$(ms "$export_ns")" "$(ms "$export_ref")" "$(ratio "$export_ns" "$export_ref")"
printf '%-40s %12s %12s %8s\n' "$INSERTS inserts (rundbquery)" "$(ms "$insert_ns")" "$(ms "$insert_ref")" "$(ratio "$insert_ns" "$insert_ref")"
printf '%-40s %12s %12s %8s\n' "compaction, $((ROWS * 10)) rows (compactdb)" "$(ms "$compact_ns")" "$(ms "$compact_ref")" "$(ratio "$compact_ns" "$compact_ref")"
printf '%-40s %12s %12s %8s\n' "mysqlgetresults $ROWS rows (less connect)" "$(ms "$mysql_ns")" "$(ms "$mysql_ref")" "$(ratio "$mysql_ns" "$mysql_ref")"
