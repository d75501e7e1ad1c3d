#!/usr/bin/env bash
# Whole approved card sales over HTTP: POST /api/tef to the Release program without a display,
# the gateway simulator answering at once (it looks for a request every millisecond) on a gateway
# folder of its own, the receipt printer on a file port, the program's default waits.
#
# Every wait for an exchange file wakes when the gateway's folder changes (inotify), so a sale
# takes about what the gateway and the program take. Next to each figure is the floor the design
# set while the waits only polled: every exchange a file looked for every EsperaSleep (250 ms),
# beginning with a sleep, so a sale could not take less than (status files + response files
# awaited) x 250 ms. The files of a sale are counted from the simulator's journal: one status
# file per request, one response file per sale (CRT). The design also keeps the gateway's
# operator text ("TRANSAÇÃO APROVADA") standing for at least EsperaMinimaMensagemFinal (5 s)
# before the receipt processing ends; a second round runs with ESPERA_MENSAGEM=0 in Korvel.ini to
# show the exchanges alone.
#
# Environment: SALES (default 10), JOBS (build).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
cd "$BENCH_ROOT"
SALES=${SALES:-10}
SLEEP_MS=250 # the component's EsperaSleep, left at its default

if [[ -z ${TALVANE_BENCH_NETNS:-} ]]; then
    bench_tools curl:curl
    bench_build
    cmake --build build --target gp-simulator -j "$BENCH_JOBS" >/dev/null
fi
bench_isolate "$@"
bench_workdir payment

dir="$BENCH_WORK/run"
gw="$dir/tef_dial"
bench_runtime "$dir"
mkdir -p "$gw/req" "$gw/resp"
sed -i -e "s|^PATH=.*|PATH=$gw\r|" -e "s|^PATH_GP=.*|PATH_GP=\r|" \
    -e "s|^PORTA=.*|PORTA=FILE:$dir/cupom.prn\r|" "$dir/Korvel.ini"
bench_start "$BENCH_WORK/gp-simulator.txt" "$BENCH_ROOT/build/bin/gp-simulator" --poll 1 \
    --journal "$gw/journal.txt" "$gw"
bench_start_program "$dir"
bench_wait_port "$BENCH_PORT" "$BENCH_PID"

# One approved sale; prints its wall time in ms and the number of files awaited.
sale() {
    local before=0 after ms files
    [[ ! -f "$gw/journal.txt" ]] || before=$(wc -l <"$gw/journal.txt")
    ms=$(curl -s --max-time 120 -o "$BENCH_WORK/answer.json" -w '%{time_total}' \
        -H "$BENCH_AUTH" -H 'Content-Type: application/json' \
        -d "{\"Token\":\"bench\",\"NumeroNf\":\"$1\",\"Valor\":25.90}" \
        "http://127.0.0.1:$BENCH_PORT/api/tef" | awk '{ printf "%d", $1 * 1000 }')
    if ! grep -q '"Status":true' "$BENCH_WORK/answer.json"; then
        tail -n 30 "$dir/TEF_LOG.txt" "$dir/KORVEL_LOG.txt" "$gw/journal.txt" >&2 || true
        bench_fail "sale $1 was not approved: $(cat "$BENCH_WORK/answer.json")"
    fi
    after=$(wc -l <"$gw/journal.txt")
    files=$(tail -n "$((after - before))" "$gw/journal.txt" |
        awk -F '\t' '{ n++ } $1 == "CRT" { n++ } END { print n }')
    echo "$ms $files"
}

# round name message_ms — SALES sales; the floor adds message_ms, the standing message's minimum.
round() {
    local name=$1 message=$2 i ms files
    : >"$BENCH_WORK/figures.txt"
    for ((i = 1; i <= SALES; i++)); do
        read -r ms files < <(sale "$i")
        echo "$ms $files" >>"$BENCH_WORK/figures.txt"
    done
    ms=$(awk '{ print $1 }' "$BENCH_WORK/figures.txt" | bench_median)
    files=$(awk '{ print $2 }' "$BENCH_WORK/figures.txt" | bench_median)
    awk -v n="$name" -v ms="$ms" -v f="$files" -v s="$SLEEP_MS" -v m="$message" -v min="$(sort -n "$BENCH_WORK/figures.txt" | head -n 1 | cut -d' ' -f1)" \
        'BEGIN { printf "%s: median %d ms per approved sale (fastest %d), %d ms over the message time; polling floor %d files x %d ms%s = %d ms\n", n, ms, min, ms - m, f, s, (m > 0 ? sprintf(" + %d ms message", m) : ""), f * s + m }'
}

bench_say "program: build/bin/talvane${TALVANE_BENCH_NETNS:+ (own network namespace)}, $SALES sales of 25.90 a round after one to warm up"
sale 0 >/dev/null
round "design defaults (EsperaSleep 250 ms, EsperaMinimaMensagemFinal 5 s)" 5000
sed -i "s|^;ESPERA_MENSAGEM=.*|ESPERA_MENSAGEM=0\r|" "$dir/Korvel.ini"
grep -q '^ESPERA_MENSAGEM=0' "$dir/Korvel.ini" || bench_fail "no ;ESPERA_MENSAGEM line in config/Korvel.ini.example"
round "exchanges alone (ESPERA_MENSAGEM=0)" 0
