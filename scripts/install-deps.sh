#!/usr/bin/env bash
# Installs every Debian package Talvane needs to build, test and run.
# Idempotent: when everything is present it does nothing (and asks no mirror).
set -euo pipefail

# What each group is for: building; the windows; HTTP and JSON; the client records store;
# response compression; printers and the CUPS queues of the tests, Arial for labels (Liberation
# Sans, metric-compatible) and the PDF tools the label tests read pages with; the receipt preview
# (QR codes, a font, a QR reader for its tests); the request log; tests and benchmarks; the format
# check (test.sh, with git), the fuzz targets (clang with its libFuzzer runtime), the screenshots (xvfb), the receipt printer's serial tests (socat)
# and the README's examples (curl); the REST description's checks (Node for Redocly's linter, Python
# with jsonschema and YAML for the contract tests) and the Debian package (dpkg-shlibdeps); the
# Windows build (mingw-w64 with POSIX threads, zlib for it, GoogleTest's sources, Wine to run the
# tests; Boost, spdlog and fmt come from the headers above).
PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libqt6svg6
  libboost1.81-dev libboost-json1.81-dev
  libsoci-dev firebird3.0-server firebird3.0-utils firebird-dev
  zlib1g-dev
  libcups2-dev cups cups-client printer-driver-cups-pdf fonts-liberation poppler-utils
  libqrencode-dev fonts-dejavu-core zbar-tools
  libspdlog-dev
  libgtest-dev libbenchmark-dev
  clang-format git clang libclang-rt-14-dev xvfb socat curl
  nodejs python3-jsonschema python3-yaml dpkg-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64
)

# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

mapfile -t missing < <(lib_missing_packages "${PACKAGES[@]}")
# Debian's npm, unless the installed Node brings its own.
command -v npm >/dev/null || missing+=(npm)

# Redocly's linter from the npm registry, at the versions of its lockfile.
LINT="$(dirname "$0")/../tools/openapi-lint"
npm_modules() {
  if ! cmp -s "$LINT/package-lock.json" "$LINT/node_modules/.installed-lock.json"; then
    echo "install-deps: installing the OpenAPI linter (npm ci in tools/openapi-lint)"
    (cd "$LINT" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
    cp "$LINT/package-lock.json" "$LINT/node_modules/.installed-lock.json"
  fi
}

if ((${#missing[@]} == 0)); then
  npm_modules
  exit 0
fi

# The Firebird server package asks for a SYSDBA password; let it pick one (set later).
echo "firebird3.0-server shared/firebird/enabled boolean true" | $(lib_sudo) debconf-set-selections 2>/dev/null || true
lib_install_packages install-deps "${missing[@]}"
npm_modules
