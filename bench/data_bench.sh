#!/usr/bin/env bash
# The database families through the headless console against the engines' own clients, side by
# side. Start-up is subtracted on both sides: a console session that only opens the database, and
# the reference client running a trivial statement. Exports are repeated 20 times in one session
# (and the query 20 times in one sqlite3 run) so that start-up noise does not swamp them.
#   export of ROWS SQLite rows (getdelfromdb)     vs sqlite3 with .separator , ;   (target <= 2x)
#   INSERTS single inserts (rundbquery)           vs sqlite3 reading the same statements (<= 1.5x)
#   compaction of 10*ROWS rows, 3/4 deleted       vs sqlite3 VACUUM INTO and mv      (<= 1.2x)
#   mysqlgetresults of ROWS rows                  vs mariadb -B -N -e               (<= 1.5x)
# The MariaDB server is a throw-away one on 127.0.0.1 (tests/unit/data/mariadb_server.sh).
#   ROWS=10000      rows exported and fetched (10 times as many for the compaction)
#   INSERTS=2000    single inserts, each its own transaction, so disk-bound (10000 for the full case)
# Usage: bash bench/data_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
ROWS=${ROWS:-10000}
INSERTS=${INSERTS:-2000}
need sqlite3 mariadb
need_built bin/lumenforge
SERVER="$HERE/../tests/unit/data/mariadb_server.sh"
on_exit '"$SERVER" stop "$WORK/mariadb" >/dev/null 2>&1'

rows_sql() {
  echo "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, note TEXT);"
  echo "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)"
  echo "INSERT INTO t SELECT i, 'player ' || i, i * 1.5, hex(randomblob(16)) FROM n;"
}
rows_sql | sqlite3 "$WORK/export.db"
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
# Fresh files are laid before each run, untimed (BEFORE_RUN).
fresh_insert_db() { rm -f "$WORK/insert.db"; sqlite3 "$WORK/insert.db" "CREATE TABLE s(a INTEGER, b TEXT);"; }
no_insert_db() { rm -f "$WORK/insert.db"; }
sqlite_inserts() { sqlite3 "$WORK/insert.db" <"$WORK/insert.sql"; }

# Compaction of a file with most of its rows deleted.
(ROWS=$((ROWS * 10)) rows_sql; echo "DELETE FROM t WHERE id % 4 <> 0;") | sqlite3 "$WORK/compact.src"
compact_fixture() { cp "$WORK/compact.src" "$WORK/compact.db"; rm -f "$WORK/compact.tmp"; }
printf '{"call":"lumenforge.compactdb","args":"\\"%s\\",\\"2000\\""}\n' "$WORK/compact.db" >"$WORK/compact.in"
sqlite_compact() {
  sqlite3 "$WORK/compact.db" "VACUUM INTO '$WORK/compact.tmp'" && mv "$WORK/compact.tmp" "$WORK/compact.db"
}

opened=$(median_ns console "$WORK/open.in")
export_ns=$((($(median_ns console "$WORK/export.in") - opened) / REPEAT))
sqlite_start=$(median_ns sqlite3 "$WORK/export.db" "SELECT 1")
sqlite_export() { sqlite3 "$WORK/export.db" <"$WORK/export.sql"; }
export_ref=$((($(median_ns sqlite_export) - sqlite_start) / REPEAT))
insert_ns=$(($(BEFORE_RUN=fresh_insert_db median_ns console "$WORK/insert.in") - opened))
insert_ref=$(($(BEFORE_RUN=no_insert_db median_ns sqlite_inserts) - sqlite_start))
compact_ns=$(($(BEFORE_RUN=compact_fixture median_ns console "$WORK/compact.in") - opened))
compact_ref=$(($(BEFORE_RUN=compact_fixture median_ns sqlite_compact) - sqlite_start))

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

ms() { ns_to_ms "$1"; }
report data.export_rows "$(ms "$export_ns")" ms "$(ms "$export_ref")" "<=2" "export $ROWS rows (getdelfromdb) / sqlite3"
report data.inserts "$(ms "$insert_ns")" ms "$(ms "$insert_ref")" "<=1.5" "$INSERTS inserts (rundbquery) / sqlite3"
report data.compaction "$(ms "$compact_ns")" ms "$(ms "$compact_ref")" "<=1.2" \
  "compaction, $((ROWS * 10)) rows (compactdb) / VACUUM INTO"
report data.mysqlgetresults "$(ms "$mysql_ns")" ms "$(ms "$mysql_ref")" "<=1.5" \
  "mysqlgetresults $ROWS rows, less connect / mariadb"
