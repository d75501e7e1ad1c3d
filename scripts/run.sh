#!/usr/bin/env bash
# Installs what is missing, builds the Release program in build/ and starts it
# with a working demo configuration beside the executable.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"

BIN="$ROOT/build/bin"
mkdir -p "$BIN"
[[ -f "$BIN/Korvel.ini" ]] || cp config/Korvel.ini.example "$BIN/Korvel.ini"
[[ -f "$BIN/KORVEL_LOG.txt" ]] || : >"$BIN/KORVEL_LOG.txt"

for up in scripts/firebird-up.sh scripts/cups-up.sh; do
  if [[ -x "$up" ]]; then "./$up"; fi
done

# Labels go to the printer chosen in the settings window, else to the system's default printer.
# On a machine with no printer of its own the PDF queue becomes the default: its labels land as
# PDF files in the PDF folder of the user who runs the program (~/PDF).
if ! lpstat -d 2>/dev/null | grep -q ': '; then
  if ! lpstat -e 2>/dev/null | grep -qv '^Talvane_'; then
    lpadmin -d Talvane_PDF
    echo "run.sh: no printer on this machine; labels print to the PDF queue Talvane_PDF (~/PDF)"
  fi
fi

echo "Talvane: http://localhost:5201/api/  (user \"user\", password \"852\")"
echo "Application log: $BIN/KORVEL_LOG.txt; request log: $BIN/logs/"
exec "$BIN/talvane" "$@"
