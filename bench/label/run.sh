#!/usr/bin/env bash
# Labels per second through POST /api/print to a PDF queue (cups-pdf), end to end: the Release
# program prints on the default printer of a CUPS scheduler of the benchmark's own, so nothing
# reaches the machine's queues or ~/PDF. Measures the answers per second ("OK": the job is in
# the spooler) with 1 and with 4 clients at once, and how long the PDF printer takes until every
# label is a PDF file. Needs root (cupsd of its own, cups-pdf in a mount namespace).
#
# Environment: LABELS (per round, default 200), JOBS (build), PICTURE (a PNG file: the first
# label's PDF drawn at 200 dpi, the README's picture). Last, a round of labels to a raw queue that
# drops them shows the program's own share.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
cd "$BENCH_ROOT"
LABELS=${LABELS:-200}
[[ -z ${PICTURE:-} || $PICTURE == /* ]] || PICTURE="$BENCH_ROOT/$PICTURE"
[[ $(id -u) -eq 0 ]] || bench_fail "run as root: the benchmark starts a CUPS scheduler of its own"

if [[ -z ${TALVANE_BENCH_NETNS:-} ]]; then
    bench_tools curl:curl pdftoppm:poppler-utils
    bench_build
fi
bench_isolate "$@"
bench_workdir label

# A scheduler listening only on a socket of its folder, with the machine's filters and backends;
# cups-pdf reads its settings from /etc/cups only, so it gets a private copy there.
CUPS="$BENCH_WORK/cups"
mkdir -p "$CUPS"/{spool/tmp,cache,state,log,ssl,pdf,pdf-spool,bin/backend}
chmod 755 "$BENCH_WORK" "$CUPS"
for f in /usr/lib/cups/*; do [[ $(basename "$f") == backend ]] || ln -s "$f" "$CUPS/bin/"; done
ln -s /usr/lib/cups/backend/* "$CUPS/bin/backend/"
cat >"$CUPS/cupsd.conf" <<CONF
Listen $CUPS/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$CUPS/cups-files.conf" <<CONF
ServerRoot $CUPS
ServerBin $CUPS/bin
RequestRoot $CUPS/spool
TempDir $CUPS/spool/tmp
CacheDir $CUPS/cache
StateDir $CUPS/state
Printcap $CUPS/printcap
ServerKeychain $CUPS/ssl
AccessLog $CUPS/log/access_log
ErrorLog $CUPS/log/error_log
PageLog $CUPS/log/page_log
CONF
printf 'Out %s/pdf\nAnonDirName %s/pdf\nSpool %s/pdf-spool\nLog %s/log\nLabel 1\n' \
    "$CUPS" "$CUPS" "$CUPS" "$CUPS" >"$CUPS/cups-pdf.conf"
bench_start "$CUPS/log/cupsd.txt" unshare --mount --propagation private sh -c \
    'mount --bind "$0" /etc/cups/cups-pdf.conf && exec "$@"' "$CUPS/cups-pdf.conf" \
    /usr/sbin/cupsd -f -c "$CUPS/cupsd.conf" -s "$CUPS/cups-files.conf"
export CUPS_SERVER="$CUPS/cups.sock" CUPS_SERVERROOT="$CUPS"
unset LPDEST PRINTER
for ((i = 0; i < 100; i++)); do
    lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || bench_fail "the benchmark's CUPS scheduler did not start ($CUPS/log)"
lpadmin -p Etiquetas_PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
lpadmin -d Etiquetas_PDF
# A raw queue that drops its jobs: the program's own share, without the PDF printer's work.
lpadmin -p Etiquetas_RAW -E -v file:/dev/null

dir="$BENCH_WORK/program"
bench_runtime "$dir"
bench_start_program "$dir"
bench_wait_port "$BENCH_PORT" "$BENCH_PID" 60
BODY='{"Nome":"Pão de Queijo Mineiro","Descricao":"Cód. 7891234 - R$ 12,90 / kg"}'

# round clients|raw — LABELS posts with `clients` at once (raw: one); prints the milliseconds.
round() {
    local clients=${1/raw/1} answers="$BENCH_WORK/answers-$1" start end
    mkdir -p "$answers"
    start=$(date +%s%N)
    curl -s --no-progress-meter --parallel --parallel-max "$clients" -H "$BENCH_AUTH" \
        -H 'Content-Type: application/json' -d "$BODY" \
        -o "$answers/#1.json" "http://127.0.0.1:$BENCH_PORT/api/print?n=[1-$LABELS]"
    end=$(date +%s%N)
    local ok
    ok=$(grep -l '"Status":"OK"' "$answers"/*.json | wc -l)
    ((ok == LABELS)) || bench_fail "$((LABELS - ok)) of $LABELS answers were not OK: $(grep -h -v '"OK"' "$answers"/*.json | head -n 1)"
    echo $(((end - start) / 1000000))
}

bench_say "program: build/bin/talvane, $LABELS labels per round, cups-pdf queue of its own"
first=$(date +%s%N)
for clients in 1 4; do
    ms=$(round "$clients")
    awk -v c="$clients" -v n="$LABELS" -v ms="$ms" \
        'BEGIN { printf "%d client%s: %d labels answered OK in %d ms: %.1f labels/s, %.1f ms each\n", c, (c > 1 ? "s" : " "), n, ms, n * 1000 / ms, ms / n }'
done
total=$((2 * LABELS))
deadline=$((SECONDS + 600))
while (($(find "$CUPS/pdf" -name '*.pdf' | wc -l) < total)); do
    ((SECONDS < deadline)) || bench_fail "only $(find "$CUPS/pdf" -name '*.pdf' | wc -l) of $total PDFs after 600 s"
    sleep 0.2
done
sleep 1  # the last file is complete when cups-pdf's job has ended
last=$(date +%s%N)
awk -v n="$total" -v ms="$(((last - first) / 1000000))" \
    'BEGIN { printf "cups-pdf: all %d labels were PDF files %.1f s after the first post: %.1f PDFs/s\n", n, ms / 1000, n * 1000 / ms }'

printf '[IMPRESSORA]\r\nNOME=Etiquetas_RAW\r\n' >"$dir/CONFIG.ini"
ms=$(round raw)
awk -v n="$LABELS" -v ms="$ms" \
    'BEGIN { printf "raw queue, 1 client: %d labels answered OK in %d ms: %.1f labels/s, %.1f ms each\n", n, ms, n * 1000 / ms, ms / n }'

if [[ -n ${PICTURE:-} ]]; then
    pdf=$(find "$CUPS/pdf" -name '*-job_1.pdf' | head -n 1)
    pdftoppm -png -r 200 -singlefile "$pdf" "${PICTURE%.png}"
    bench_say "the first label, drawn from $(basename "$pdf"): $PICTURE"
fi
