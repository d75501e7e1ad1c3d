#!/usr/bin/env bash
# Installs every Debian package Talvane needs to build, test and run.
# Idempotent: when everything is present it does nothing (and asks no mirror).
set -euo pipefail

# What each group is for: building; the windows; HTTP and JSON; the client records store;
# response compression; printers and the CUPS queues of the tests, Arial for labels (Liberation
# Sans, metric-compatible) and the PDF tools the label tests read pages with; the receipt preview
# (QR codes, a font, a QR reader for its tests); the request log; tests and benchmarks; the format
# check (test.sh, with git), the screenshots (xvfb), the receipt printer's serial tests (socat)
# and the README's examples (curl).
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
  clang-format git xvfb socat curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The Firebird server package asks for a SYSDBA password; let it pick one (set later).
echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
