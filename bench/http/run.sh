#!/usr/bin/env bash
# HTTP throughput of GET /api/ (the welcome page) served by the Release program, next to nginx
# serving a static page of the same bytes, on this machine, loopback only. wrk at 64 connections,
# with and without keep-alive, with the program's Basic credentials. A third row shows the HTTP
# server alone (bench_http_server: the same page, no engine), to tell the server's cost from the
# engine's. Runs go in rounds (program, nginx, server alone) so all see the same machine load;
# prints the medians of requests/s and of each latency percentile, and the ratios to nginx.
# The engine's own cost per request, without sockets, is measured by bench_http_handle (Google
# Benchmark; cmake --build build-bench --target bench_http_handle after a run of this script).
#
# Then IDLE connections that never send a byte are opened to the program: its threads and memory
# before and while they are open, and whether a real client is served meanwhile.
#
# Environment: DURATION (per run, default 10s), RUNS (rounds, default 3), CONNECTIONS (default
# 64), THREADS (wrk, default 2), ALONE=0 leaves out the server alone, IDLE (default 10000), JOBS
# (build, default 2).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
cd "$BENCH_ROOT"
DURATION=${DURATION:-10s}
RUNS=${RUNS:-3}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-2}
ALONE=${ALONE:-1}
IDLE=${IDLE:-10000}

if [[ -z ${TALVANE_BENCH_NETNS:-} ]]; then
    bench_tools wrk:wrk nginx:nginx curl:curl python3:python3
    bench_build
    if [[ $ALONE == 1 ]]; then
        # build-bench/ once held a build of bench/ alone; such a cache is of no use now.
        if [[ -f build-bench/CMakeCache.txt ]] &&
            ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$BENCH_ROOT" build-bench/CMakeCache.txt; then
            rm -rf build-bench
        fi
        { cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF \
            -DTALVANE_BENCH=ON &&
            cmake --build build-bench --target bench_http_server -j "$BENCH_JOBS"; } >/dev/null ||
            bench_fail "bench_http_server does not build"
    fi
fi
bench_isolate "$@"
bench_workdir http
W=$BENCH_WORK
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
CURL=(curl -s --max-time 10 -H "$BENCH_AUTH")

# --- the program ------------------------------------------------------------------------------
bench_runtime "$W/talvane"
bench_start_program "$W/talvane"
PROGRAM=$BENCH_PID
bench_wait_port "$BENCH_PORT" "$BENCH_PID"
declare -A URL
URL[talvane]="http://127.0.0.1:$BENCH_PORT/api/"
"${CURL[@]}" -o "$W/page.html" -w '%{http_code}' "${URL[talvane]}" | grep -qx 200 ||
    bench_fail "the program does not answer GET /api/"
SIZE=$(stat -c %s "$W/page.html")
SERVERS=(talvane nginx)

# --- nginx with the same page -----------------------------------------------------------------
NGPORT=$(bench_free_port)
mkdir -p "$W/www/api" "$W/tmp"
cp "$W/page.html" "$W/www/api/index.html"
chmod -R a+rX "$W" # nginx workers started by root run as nobody
cat >"$W/nginx.conf" <<EOF
worker_processes auto;
pid $W/nginx.pid;
error_log $W/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_requests 1000000;
    client_body_temp_path $W/tmp;
    proxy_temp_path $W/tmp;
    fastcgi_temp_path $W/tmp;
    uwsgi_temp_path $W/tmp;
    scgi_temp_path $W/tmp;
    default_type text/html;
    server {
        listen 127.0.0.1:$NGPORT;
        root $W/www;
        index index.html;
    }
}
EOF
bench_start "$W/nginx.log" "$NGINX" -c "$W/nginx.conf" -g 'daemon off;'
bench_wait_port "$NGPORT" "$BENCH_PID"
URL[nginx]="http://127.0.0.1:$NGPORT/api/"

# --- the HTTP server alone with the same page -------------------------------------------------
if [[ $ALONE == 1 ]]; then
    APORT=$(bench_free_port)
    bench_start "$W/alone.log" build-bench/bin/bench_http_server "$APORT" "$W/page.html"
    bench_wait_port "$APORT" "$BENCH_PID"
    URL[alone]="http://127.0.0.1:$APORT/api/"
    SERVERS+=(alone)
fi

for name in "${SERVERS[@]}"; do
    [[ $("${CURL[@]}" -o /dev/null -w '%{http_code} %{size_download}' "${URL[$name]}") == "200 $SIZE" ]] ||
        bench_fail "$name does not serve the $SIZE-byte page"
