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

# Card payments: the gateway folder tef_dial beside the program, where a link to gp-simulator is
# the gateway program. The first payment finds it not answering and starts it; started by that
# link it serves its own folder (options in gp-simulator.conf, every request in journal.txt).
# The receipt printer writes to the file cupom.prn, emptied at each payment.
GW="$BIN/tef_dial"
mkdir -p "$GW/req" "$GW/resp"
ln -sfn ../gp-simulator "$GW/gp-simulator"
[[ -f "$GW/gp-simulator.conf" ]] ||
  printf 'journal = journal.txt\npid-file = gp-simulator.pid\n' >"$GW/gp-simulator.conf"
# A Korvel.ini made by an earlier version of this script (no gateway program) is made anew.
if [[ -f "$BIN/Korvel.ini" ]] && grep -q '^PATH=/tmp/talvane-tef' "$BIN/Korvel.ini"; then
  rm "$BIN/Korvel.ini"
fi
if [[ ! -f "$BIN/Korvel.ini" ]]; then
  sed -e "s|^PATH=.*|PATH=$GW|" -e "s|^PATH_GP=.*|PATH_GP=$GW/gp-simulator|" \
    -e "s|^PORTA=.*|PORTA=FILE:$BIN/cupom.prn|" -e 's/\r*$/\r/' \
    config/Korvel.ini.example >"$BIN/Korvel.ini"
fi
# The application log is the program's alone (owner-only).
[[ -f "$BIN/KORVEL_LOG.txt" ]] || (umask 077 && : >"$BIN/KORVEL_LOG.txt")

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
echo "A card payment (gateway simulator in $GW, receipt in $BIN/cupom.prn):"
echo "  curl -u user:852 -H 'Content-Type: application/json' -d '{\"Token\":\"demo\",\"NumeroNf\":\"123456\",\"Valor\":25.90}' http://localhost:5201/api/tef"
exec "$BIN/talvane" "$@"
