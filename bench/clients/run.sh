#!/usr/bin/env bash
# GET /api/clientes over 10,000 client rows, end to end (curl, loopback HTTP, Basic
# authentication, the Release program, its connection to Firebird, the query, JSON), against
# isql-fb running the program's own query over the same rows of the same database in the same
# run. Both clients are new processes that connect anew each time; runs alternate so both see
# the same machine load. Prints the median time of each, in milliseconds, and the ratio.
# Then GET /api/clientes/{id} (one row by its key) as many times as it goes, from wrk with
# keep-alive connections: requests/s and latency, the medians of ONE_RUNS runs. There the
# database connection is most of the cost of a request.
#
# The program reads the bench database from the FIREBIRD section of its own Korvel.ini. It runs
# on this machine's network (Firebird listens on its loopback only), so port 5201 must be free.
# Needs the local Firebird server (scripts/firebird-up.sh, run here when root).
# Environment: ROWS (default 10000), RUNS (default 15), JOBS (build jobs, default 2);
# for GET /api/clientes/{id}: ONE_RUNS (default 3), DURATION (per run, default 10s),
# CONNECTIONS (default 8), THREADS (wrk, default 2).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
cd "$BENCH_ROOT"
ROWS=${ROWS:-10000}
RUNS=${RUNS:-15}
ONE_RUNS=${ONE_RUNS:-3}
DURATION=${DURATION:-10s}
CONNECTIONS=${CONNECTIONS:-8}
THREADS=${THREADS:-2}
FB=(-user SYSDBA -password lanternfy)

bench_tools curl:curl python3:python3 wrk:wrk
bench_build
if [[ $(id -u) -eq 0 ]]; then ./scripts/firebird-up.sh; fi
# Not in a network namespace of its own: the program must reach Firebird on 127.0.0.1:3050.
bench_port_free "$BENCH_PORT" "this benchmark runs the program on this machine's network, where Firebird is"
bench_workdir clients
bench_client_database clients "$ROWS" "'Cliente ' || lpad(mod(:i * 7919, $ROWS), 5, '0') || ' José d''Ávila Conceição'"

bench_runtime "$BENCH_WORK/talvane" Server=localhost Port=3050 "Database=$DB" User_Name=SYSDBA \
    Password=lanternfy
bench_start_program "$BENCH_WORK/talvane"
bench_wait_port "$BENCH_PORT" "$BENCH_PID"
URL="http://127.0.0.1:$BENCH_PORT/api/clientes"
CURL=(curl -s --max-time 60 -H "$BENCH_AUTH")

# The same rows both ways before timing anything.
"${CURL[@]}" "$URL" -o "$BENCH_WORK/clientes.json"
count=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$BENCH_WORK/clientes.json" 2>/dev/null || echo none)
if [[ $count != "$ROWS" ]]; then
    head -c 300 "$BENCH_WORK/clientes.json" >&2
    echo >&2
    bench_fail "GET /api/clientes gave $count clients instead of $ROWS"
fi
# The program's query, with the program's connection character set.
printf 'select registro, nome, cgc, ie from clifor order by nome;\n' >"$BENCH_WORK/select.sql"
ISQL=(timeout 60 isql-fb -q "${FB[@]}" -ch WIN1252 -i "$BENCH_WORK/select.sql" "localhost/3050:$DB")
"${ISQL[@]}" >"$BENCH_WORK/isql.txt"
isql_rows=$(grep -c 'Cliente ' "$BENCH_WORK/isql.txt" || true)
[[ $isql_rows == "$ROWS" ]] || bench_fail "isql-fb listed $isql_rows rows instead of $ROWS"

bench_say "$RUNS runs each, alternating"
for ((i = 0; i < RUNS; i++)); do
    t0=$(date +%s%N)
    "${CURL[@]}" -o /dev/null "$URL"
    t1=$(date +%s%N)
    "${ISQL[@]}" >/dev/null
    t2=$(date +%s%N)
    echo $(((t1 - t0) / 1000)) >>"$BENCH_WORK/http.txt"
    echo $(((t2 - t1) / 1000)) >>"$BENCH_WORK/isql.txt.times"
done
http_us=$(bench_median <"$BENCH_WORK/http.txt")
isql_us=$(bench_median <"$BENCH_WORK/isql.txt.times")
size=$(stat -c %s "$BENCH_WORK/clientes.json")

awk -v n="$ROWS" -v r="$RUNS" -v h="$http_us" -v q="$isql_us" -v s="$size" 'BEGIN {
  printf "%d clients, median of %d runs each\n", n, r
  printf "GET /api/clientes (HTTP, %d bytes of JSON): %8.1f ms\n", s, h / 1000
  printf "isql-fb, the same query over the same rows:  %8.1f ms\n", q / 1000
  printf "ratio HTTP / isql-fb:                        %8.2f\n", h / q
}'

# --- one client by its key --------------------------------------------------------------------
ID=$((ROWS / 2))
ONE_URL="http://127.0.0.1:$BENCH_PORT/api/clientes/$ID"
"${CURL[@]}" -o "$BENCH_WORK/one.json" -w '%{http_code}' "$ONE_URL" | grep -qx 200 ||
    bench_fail "GET /api/clientes/$ID does not answer 200"
grep -q "\"Registro\":\"$ID\"" "$BENCH_WORK/one.json" ||
    bench_fail "GET /api/clientes/$ID does not give client $ID: $(head -c 200 "$BENCH_WORK/one.json")"
bench_say "GET /api/clientes/$ID: wrk, $CONNECTIONS connections, $THREADS threads, $DURATION per run, $ONE_RUNS runs"
for ((i = 1; i <= ONE_RUNS; i++)); do
    timeout 120 wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency -H "$BENCH_AUTH" \
        "$ONE_URL" >"$BENCH_WORK/one-$i.txt"
    grep -E 'Socket errors|Non-2xx' "$BENCH_WORK/one-$i.txt" | sed "s/^/run $i: /" \
        >>"$BENCH_WORK/one-errors.txt" || true
    kill -0 "$BENCH_PID" 2>/dev/null || bench_fail "the program ended during run $i"
done
one_rps=$(for f in "$BENCH_WORK"/one-*.txt; do awk '/^Requests\/sec:/ { print $2 }' "$f"; done | bench_median)
one_p50=$(for f in "$BENCH_WORK"/one-*.txt; do
    awk '/Latency Distribution/ { on = 1; next }
        on && $1 == "50%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
            print v * (u == "us" ? 0.001 : u == "s" ? 1000 : 1); exit }' "$f"
done | bench_median)
awk -v r="$one_rps" -v l="$one_p50" -v c="$CONNECTIONS" 'BEGIN {
  printf "GET /api/clientes/{id}, %d connections: %8.0f requests/s, median latency %.2f ms\n", c, r, l
}'
if [[ -s $BENCH_WORK/one-errors.txt ]]; then
    printf 'wrk reported errors (its time limit is 2 s per request):\n'
    cat "$BENCH_WORK/one-errors.txt"
fi
