#!/usr/bin/env bash
# Fuzzes the receipt printer's tag processor and decoding (tests/posprinter/fuzz) with libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer, for a bounded time.
#
#   scripts/fuzz-posprinter.sh [SECONDS]     (default 300)
#
# Builds in build-fuzz/, keeps the corpus in build-fuzz/corpus and
# writes any crashing input to build-fuzz/crash-*; exits non-zero when one was found.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-300}

./scripts/install-deps.sh

mkdir -p build-fuzz/corpus
# Seeds: tagged receipts in the shapes the printer gets.
printf '\x00</zera></linha_dupla>\nABC\n</pular_linhas></corte>' >build-fuzz/corpus/seed-receipt
printf '\x01<ce><n>TOTAL</n></ce><qrcode>ABC</qrcode><code128>123</code128>' >build-fuzz/corpus/seed-codes
printf '\x05<bmp>0110000000\n1000000001</bmp><mp_pos>1,2</mp_pos><ignorar_tags><n></ignorar_tags>' \
  >build-fuzz/corpus/seed-blocks

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTALVANE_TESTS=OFF -DTALVANE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target posprinter_fuzz_decodificar -j "$(nproc)"

echo "== fuzzing for ${SECONDS_TO_RUN}s"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-fuzz/bin/posprinter_fuzz_decodificar -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus
