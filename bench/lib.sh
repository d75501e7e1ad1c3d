# Shared pieces of the benchmarks, sourced by every bench/*/run.sh:
#   bench_tools        installs extra tools with apt-get when missing
#   bench_build        builds the Release program (build/bin/talvane) as scripts/run.sh does
#   bench_isolate      re-runs the calling script in a network namespace of its own
#   bench_port_free    fails with a clear message when a port is taken
#   bench_workdir      a throw-away folder, removed on exit after everything started is stopped
#                      and the functions named in BENCH_BEFORE_EXIT have run
#   bench_runtime      a runtime folder for the program: its own copy, Korvel.ini, empty log
#   bench_client_database  a Firebird database of the benchmark's own, filled with clients
#   bench_start        starts a command in the background and remembers it for bench_stop_all
#   bench_stop         stops one process started here
#   bench_start_program starts the program from a runtime folder without a display
#   bench_wait_port    waits until a port accepts connections (and the process is still up)
#   bench_median       median of the numbers on standard input, one per line
# The program always listens on port 5201 (the main window's port field).
# shellcheck shell=bash disable=SC2034 # the variables are for the scripts that source this file

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_SCRIPT=$(realpath "$0")
BENCH_PORT=5201
BENCH_AUTH='Authorization: Basic dXNlcjo4NTI='
BENCH_JOBS=${JOBS:-2}
BENCH_PIDS=()
BENCH_WORK=""
BENCH_BEFORE_EXIT=()

bench_say() { printf '== %s\n' "$*"; }
bench_fail() {
    printf 'bench/%s: %s\n' "$(basename "$(dirname "$BENCH_SCRIPT")")" "$*" >&2
    exit 1
}

