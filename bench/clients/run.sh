#!/usr/bin/env bash
# GET /api/clientes over 10,000 client rows, end to end over HTTP (connection, query, JSON,
# Basic authentication, loopback HTTP), against isql-fb selecting the same rows from the same
# database in the same run. Prints the median time of each, in milliseconds, and the ratio.
#
# Needs the local Firebird server (scripts/firebird-up.sh, run here when root) and builds
# bench_clients_server (Release, build/bench-clients), which serves the program's web module.
# Environment: ROWS (default 10000), RUNS (default 15), JOBS (build jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
ROWS=${ROWS:-10000}
RUNS=${RUNS:-15}
JOBS=${JOBS:-2}
AUTH='Authorization: Basic dXNlcjo4NTI='
LOGIN=(-user SYSDBA -password lanternfy)

if [[ $(id -u) -eq 0 ]]; then ./scripts/firebird-up.sh; fi

WORK=$(mktemp -d /tmp/talvane-bench-clients.XXXXXX)
chmod 0777 "$WORK"  # the server (user firebird) creates the database file here
DB="$WORK/clients.fdb"
SERVER_PID=""
cleanup() {
  if [[ -n $SERVER_PID ]]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  printf "connect 'localhost/3050:%s' user 'SYSDBA' password 'lanternfy';\ndrop database;\n" \
    "$DB" | isql-fb -q >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "== database with $ROWS clients ($DB)"
{
  printf "set names UTF8;\n"
  printf "create database 'localhost/3050:%s' user 'SYSDBA' password 'lanternfy' " "$DB"
  printf "page_size 8192 default character set WIN1252;\n"
  cat db/schema.sql
  cat <<SQL
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < $ROWS) do
  begin
    i = i + 1;
    insert into clifor (registro, nome, cgc, ie)
    values ((select sequence_id from sp_get_sequence('CLIFOR', 1)),
            'Cliente ' || lpad(mod(:i * 7919, $ROWS), 5, '0') || ' José d''Ávila Conceição',
            '12.345.678/0001-' || lpad(mod(:i, 100), 2, '0'), 'ISENTO');
  end
end^
set term ; ^
commit;
SQL
} | isql-fb -q -bail >/dev/null

echo "== building bench_clients_server (Release, build/bench-clients)"
if ! { cmake -S bench/clients -B build/bench-clients -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build build/bench-clients --target bench_clients_server -j "$JOBS"; } >"$WORK/build.log" 2>&1; then
  tail -n 30 "$WORK/build.log" >&2
  exit 1
fi
SERVER="$ROOT/build/bench-clients/talvane/bin/bench_clients_server"
[[ -x $SERVER ]] || SERVER=$(find build/bench-clients -name bench_clients_server -type f | head -n 1)

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$SERVER" "$PORT" "$DB" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
URL="http://127.0.0.1:$PORT/api/clientes"
for _ in $(seq 1 100); do
  curl -s -o /dev/null -H "$AUTH" "http://127.0.0.1:$PORT/api/" && break
  sleep 0.2
done

curl -s -H "$AUTH" "$URL" -o "$WORK/clientes.json"
count=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$WORK/clientes.json")
if [[ $count != "$ROWS" ]]; then
  echo "GET /api/clientes gave $count clients instead of $ROWS:" >&2
  head -c 300 "$WORK/clientes.json" >&2
  exit 1
fi

printf 'select registro, nome, cgc, ie from clifor order by nome;\n' >"$WORK/select.sql"
isql-fb -q "${LOGIN[@]}" -i "$WORK/select.sql" "localhost/3050:$DB" >"$WORK/isql.txt"
isql_rows=$(grep -c 'Cliente ' "$WORK/isql.txt")
[[ $isql_rows == "$ROWS" ]] || { echo "isql-fb listed $isql_rows rows" >&2; exit 1; }

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

http_times=()
isql_times=()
for ((i = 0; i < RUNS; i++)); do  # interleaved, so both see the same machine load
  t0=$(now_ns)
  curl -s -H "$AUTH" -o /dev/null "$URL"
  t1=$(now_ns)
  isql-fb -q "${LOGIN[@]}" -i "$WORK/select.sql" "localhost/3050:$DB" >/dev/null
  t2=$(now_ns)
  http_times+=($(((t1 - t0) / 1000)))
  isql_times+=($(((t2 - t1) / 1000)))
done
http_us=$(printf '%s\n' "${http_times[@]}" | median)
isql_us=$(printf '%s\n' "${isql_times[@]}" | median)
size=$(stat -c %s "$WORK/clientes.json")

echo "== $ROWS clients, median of $RUNS runs each"
awk -v h="$http_us" -v q="$isql_us" -v s="$size" 'BEGIN {
  printf "GET /api/clientes (HTTP, %d bytes of JSON): %8.1f ms\n", s, h / 1000
  printf "isql-fb select of the same rows:             %8.1f ms\n", q / 1000
  printf "ratio HTTP / isql-fb:                        %8.2f\n", h / q
}'
