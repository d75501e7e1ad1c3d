#!/usr/bin/env bash
# Start-up time (program start to port 5201 accepting connections) and idle memory (RSS after
# the first request has been served and the program has gone quiet) of the Release program
# without a display, each run in a fresh runtime folder. Prints every run and the medians.
#
# Environment: RUNS (default 5), IDLE (seconds before reading the RSS, default 3), JOBS (build).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
cd "$BENCH_ROOT"
RUNS=${RUNS:-5}
IDLE=${IDLE:-3}

if [[ -z ${TALVANE_BENCH_NETNS:-} ]]; then
    bench_tools curl:curl
    bench_build
fi
bench_isolate "$@"
bench_workdir startup

bench_say "program: build/bin/talvane${TALVANE_BENCH_NETNS:+ (own network namespace)}, $RUNS runs"
for ((run = 1; run <= RUNS; run++)); do
    dir="$BENCH_WORK/run$run"
    bench_runtime "$dir"
    start=$(date +%s%N)
    bench_start_program "$dir"
    bench_wait_port "$BENCH_PORT" "$BENCH_PID"
    end=$(date +%s%N)
    curl -s --max-time 10 -o /dev/null -H "$BENCH_AUTH" "http://127.0.0.1:$BENCH_PORT/api/"
    sleep "$IDLE"
    ms=$(((end - start) / 1000000))
    kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$BENCH_PID/status")
    echo "$ms $kb" >>"$BENCH_WORK/figures.txt"
    awk -v r="$run" -v ms="$ms" -v kb="$kb" \
        'BEGIN { printf "run %d: start to listening %4d ms, idle RSS %6.1f MB\n", r, ms, kb / 1024 }'
    bench_stop "$BENCH_PID"
done
ms=$(awk '{ print $1 }' "$BENCH_WORK/figures.txt" | bench_median)
kb=$(awk '{ print $2 }' "$BENCH_WORK/figures.txt" | bench_median)
awk -v ms="$ms" -v kb="$kb" \
    'BEGIN { printf "median: start to listening %4d ms, idle RSS %6.1f MB\n", ms, kb / 1024 }'
echo "targets: under 500 ms to listening, under 40 MB idle"
