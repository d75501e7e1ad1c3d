#!/usr/bin/env bash
# Makes the local Firebird 3 server ready for Talvane: server running on port 3050
# (localhost only), SYSDBA password "lanternfy", alias F:\MARELO.FDB registered in
# databases.conf and that database created from db/schema.sql.
# Idempotent and silent when everything is already in place. Needs root (it starts
# the server and edits its configuration); the server itself runs as user firebird.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

PORT=3050
PASSWORD=lanternfy
ALIAS='F:\MARELO.FDB'
ETC=/etc/firebird/3.0
DATA=/var/lib/firebird/3.0/data
DB_FILE="$DATA/marelo.fdb"
RUN_DIR=/run/firebird3.0
WAIT_SECONDS=30

fail() {
  echo "firebird-up: $*" >&2
  exit 1
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; }

login_ok() { # $1 = password
  fbsvcmgr "localhost/$PORT:service_mgr" -user SYSDBA -password "$1" info_server_version \
    >/dev/null 2>&1
}

[[ -x /usr/sbin/fbguard && -x /usr/sbin/firebird ]] ||
  fail "the Firebird server is not installed (run scripts/install-deps.sh)"

# 1. The server. There is no service manager here, so start the guardian the way the
# package's init script does: as user firebird, detached from this terminal, at a
# lower priority so that a busy database never takes the machine from its users.
if ! listening; then
  [[ $(id -u) -eq 0 ]] || fail "the server is not running and starting it needs root"
  for dir in "$RUN_DIR" /tmp/firebird; do
    install -d -m 0770 -o firebird -g firebird "$dir"
  done
  # Files left by a run as root would lock the server out of its own databases.
  chown -R firebird:firebird /var/lib/firebird/3.0 /tmp/firebird
  rm -f "$RUN_DIR/firebird.pid"
  (
    cd /
    exec setsid nice -n 5 start-stop-daemon --start --quiet --chuid firebird:firebird \
      --exec /usr/sbin/fbguard -- -daemon -forever -pidfile "$RUN_DIR/firebird.pid"
  ) </dev/null >/dev/null 2>&1 || fail "the Firebird guardian (fbguard) did not start"
  for ((i = 0; i < WAIT_SECONDS * 4; i++)); do
    listening && break
    sleep 0.25
  done
  listening || fail "the Firebird server does not accept connections on port $PORT" \
    "after ${WAIT_SECONDS}s (see /var/log/firebird/firebird3.0.log)"
fi

# 2. SYSDBA password. The package chose a random one and wrote it to SYSDBA.password;
# change it through the services manager and keep that file in step. A server busy with other
# work can refuse a login that succeeds a moment later, so neither password is taken for wrong
# until both have failed for a while.
current=""
if [[ -r "$ETC/SYSDBA.password" ]]; then
  current=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$ETC/SYSDBA.password")
fi
accepted=""
for ((i = 0; i < WAIT_SECONDS; i++)); do
  if login_ok "$PASSWORD"; then
    accepted=ours
    break
  elif [[ -n "$current" && "$current" != "$PASSWORD" ]] && login_ok "$current"; then
    accepted=packaged
    break
  fi
  sleep 1
done
[[ -n "$accepted" ]] ||
  fail "SYSDBA accepts neither \"$PASSWORD\" nor the password in $ETC/SYSDBA.password"
if [[ "$accepted" == packaged ]]; then
  fbsvcmgr "localhost/$PORT:service_mgr" -user SYSDBA -password "$current" \
    action_modify_user sec_username SYSDBA sec_password "$PASSWORD" >/dev/null ||
    fail "could not change the SYSDBA password"
  sed -i "s/^ISC_PASSWORD=.*/ISC_PASSWORD=\"$PASSWORD\"/" "$ETC/SYSDBA.password"
fi

# 3. The alias. databases.conf takes "F:\MARELO.FDB" as a key as it stands. Alias lookup
# on this platform is case-sensitive and treats "/" and "\" alike. The server reloads the
# file when its modification time changes, in whole seconds: an edit within the second
# the server last read it would go unnoticed, so make sure the time moves on.
conf="$ETC/databases.conf"
if ! grep -qF "$ALIAS = " "$conf"; then
  before=$(stat -c %Y "$conf")
  printf '\n# Talvane client records\n%s = %s\n' "$ALIAS" "$DB_FILE" >>"$conf" ||
    fail "cannot write $conf"
  if [[ $(stat -c %Y "$conf") == "$before" ]]; then
    sleep 1.1
    touch "$conf"
  fi
fi
target=$(grep -F "$ALIAS = " "$conf" | tail -n 1 | sed 's/^[^=]*= *//')

# 4. The database itself, created through the server so that it owns the file, with the whole
# schema. A database left without its full schema (a load that failed half-way, or a file
# created some other way) is made anew, unless its client table holds records: those are never
# thrown away.
sql() { # database statements... — runs them as SYSDBA, prints what isql prints
  local db=$1
  shift
  printf '%s\n' "$@" | isql-fb -q -user SYSDBA -password "$PASSWORD" "localhost/$PORT:$db" 2>&1
}
schema_complete() {
  sql "$ALIAS" "set list on;" \
    "select (select count(*) from rdb\$relations where rdb\$relation_name in ('CLIFOR', 'SEQUENCE_COUNTERS'))" \
    "     + (select count(*) from rdb\$procedures where rdb\$procedure_name = 'SP_GET_SEQUENCE')" \
    "     + (select count(*) from rdb\$exceptions where rdb\$exception_name = 'SEQUENCE_BAD_ARGUMENT')" \
    "     + (select count(*) from rdb\$indices where rdb\$index_name = 'IX_CLIFOR_NOME') as parts" \
    "from rdb\$database;" | grep -qE '^PARTS +5$'
}
drop_database() {
  sql "$ALIAS" "drop database;" >/dev/null || fail "could not drop the incomplete $ALIAS ($target)"
}
create_database() {
  if ! {
    printf "create database 'localhost/%s:%s' user 'SYSDBA' password '%s' " \
      "$PORT" "$ALIAS" "$PASSWORD"
    printf "page_size 8192 default character set WIN1252;\n"
    cat "$ROOT/db/schema.sql"
  } | isql-fb -q -bail >/dev/null 2>&1; then
    # Whatever the failed load left behind goes, so the next run starts clean.
    [[ ! -e "$target" ]] || sql "$ALIAS" "drop database;" >/dev/null || true
    fail "could not create $ALIAS ($target) from db/schema.sql"
  fi
  echo "firebird-up: created $ALIAS ($target)"
}

if [[ -e "$target" ]] && ! schema_complete; then
  rows=$(sql "$ALIAS" "set list on;" "select count(*) as client_rows from clifor;" |
    sed -n 's/^CLIENT_ROWS *//p')
  if [[ -n "$rows" && "$rows" != 0 ]]; then
    fail "$ALIAS ($target) holds $rows client records but not the whole schema of" \
      "db/schema.sql; complete it by hand"
  fi
  echo "firebird-up: $ALIAS ($target) lacks part of its schema; making it anew"
  drop_database
fi
if [[ ! -e "$target" ]]; then
  create_database
fi