# bench_tools command:package ... — installs the packages of the commands that are missing,
# without letting their own services (nginx on port 80) start.
bench_tools() {
    local missing=() item
    for item in "$@"; do
        command -v "${item%%:*}" >/dev/null || [[ -x /usr/sbin/${item%%:*} ]] || missing+=("${item#*:}")
    done
    ((${#missing[@]} > 0)) || return 0
    local sudo="" own_policy=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    if [[ ! -e /usr/sbin/policy-rc.d ]]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
        $sudo chmod +x /usr/sbin/policy-rc.d
        own_policy=yes
    fi
    bench_say "installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    [[ -z $own_policy ]] || $sudo rm -f /usr/sbin/policy-rc.d
}

# bench_build — the program's packages, then the Release program in build/ (as scripts/run.sh
# configures it), building only the program.
bench_build() {
    "$BENCH_ROOT/scripts/install-deps.sh"
    local log
    log=$(mktemp)
    if ! { cmake -S "$BENCH_ROOT" -B "$BENCH_ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTALVANE_TESTS=OFF && cmake --build "$BENCH_ROOT/build" --target talvane -j "$BENCH_JOBS"; } \
        >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        rm -f "$log"
        bench_fail "the program does not build"
    fi
    rm -f "$log"
}

# bench_isolate "$@" — from here on the calling script runs in a network namespace of its own
# (as root, where `unshare -n` works), so a copy of the program already serving 5201 on this
# machine does not get in the way; everything after this call (servers and clients) runs inside
# and sees only the namespace's loopback. Elsewhere it runs as it is and needs 5201 free.
# Call it before bench_workdir: the script starts anew inside.
bench_isolate() {
    if [[ -n ${TALVANE_BENCH_NETNS:-} ]]; then
        ip link set lo up
        return 0
    fi
    if [[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null; then
        bench_tools ip:iproute2
        exec unshare -n env TALVANE_BENCH_NETNS=1 bash "$BENCH_SCRIPT" "$@"
    fi
    bench_port_free "$BENCH_PORT" "or run as root, where the benchmark gets a network of its own"
}

bench_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# bench_port_free port [what else the user can do]
bench_port_free() {
    if bench_listening "$1"; then
        local who=""
        who=$(ss -Hltnp "sport = :$1" 2>/dev/null | sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\).*/\1 (pid \2)/p' | head -n 1 || true)
        bench_fail "port $1 is taken${who:+ by $who}: stop that program first${2:+ ($2)}"
    fi
}

# bench_free_port — an unused loopback port.
bench_free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# bench_stop pid — asks a process started here to end, then ends it after 5 s.
bench_stop() {
    local pid=$1 i
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

bench_stop_all() {
    local pid hook
    for pid in "${BENCH_PIDS[@]}"; do bench_stop "$pid"; done
    BENCH_PIDS=()
    for hook in "${BENCH_BEFORE_EXIT[@]}"; do "$hook" || true; done
    [[ -z $BENCH_WORK ]] || rm -rf "$BENCH_WORK"
}

# bench_workdir name — sets BENCH_WORK; on exit everything started is stopped and it is removed.
bench_workdir() {
    BENCH_WORK=$(mktemp -d "/tmp/talvane-bench-$1.XXXXXX")
    trap bench_stop_all EXIT
    trap 'exit 130' INT TERM
}

# bench_runtime folder [Key=Value ...] — the program's own folder: a copy of the Release program
# (it reads Korvel.ini beside itself), Korvel.ini from config/Korvel.ini.example with the given
# values of section FIREBIRD replaced, and an empty KORVEL_LOG.txt (the log is only appended to).
bench_runtime() {
    local dir=$1 pair key
    shift
    mkdir -p "$dir"
    cp "$BENCH_ROOT/build/bin/talvane" "$dir/"
    cp "$BENCH_ROOT/config/Korvel.ini.example" "$dir/Korvel.ini"
    for pair in "$@"; do
        key=${pair%%=*}
        sed -i "/^\[FIREBIRD\]/,/^\[/ s|^$key=.*|$pair|" "$dir/Korvel.ini"
    done
    sed -i 's/\r*$/\r/' "$dir/Korvel.ini"  # Windows line ends, as the program writes its files
    : >"$dir/KORVEL_LOG.txt"
}

# bench_client_database name rows name-expression — a database of the benchmark's own in
# BENCH_WORK (sets DB), with the schema and `rows` clients whose names come from the SQL
# expression over the row number :i; dropped when the benchmark ends. Needs the server on 3050.
bench_client_database() {
    local name=$1 rows=$2 names=$3
    chmod 0777 "$BENCH_WORK" # the server (user firebird) creates the database file here
    DB="$BENCH_WORK/$name.fdb"
    BENCH_BEFORE_EXIT+=(bench_drop_database)
    bench_say "database with $rows clients ($DB)"
    {
        printf "set names UTF8;\n"
        printf "create database 'localhost/3050:%s' user 'SYSDBA' password 'lanternfy' " "$DB"
        printf "page_size 8192 default character set WIN1252;\n"
        cat "$BENCH_ROOT/db/schema.sql"
        cat <<SQL
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < $rows) do
  begin
    i = i + 1;
    insert into clifor (registro, nome, cgc, ie)
    values ((select sequence_id from sp_get_sequence('CLIFOR', 1)),
            $names, '12.345.678/0001-' || lpad(mod(:i, 100), 2, '0'), 'ISENTO');
  end
end^
set term ; ^
commit;
SQL
    } | timeout 300 isql-fb -q -bail >/dev/null
}

bench_drop_database() {
    [[ -e $DB ]] || return 0
    printf "connect 'localhost/3050:%s' user 'SYSDBA' password 'lanternfy';\ndrop database;\n" \
        "$DB" | timeout 60 isql-fb -q >/dev/null 2>&1
}

# bench_start log command... — sets BENCH_PID.
bench_start() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    BENCH_PID=$!
    BENCH_PIDS+=("$BENCH_PID")
}

# bench_start_program folder — the program of a runtime folder, without a display, its
# temporary folder (CONFIG.ini) inside the runtime folder; sets BENCH_PID.
bench_start_program() {
    local dir=$1
    bench_start "$dir/stdout.txt" env -C "$dir" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        TEMP="$dir" XDG_CONFIG_HOME="$dir/config" "$dir/talvane"
}

# bench_wait_port port pid [seconds] — waits (in steps of a few milliseconds, for start-up
# times) until the port accepts connections; fails when the process ends first.
bench_wait_port() {
    local port=$1 pid=$2 deadline=$((SECONDS + ${3:-30}))
    until bench_listening "$port"; do
        kill -0 "$pid" 2>/dev/null || bench_fail "the server (pid $pid) ended before listening on port $port"
        ((SECONDS < deadline)) || bench_fail "nothing listens on port $port after ${3:-30}s"
        sleep 0.002
    done
}

bench_median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
