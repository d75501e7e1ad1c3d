#!/usr/bin/env bash
# HTTP throughput of GET /api/ (the welcome page) served by the Release program, next to nginx
# serving a static page of the same bytes, on this machine, loopback only. wrk at 64 connections,
# with and without keep-alive, with the program's Basic credentials. A third row shows the HTTP
# server alone (bench_http_server: the same page, no engine), to tell the server's cost from the
# engine's. Runs go in rounds (program, nginx, server alone) so all see the same machine load;
# prints the medians of requests/s and of each latency percentile, and the ratios to nginx.
# nginx runs one worker per processor, as the program runs one socket thread per processor.
#
# Requests/s alone are a fair comparison only on a quiet machine: where other processes want the
# processors too, the scheduler shares them out by thread, so a server that keeps more threads
# busy (workers started for requests that waited, say) takes a larger share than nginx's workers
# and looks faster than it is. Each run therefore also measures the processor time the server
# used (requests per CPU second, which does not depend on the share it got), the processor time
# the rest of the machine took meanwhile (other: besides the server and wrk) and the server's
# threads at the end of the run; the summary warns when the machine was not quiet.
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
declare -A URL PID
PID[talvane]=$PROGRAM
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
worker_processes $(nproc);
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
PID[nginx]=$BENCH_PID
URL[nginx]="http://127.0.0.1:$NGPORT/api/"

# --- the HTTP server alone with the same page -------------------------------------------------
if [[ $ALONE == 1 ]]; then
    APORT=$(bench_free_port)
    bench_start "$W/alone.log" build-bench/bin/bench_http_server "$APORT" "$W/page.html"
    bench_wait_port "$APORT" "$BENCH_PID"
    PID[alone]=$BENCH_PID
    URL[alone]="http://127.0.0.1:$APORT/api/"
    SERVERS+=(alone)
fi

for name in "${SERVERS[@]}"; do
    [[ $("${CURL[@]}" -o /dev/null -w '%{http_code} %{size_download}' "${URL[$name]}") == "200 $SIZE" ]] ||
        bench_fail "$name does not serve the $SIZE-byte page"
done

# --- runs -------------------------------------------------------------------------------------
PCTS=(50% 75% 90% 99%)
# Sum over a server's process and its children (nginx's workers) of what a command prints for
# each: processor time (clock ticks) from /proc/PID/stat, threads from /proc/PID/status.
sum_of() { # pid what
    local p t=0 v
    for p in "$1" $(pgrep -P "$1" || true); do
        if [[ $2 == ticks ]]; then
            v=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)
        else
            v=$(awk '$1 == "Threads:" { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0)
        fi
        t=$((t + v))
    done
    echo "$t"
}
# Busy clock ticks of the whole machine.
machine_ticks() { awk '$1 == "cpu" { print $2 + $3 + $4 + $9; exit }' /proc/stat; }
run() { # server mode round
    local extra=() out="$W/$1-$2-$3.txt" server0 machine0 wrk_ticks
    [[ $2 == keepalive ]] || extra=(-H 'Connection: close')
    server0=$(sum_of "${PID[$1]}" ticks)
    machine0=$(machine_ticks)
    # wrk's own processor time: the clock ticks of the shell's waited-for children.
    wrk_ticks=$(timeout 120 bash -c 'wrk "$@" >"$0"; awk "{ print \$16 + \$17 }" /proc/$$/stat' \
        "$out" -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency -H "$BENCH_AUTH" \
        "${extra[@]}" "${URL[$1]}")
    local server=$(($(sum_of "${PID[$1]}" ticks) - server0)) machine=$(($(machine_ticks) - machine0))
    local seconds threads
    seconds=$(awk '/requests in/ { v = $4; sub(/s,?$/, "", v); print v; exit }' "$out")
    threads=$(sum_of "${PID[$1]}" threads)
    awk -v s="$server" -v m="$machine" -v w="$wrk_ticks" -v d="$seconds" -v t="$threads" \
        -v hz="$(getconf CLK_TCK)" -v n="$(nproc)" 'BEGIN {
        printf "Server CPU seconds: %.2f\n", s / hz
        printf "Other CPU share: %.1f\n", (d > 0 ? 100 * (m - s - w) / hz / d / n : 0)
        printf "Server threads: %d\n", t
    }' >>"$out"
    grep -E 'Socket errors|Non-2xx' "$out" | sed "s/^/$1 $2 round $3: /" >>"$W/errors.txt" || true
}
# Median over the rounds of one figure: "Requests/sec:" or a latency percentile, in ms.
median_of() { # server mode label
    local f
    for f in "$W/$1-$2-"*.txt; do
        case $3 in
            rps) awk '/^Requests\/sec:/ { print $2 }' "$f" ;;
            # requests per second of the server's own processor time
            cpu) awk '/^Requests\/sec:/ { r = $2 } /requests in/ { d = $4; sub(/s,?$/, "", d) }
                    /^Server CPU seconds:/ { c = $4 } END { print (c > 0 ? r * d / c : 0) }' "$f" ;;
            other) awk '/^Other CPU share:/ { print $4 }' "$f" ;;
            threads) awk '/^Server threads:/ { print $3 }' "$f" ;;
            *) awk -v p="$3" '/Latency Distribution/ { on = 1; next }
                on && $1 == p { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
                    print v * (u == "us" ? 0.001 : u == "s" ? 1000 : 1); exit }' "$f" ;;
        esac
    done | bench_median
}

