#!/usr/bin/env bash
# Memory of the Release program over a long run of mixed requests: the welcome page, client reads
# (one client by its key) and writes (new clients and updates),
# sent by keep-alive clients over loopback against a database of its own. Reports the resident
# memory (RSS) after start-up, after a warm-up, and at the end, and the growth from the warm-up to
# the end: memory that a leak takes grows with the requests, memory that caches and pools take
# does not. Also the requests/s and whether any request failed.
#
# Every request here sends its credentials and no session cookie, so every one opens a session,
# which the server keeps for an hour up to its bound (web::SessionStore::kMaxSessions, 100,000,
# about 10 MB). Before the warm-up, wrk fills the session table to that bound with GET /api/ at
# full speed; the memory after start-up and after the fill are both shown.
#
# The program reads the bench database from the FIREBIRD section of its own Korvel.ini. It runs
# on this machine's network (Firebird listens on its loopback only), so port 5201 must be free.
# Needs the local Firebird server (scripts/firebird-up.sh, run here when root).
# Environment: REQUESTS (default 100000), WARMUP (default 5000), CLIENTS (default 8), ROWS
# (clients in the database at the start, default 1000), FILL (wrk time for the session table,
# default 6s), JOBS (build jobs, default 2).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
cd "$BENCH_ROOT"
REQUESTS=${REQUESTS:-100000}
WARMUP=${WARMUP:-5000}
CLIENTS=${CLIENTS:-8}
ROWS=${ROWS:-1000}

bench_tools curl:curl python3:python3 wrk:wrk
bench_build
if [[ $(id -u) -eq 0 ]]; then ./scripts/firebird-up.sh; fi
bench_port_free "$BENCH_PORT" "this benchmark runs the program on this machine's network, where Firebird is"
bench_workdir soak
bench_client_database soak "$ROWS" "'Cliente ' || :i"

bench_runtime "$BENCH_WORK/talvane" Server=localhost Port=3050 "Database=$DB" User_Name=SYSDBA \
    Password=lanternfy
bench_start_program "$BENCH_WORK/talvane"
PROGRAM=$BENCH_PID
bench_wait_port "$BENCH_PORT" "$PROGRAM"
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM/status"; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$PROGRAM/status"; }

START_RSS=$(rss)
bench_say "filling the session table: GET /api/ for ${FILL:-6s} (wrk, 64 connections)"
timeout 60 wrk -t2 -c64 -d"${FILL:-6s}" -H "$BENCH_AUTH" "http://127.0.0.1:$BENCH_PORT/api/" \
    >"$BENCH_WORK/fill.txt"
FILLED=$(awk '/requests in/ { print $1 }' "$BENCH_WORK/fill.txt")
((FILLED >= 100000)) || bench_fail "only $FILLED requests filled the session table (100000 needed)"
FILL_RSS=$(rss)
bench_say "warm-up: $WARMUP requests, $CLIENTS clients"
python3 "$BENCH_ROOT/bench/soak/mixed.py" "$BENCH_PORT" "$WARMUP" "$CLIENTS" "$ROWS" warm \
    >"$BENCH_WORK/warmup.txt" || bench_fail "the warm-up failed: $(tail -n 3 "$BENCH_WORK/warmup.txt")"
WARM_RSS=$(rss)
bench_say "soak: $REQUESTS requests, $CLIENTS clients"
python3 "$BENCH_ROOT/bench/soak/mixed.py" "$BENCH_PORT" "$REQUESTS" "$CLIENTS" "$ROWS" soak \
    >"$BENCH_WORK/soak.txt" || bench_fail "the soak failed: $(tail -n 3 "$BENCH_WORK/soak.txt")"
kill -0 "$PROGRAM" 2>/dev/null || bench_fail "the program ended during the soak"
END_RSS=$(rss)
END_THREADS=$(threads)

cat "$BENCH_WORK/soak.txt"
awk -v s="$START_RSS" -v f="$FILL_RSS" -v n="$FILLED" -v w="$WARM_RSS" -v e="$END_RSS" \
    -v t="$END_THREADS" 'BEGIN {
  printf "memory (RSS): %.1f MB after start-up, %.1f MB with the session table full (%d requests),\n",
      s / 1024, f / 1024, n
  printf "              %.1f MB after the warm-up, %.1f MB at the end\n", w / 1024, e / 1024
  printf "growth from the warm-up to the end: %+.2f %%\n", (e - w) * 100 / w
  printf "threads at the end: %d\n", t
}'
