#!/usr/bin/env bash
# Installs what is missing, builds the Debug build with sanitizers in build-test/,
# checks formatting, starts the services the tests talk to and runs every test; then the
# threaded parts' tests under ThreadSanitizer (build-tsan/) and each fuzz target for 30 s.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

./scripts/install-deps.sh

echo "== formatting"
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- \
  'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')
if ((${#sources[@]} > 0)); then
  clang-format --dry-run -Werror "${sources[@]}"
fi

# Every include points down the library graph (the checker comes with the project's shared
# tools, beside the checkout).
if [[ -x ../shared/tools/include-graph ]]; then
  echo "== include graph"
  ../shared/tools/include-graph
fi

echo "== configure and build (Debug, ASan + UBSan) in build-test/"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVANE_SANITIZE=ON -DTALVANE_TESTS=ON \
  -DTALVANE_WERROR=ON >/dev/null
cmake --build build-test -j "$(nproc)"

echo "== services"
for up in scripts/firebird-up.sh scripts/cups-up.sh; do
  if [[ -x "$up" ]]; then "./$up"; fi
done

echo "== tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
(cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 300)

# The parts where threads meet (the HTTP server, the client records store, the payments) once
# more under ThreadSanitizer, in a build of their own: only their test programs, at -O1.
echo "== ThreadSanitizer: the http, store and payment tests in build-tsan/"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVANE_TSAN=ON -DTALVANE_TESTS=ON \
  -DTALVANE_WERROR=ON >/dev/null
cmake --build build-tsan -j "$(nproc)" --target tsan_tests
# Left out here (both run in the suite above), as they count on the payment engine being quicker
# than ThreadSanitizer lets it be: the simulator writes a proper approval and removes it at once,
# and the test counts on the payment never reading it in between (it sometimes does under load
# in the suite too, and the sale is then rightly approved); the activity check interrupted from
# inside its wait is expected in the simulator's journal, where under the slower engine it is
# not always yet (about 1 run in 5).
TSAN_SKIP='^(Tipos/RespostaQueNaoServe\.EndsTheWaitAndTheNextSaleIsApproved/Vanishing|Transporte\.RequestBegunFromInsideTheWaitIsRefused)$'
(cd build-tsan &&
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/tsan.supp" \
    ctest --output-on-failure -j "$(nproc)" --timeout 300 -E "$TSAN_SKIP")

# Each libFuzzer target for a short while: a finding fails the script (scripts/fuzz-*.sh for
# longer runs).
echo "== fuzzing, 30 s a target"
./scripts/fuzz-posprinter.sh 30
./scripts/fuzz-tef.sh 30
