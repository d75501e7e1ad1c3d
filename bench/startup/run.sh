#!/usr/bin/env bash
# Start-up time (program start to port 5201 accepting connections) and idle memory (RSS)
# of the Release program without a display. Each run happens in a network namespace of its
# own when possible, so a copy already serving 5201 on this machine does not get in the way.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
RUNS=${RUNS:-5}

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF >/dev/null
cmake --build build --target talvane -j "$(nproc)" >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp build/bin/talvane "$WORK/"
cp config/Korvel.ini.example "$WORK/Korvel.ini"
: >"$WORK/KORVEL_LOG.txt"

measure() {
    cd "$1"
    ip link set lo up 2>/dev/null || true
    for run in $(seq 1 "$2"); do
        start=$(date +%s%N)
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TEMP="$1" ./talvane >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 1 5000); do
            if (exec 3<>/dev/tcp/127.0.0.1/5201) 2>/dev/null; then break; fi
            sleep 0.001
        done
        end=$(date +%s%N)
        sleep 3
        curl -s -o /dev/null -u user:852 http://127.0.0.1:5201/api/
        sleep 1
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        awk -v r="$run" -v ms=$(((end - start) / 1000000)) -v kb="$rss" \
            'BEGIN { printf "run %d: start to listening %4d ms, idle RSS %6.1f MB\n", r, ms, kb / 1024 }'
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
}
export -f measure

if [[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null; then
    unshare -n bash -c "measure '$WORK' $RUNS"
else
    measure "$WORK" "$RUNS"
fi
echo "targets: under 500 ms to listening, under 40 MB idle"
