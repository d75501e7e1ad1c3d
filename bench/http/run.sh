#!/usr/bin/env bash
# HTTP throughput of GET /api/ against nginx serving a static page of the same size, on this
# machine, loopback only. wrk at 64 connections for 10 s each, with and without keep-alive,
# with the program's Basic credentials. Prints requests/s, latency percentiles and the ratios.
#
# The server measured is the program (target talvane in build/, on port 5201) when it can be
# built, otherwise bench_http_server (bench/http) on the same HTTP server: with the program's
# web module when the project builds, with a fixed page of its own when it does not.
# BENCH_SERVER=engine skips the program, BENCH_SERVER=bench measures the fixed page.
#
# Environment: DURATION (default 10s), CONNECTIONS (default 64), THREADS (wrk, default 2).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
DURATION=${DURATION:-10s}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-2}
AUTH='Authorization: Basic dXNlcjo4NTI='
JOBS=${JOBS:-2}

# --- tools (installed only here, only when missing) -------------------------------------------
missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || missing+=(nginx)
command -v curl >/dev/null || missing+=(curl)
if ((${#missing[@]} > 0)); then
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
    # Keep the packages' own services (nginx on port 80) from starting on install.
    own_policy=""
    if [[ ! -e /usr/sbin/policy-rc.d ]]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
        $SUDO chmod +x /usr/sbin/policy-rc.d
        own_policy=yes
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
    if [[ -n $own_policy ]]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

WORK=$(mktemp -d /tmp/talvane-bench-http.XXXXXX)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() {  # url
    for _ in $(seq 1 100); do
        if curl -s -o /dev/null -H "$AUTH" "$1"; then return 0; fi
        sleep 0.2
    done
    echo "no answer from $1" >&2
    return 1
}

# --- the server measured ----------------------------------------------------------------------
# In order of preference: the program; the bench server with the program's web module (the whole
# engine, no windows); the bench server built on its own with a fixed page.
server_cmd=()
configured=""
if [[ ${BENCH_SERVER:-} != bench ]] &&
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_BENCH=ON \
        -DTALVANE_TESTS=OFF >"$WORK/configure.log" 2>&1; then
    configured=yes
fi
if [[ -n $configured && ${BENCH_SERVER:-} != engine ]] &&
    cmake --build build --target help 2>/dev/null | grep -q '^talvane:' &&
    cmake --build build --target talvane -j "$JOBS" >"$WORK/build.log" 2>&1; then
    PORT=5201
    server_cmd=(env QT_QPA_PLATFORM=offscreen "$ROOT/build/bin/talvane" /MINIMIZED)
    what="the program (build/bin/talvane)"
elif [[ -n $configured ]] &&
    cmake --build build --target bench_http_server -j "$JOBS" >"$WORK/build.log" 2>&1; then
    PORT=$(free_port)
    server_cmd=("$ROOT/build/bin/bench_http_server" "$PORT")
    what="bench_http_server with TMyWebModule"
else
    echo "== the project does not build here; measuring the server with a fixed page"
    cmake -S bench/http -B build/bench-http -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/bench-http --target bench_http_server -j "$JOBS" >/dev/null
    PORT=$(free_port)
    server_cmd=("$ROOT/build/bench-http/bench_http_server" "$PORT")
    what="bench_http_server with a fixed page"
fi
"${server_cmd[@]}" >"$WORK/server.log" 2>&1 &
PIDS+=($!)
URL="http://127.0.0.1:$PORT/api/"
wait_for "$URL"
curl -s -H "$AUTH" "$URL" -o "$WORK/page.html"
SIZE=$(stat -c %s "$WORK/page.html")

# --- nginx with a static page of the same size ------------------------------------------------
NGPORT=$(free_port)
mkdir -p "$WORK/www/api" "$WORK/tmp"
head -c "$SIZE" "$WORK/page.html" >"$WORK/www/api/index.html"
chmod -R a+rX "$WORK"  # nginx workers started by root run as nobody
cat >"$WORK/nginx.conf" <<EOF
worker_processes auto;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_requests 1000000;
    client_body_temp_path $WORK/tmp;
    proxy_temp_path $WORK/tmp;
    fastcgi_temp_path $WORK/tmp;
    uwsgi_temp_path $WORK/tmp;
    scgi_temp_path $WORK/tmp;
    default_type text/html;
    server {
        listen 127.0.0.1:$NGPORT;
        root $WORK/www;
        index index.html;
    }
}
EOF
"$NGINX" -c "$WORK/nginx.conf" -g 'daemon off;' &
PIDS+=($!)
NGURL="http://127.0.0.1:$NGPORT/api/"
wait_for "$NGURL"
if [[ $(curl -s -o /dev/null -w '%{http_code} %{size_download}' "$NGURL") != "200 $SIZE" ]]; then
    echo "nginx does not serve the page" >&2
    exit 1
fi

# --- runs -------------------------------------------------------------------------------------
declare -A RPS LAT
run() {  # name url keepalive|close
    local extra=()
    if [[ $3 == close ]]; then extra=(-H 'Connection: close'); fi
    local out="$WORK/$1-$3.txt"
    wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency -H "$AUTH" "${extra[@]}" "$2" >"$out"
    RPS[$1-$3]=$(awk '/^Requests\/sec:/ {print $2}' "$out")
    LAT[$1-$3]=$(awk '/Latency Distribution/ {on=1; next} on && /%/ {printf "%s=%s ", $1, $2} /requests in/ {on=0}' "$out")
    local errors
    errors=$(grep -E 'Socket errors|Non-2xx' "$out" || true)
    if [[ -n $errors ]]; then LAT[$1-$3]+=" [$errors]"; fi
}
echo "== server: $what on port $PORT; nginx on port $NGPORT; page $SIZE bytes"
echo "== wrk: $CONNECTIONS connections, $THREADS threads, $DURATION per run"
for mode in keepalive close; do
    run talvane "$URL" "$mode"
    run nginx "$NGURL" "$mode"
done

printf '\n%-10s %-10s %12s  %s\n' mode server 'requests/s' 'latency percentiles'
for mode in keepalive close; do
    for name in talvane nginx; do
        printf '%-10s %-10s %12s  %s\n' "$mode" "$name" "${RPS[$name-$mode]}" "${LAT[$name-$mode]}"
    done
    awk -v a="${RPS[talvane-$mode]}" -v b="${RPS[nginx-$mode]}" -v m="$mode" \
        'BEGIN { printf "%-10s ratio talvane/nginx: %.2f\n", m, (b > 0 ? a / b : 0) }'
done
