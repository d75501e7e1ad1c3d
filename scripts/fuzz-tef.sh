#!/usr/bin/env bash
# Fuzzes the reading of TEF response files and the field codec with libFuzzer, for a bounded
# time: ./scripts/fuzz-tef.sh [SECONDS] (300 by default). Builds with clang in build-fuzz/ (the
# folder of scripts/fuzz-posprinter.sh, whose libraries it shares), starting from the seed files
# in tests/tef/fuzz/corpus and keeping what it learns in build-fuzz/corpus-tef/. A finding is
# written to build-fuzz/ as crash-* (or leak-*, timeout-*) and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
DURATION=${1:-300}

./scripts/install-deps.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DTALVANE_TESTS=OFF -DTALVANE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target tef_fuzz_resposta -j "$(nproc)"

mkdir -p build-fuzz/corpus-tef
cd build-fuzz
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
./bin/tef_fuzz_resposta -max_total_time="$DURATION" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict=../tests/tef/fuzz/tef.dict corpus-tef ../tests/tef/fuzz/corpus
