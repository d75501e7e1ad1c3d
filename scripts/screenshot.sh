#!/usr/bin/env bash
# Pictures of the main window and of the settings window for the README: runs the program
# under a virtual X server and saves docs/principal.png and docs/configuracoes.png.
# Uses the Release build in build/ (made by run.sh), or the program given as $1.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

PROGRAM=${1:-$ROOT/build/bin/talvane}
if [[ ! -x "$PROGRAM" ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF >/dev/null
  cmake --build build --target talvane -j "$(nproc)"
fi

mkdir -p docs
# A CONFIG.ini of its own, so the settings window shows the defaults and a demo printer.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[IMPRESSORA]\r\nNOME=Talvane_PDF\r\nLARGURA=100\r\nALTURA=50\r\n' >"$work/CONFIG.ini"

# In a network namespace of its own (when root) the port is free even while another copy of
# the program runs, so the picture shows a started server.
ISOLATE=()
if [[ $(id -u) -eq 0 ]] && command -v unshare >/dev/null && unshare -n true 2>/dev/null; then
  ISOLATE=(unshare -n sh -c 'ip link set lo up 2>/dev/null; exec "$@"' sh)
fi

LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" TEMP="$work" XDG_CONFIG_HOME="$work/config" \
  TALVANE_SCREENSHOTS="$ROOT/docs" QT_QPA_PLATFORM=xcb \
  "${ISOLATE[@]}" xvfb-run -a -s "-screen 0 1024x768x24" "$PROGRAM" >"$work/out.txt" 2>&1 || {
  cat "$work/out.txt" >&2
  exit 1
}
echo "screenshot: docs/principal.png docs/configuracoes.png"
