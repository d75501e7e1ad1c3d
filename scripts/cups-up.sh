#!/usr/bin/env bash
# Starts the local CUPS scheduler when it is not running and makes sure the PDF queue
# "Talvane_PDF" exists, so the printer list of the settings window has an entry and labels
# can be printed without a real printer (the pages land as PDF files in ~/PDF or
# /var/spool/cups-pdf), and the raw queues of the receipt printer tests. Idempotent and quiet.
set -euo pipefail

QUEUE=Talvane_PDF

running() { lpstat -r 2>/dev/null | grep -q "is running"; }

# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

if ! running; then
  SUDO=$(lib_sudo)
  $SUDO mkdir -p /run/cups
  # No service manager here: cupsd puts itself in the background.
  $SUDO /usr/sbin/cupsd
  for _ in $(seq 1 100); do
    running && break
    sleep 0.1
  done
  running || { echo "cups-up: the CUPS scheduler did not start" >&2; exit 1; }
fi

if ! lpstat -p "$QUEUE" >/dev/null 2>&1; then
  model=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
  if ! lpinfo -m 2>/dev/null | grep -q "^$model "; then
    model=$(lpinfo -m 2>/dev/null | awk 'tolower($0) ~ /cups-pdf/ {print $1; exit}')
  fi
  [[ -n "$model" ]] || { echo "cups-up: no CUPS-PDF driver (printer-driver-cups-pdf)" >&2; exit 1; }
  # lpadmin warns that printer drivers are deprecated; say something only when it fails.
  if ! out=$(lpadmin -p "$QUEUE" -E -v cups-pdf:/ -m "$model" -D "Talvane PDF labels" 2>&1); then
    echo "$out" >&2
    exit 1
  fi
fi

# Raw queues of the receipt printer tests, on a backend that writes each job to a file
# named after the job's title: "Talvane_POS" takes jobs, "Talvane_POS_Recusa" refuses them.
CAPTURE_DIR=/var/spool/talvane-capture
BACKEND=/usr/lib/cups/backend/talvane-capture
SRC_BACKEND="$(dirname "$0")/cups/talvane-capture"
if ! cmp -s "$SRC_BACKEND" "$BACKEND"; then
  install -m 0755 "$SRC_BACKEND" "$BACKEND"
fi
if [[ ! -d "$CAPTURE_DIR" ]]; then
  install -d -m 0755 -o lp -g lp "$CAPTURE_DIR"
fi
for queue in Talvane_POS Talvane_POS_Recusa; do
  if ! lpstat -p "$queue" >/dev/null 2>&1; then
    if ! out=$(lpadmin -p "$queue" -E -v "talvane-capture:$CAPTURE_DIR" -D "Talvane receipt printer tests" 2>&1); then
      echo "$out" >&2
      exit 1
    fi
  fi
done
cupsreject -r "fila de teste que recusa trabalhos" Talvane_POS_Recusa
