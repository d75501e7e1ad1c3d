#!/usr/bin/env bash
# The whole test suite on a loaded machine: RUNS runs (default 3) of ctest -j JOBS (default 4)
# over the Debug build with sanitizers (build-test/, as scripts/test.sh builds it) while LOAD
# shell loops (default 2) burn CPU. Prints each run's failed tests and wall time, then the
# failures per run. QUIET=1 runs once without the loops: the suite's wall time on a quiet machine.
#
# It saturates the machine: on a shared one, run it rarely.
# Environment: RUNS, JOBS, LOAD, QUIET, BUILD (default build-test).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
RUNS=${RUNS:-3}
JOBS=${JOBS:-4}
LOAD=${LOAD:-2}
BUILD=${BUILD:-build-test}
if [[ ${QUIET:-0} == 1 ]]; then
    RUNS=1
    LOAD=0
fi

[[ -f $BUILD/CTestTestfile.cmake ]] || {
    echo "bench/suite: no test build in $BUILD/ (./scripts/test.sh makes one)" >&2
    exit 1
}
for up in scripts/firebird-up.sh scripts/cups-up.sh; do
    if [[ -x $up ]]; then "./$up" >/dev/null; fi
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

burners=()
stop_burners() {
    local pid
    for pid in "${burners[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    burners=()
}
trap stop_burners EXIT
for ((i = 0; i < LOAD; i++)); do
    (while :; do :; done) &
    burners+=("$!")
done

log=$(mktemp -d /tmp/talvane-suite-XXXXXX)
summary=()
for ((run = 1; run <= RUNS; run++)); do
    echo "== run $run of $RUNS: ctest -j$JOBS, $LOAD CPU-burning loops"
    start=$(date +%s)
    (cd "$BUILD" && ctest -j "$JOBS" --timeout 300 --output-on-failure) >"$log/run$run.txt" 2>&1 || true
    seconds=$(($(date +%s) - start))
    failed=$(grep -cE '^\s+[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' \
        "$log/run$run.txt" || true)
    grep -E 'tests passed|tests failed' "$log/run$run.txt" || true
    grep -E '^\s+[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' \
        "$log/run$run.txt" || true
    echo "   wall time ${seconds} s"
    summary+=("run $run: $failed failed, ${seconds} s")
done
stop_burners
echo "== failures per run (ctest output in $log/)"
printf '%s\n' "${summary[@]}"
