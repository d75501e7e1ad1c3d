#!/usr/bin/env bash
# Makes the Debian package of the Release program: the build of run.sh in build/, then CPack,
# giving build/talvane_<version>_amd64.deb. Install it with
#   sudo apt-get install ./build/talvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
(cd build && cpack -G DEB)
ls -1 build/talvane_*_amd64.deb
