#!/usr/bin/env bash
# Receipts per second and bytes per second of the receipt printer's decoding of a typical
# 40-line card receipt (bench/posprinter/CupomTipico.h): join, code page 850, line ends, tags
# and commands of the Diebold model, in the Release build, without any port I/O. "bytes_per_second"
# counts the receipt's text as given (UTF-8), "out_bytes/receipt" what goes to the printer.
#
# The rates are per CPU second of the one benchmark thread (Google Benchmark's CPU time). Also builds
# bench_posprinter_receipt and receipt-preview, which draw the same receipt (see the README).
#
# Environment: REPETITIONS (default 5), JOBS (build, default 2).
set -euo pipefail
cd "$(dirname "$0")/../.."
REPETITIONS=${REPETITIONS:-5}
JOBS=${JOBS:-2}
./scripts/install-deps.sh
{ cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF -DTALVANE_BENCH=ON &&
    cmake --build build-bench --target bench_posprinter_decode bench_posprinter_receipt receipt-preview -j "$JOBS"; } >/dev/null
exec build-bench/bin/bench_posprinter_decode --benchmark_repetitions="$REPETITIONS" \
    --benchmark_report_aggregates_only=true