done

# --- runs -------------------------------------------------------------------------------------
PCTS=(50% 75% 90% 99%)
run() { # server mode round
    local extra=() out="$W/$1-$2-$3.txt"
    [[ $2 == keepalive ]] || extra=(-H 'Connection: close')
    timeout 120 wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency -H "$BENCH_AUTH" \
        "${extra[@]}" "${URL[$1]}" >"$out"
    grep -E 'Socket errors|Non-2xx' "$out" | sed "s/^/$1 $2 round $3: /" >>"$W/errors.txt" || true
}
# Median over the rounds of one figure: "Requests/sec:" or a latency percentile, in ms.
median_of() { # server mode label
    local f
    for f in "$W/$1-$2-"*.txt; do
        if [[ $3 == rps ]]; then
            awk '/^Requests\/sec:/ { print $2 }' "$f"
        else
            awk -v p="$3" '/Latency Distribution/ { on = 1; next }
                on && $1 == p { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
                    print v * (u == "us" ? 0.001 : u == "s" ? 1000 : 1); exit }' "$f"
        fi
    done | bench_median
}

bench_say "program: build/bin/talvane on port $BENCH_PORT${TALVANE_BENCH_NETNS:+ (own network namespace)}; nginx on port $NGPORT${APORT:+; server alone on port $APORT}; page $SIZE bytes"
bench_say "wrk: $CONNECTIONS connections, $THREADS threads, $DURATION per run, $RUNS rounds"
for ((round = 1; round <= RUNS; round++)); do
    for mode in keepalive close; do
        for name in "${SERVERS[@]}"; do run "$name" "$mode" "$round"; done
    done
done

printf '\n%-10s %-8s %11s' mode server 'requests/s'
labels=("${PCTS[@]%\%}")
printf ' %9s' "${labels[@]/#/p}"
printf '   (latency in ms; medians of %d runs)\n' "$RUNS"
for mode in keepalive close; do
    for name in "${SERVERS[@]}"; do
        printf '%-10s %-8s %11.0f' "$mode" "$name" "$(median_of "$name" "$mode" rps)"
        for p in "${PCTS[@]}"; do printf ' %9.2f' "$(median_of "$name" "$mode" "$p")"; done
        printf '\n'
    done
    for name in "${SERVERS[@]:0:1}" "${SERVERS[@]:2}"; do
        awk -v a="$(median_of "$name" "$mode" rps)" -v b="$(median_of nginx "$mode" rps)" \
            -v m="$mode" -v n="$name" 'BEGIN { printf "%-10s %s / nginx: %.2f\n", m, n, (b > 0 ? a / b : 0) }'
    done
done
if [[ -s $W/errors.txt ]]; then
    printf '\nwrk reported errors:\n'
    cat "$W/errors.txt"
fi

# --- idle connections -------------------------------------------------------------------------
# What IDLE connections that never send a byte cost the program, and whether a real client is
# still served while they are open.
status_of() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
threads_before=$(status_of "$PROGRAM" Threads)
rss_before=$(status_of "$PROGRAM" VmRSS)
coproc IDLERS { python3 "$BENCH_ROOT/bench/http/idle.py" "$BENCH_PORT" "$IDLE"; }
read -r idle_open idle_refused <&"${IDLERS[0]}"
sleep 1 # the server takes in what the kernel queued
threads_idle=$(status_of "$PROGRAM" Threads)
rss_idle=$(status_of "$PROGRAM" VmRSS)
real=$("${CURL[@]}" -o /dev/null -w '%{http_code} %{time_total}' "${URL[talvane]}" || echo "000 -")
eval "exec ${IDLERS[1]}>&-" # the idle connections close
read -r idle_closed <&"${IDLERS[0]}" || idle_closed=?
wait "$IDLERS_PID" 2>/dev/null || true
printf '\n%d idle connections (%d refused by the system, %d closed by the program meanwhile):\n' \
    "$idle_open" "$idle_refused" "$idle_closed"
awk -v t0="$threads_before" -v t1="$threads_idle" -v r0="$rss_before" -v r1="$rss_idle" \
    -v n="$idle_open" 'BEGIN {
  printf "  program threads %d before, %d while they are open\n", t0, t1
  printf "  program memory (RSS) %.1f MB before, %.1f MB while they are open (%.1f KB each)\n",
      r0 / 1024, r1 / 1024, (n > 0 ? (r1 - r0) / n : 0)
}'
printf '  a real client meanwhile: GET /api/ answered %s in %s s\n' "${real% *}" "${real#* }"
