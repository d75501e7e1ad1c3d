#!/usr/bin/env bash
# Installs what is missing, builds the Debug build with sanitizers in build-test/,
# checks formatting, starts the services the tests talk to and runs every test; then builds the
# Windows libraries and their tests (build-windows/) and runs those under Wine, runs the threaded
# parts' tests under ThreadSanitizer (build-tsan/) and each fuzz target for 30 s.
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

# A compiler cache, where there is one, makes the builds after the first quicker, also from
# another clone (paths below the checkout are taken as relative to it).
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
fi

echo "== configure and build (Debug, ASan + UBSan) in build-test/"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVANE_SANITIZE=ON -DTALVANE_TESTS=ON \
  -DTALVANE_WERROR=ON "${launcher[@]}" >/dev/null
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

# The plain C++ libraries cross-built for Windows x86-64 (mingw-w64) in build-windows/, optimised
# without debug information (quicker to build and link), and their tests run under Wine, in a
# Wine prefix of the build folder made on first use.
echo "== Windows: configure and build (mingw-w64) in build-windows/, tests under Wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DTALVANE_TESTS=ON -DTALVANE_WERROR=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-windows -j "$(nproc)"
export WINEPREFIX="$ROOT/build-windows/wine" WINEDEBUG=-all
wine=$(sed -n 's/^TALVANE_WINE:FILEPATH=//p' build-windows/CMakeCache.txt)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  "$wine" wineboot --init >/dev/null 2>&1
fi
(cd build-windows && ctest --output-on-failure -j "$(nproc)" --timeout 900)

# The parts where threads meet (the HTTP server, the client records store, the payments) once
# more under ThreadSanitizer, in a build of their own: only their test programs, at -O1.
echo "== ThreadSanitizer: the http, store and payment tests in build-tsan/"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVANE_TSAN=ON -DTALVANE_TESTS=ON \
  -DTALVANE_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-tsan -j "$(nproc)" --target tsan_tests
(cd build-tsan &&
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/tsan.supp" \
    ctest --output-on-failure -j "$(nproc)" --timeout 300)

# Each libFuzzer target for a short while: a finding fails the script (scripts/fuzz-*.sh for
# longer runs).
echo "== fuzzing, 30 s a target"
./scripts/fuzz-posprinter.sh 30
./scripts/fuzz-tef.sh 30