bench_say "program: build/bin/talvane on port $BENCH_PORT${TALVANE_BENCH_NETNS:+ (own network namespace)}; nginx on port $NGPORT${APORT:+; server alone on port $APORT}; page $SIZE bytes"
bench_say "wrk: $CONNECTIONS connections, $THREADS threads, $DURATION per run, $RUNS rounds"
for ((round = 1; round <= RUNS; round++)); do
    for mode in keepalive close; do
        for name in "${SERVERS[@]}"; do run "$name" "$mode" "$round"; done
    done
done

printf '\n%-10s %-8s %11s %11s' mode server 'requests/s' 'req/CPU-s'
labels=("${PCTS[@]%\%}")
printf ' %9s' "${labels[@]/#/p}"
printf ' %8s %7s   (latency in ms; medians of %d runs)\n' threads 'other%' "$RUNS"
for mode in keepalive close; do
    for name in "${SERVERS[@]}"; do
        printf '%-10s %-8s %11.0f %11.0f' "$mode" "$name" "$(median_of "$name" "$mode" rps)" \
            "$(median_of "$name" "$mode" cpu)"
        for p in "${PCTS[@]}"; do printf ' %9.2f' "$(median_of "$name" "$mode" "$p")"; done
        printf ' %8.0f %7.1f\n' "$(median_of "$name" "$mode" threads)" "$(median_of "$name" "$mode" other)"
    done
    for name in "${SERVERS[@]:0:1}" "${SERVERS[@]:2}"; do
        awk -v a="$(median_of "$name" "$mode" rps)" -v b="$(median_of nginx "$mode" rps)" \
            -v c="$(median_of "$name" "$mode" cpu)" -v e="$(median_of nginx "$mode" cpu)" \
            -v m="$mode" -v n="$name" 'BEGIN { printf "%-10s %s / nginx: %.2f (per CPU second: %.2f)\n", m, n,
                (b > 0 ? a / b : 0), (e > 0 ? c / e : 0) }'
    done
done
busy=$(cat "$W"/*-*-*.txt | awk '/^Other CPU share:/ { if ($4 > m) m = $4 } END { print m + 0 }')
if awk -v b="$busy" 'BEGIN { exit !(b > 5) }'; then
    printf '\nNot a quiet machine: other processes took up to %.0f%% of the processors during a run;\n' "$busy"
    printf 'requests/s and their ratios depend on how the scheduler shared them out (see the top of\n'
    printf 'this script); the ratios per CPU second do not.\n'
fi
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
