#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests.
#
#   scripts/pg-test-server.sh start DIR   a fresh cluster for DIR on a free port of 127.0.0.1
#   scripts/pg-test-server.sh stop DIR    stops it and removes DIR (and its cluster)
#
# start writes DIR/server.env (ORVEXA_PG_HOST, ORVEXA_PG_PORT, ORVEXA_PG_USER)
# and DIR/pgpass, the password file of the superuser orvexa_test (mode 0600,
# owned by the caller). The password is random and is written nowhere else:
# initdb reads it from a file of its own that is removed at once. Logins are
# scram-sha-256 over TCP on 127.0.0.1 only; there is no Unix socket.
#
# PostgreSQL refuses to run as root: for root the cluster and the server
# belong to nobody:nogroup. Their folder is DIR/pg, or a private folder under
# /tmp when nobody cannot reach DIR (e.g. a build folder under /root).
# ORVEXA_PG_BIN names the folder of initdb and pg_ctl when it is not the
# newest /usr/lib/postgresql/*/bin.
set -eEuo pipefail

readonly PG_USER=orvexa_test
readonly MARK=.orvexa-pg-test # DIR is ours: holds the cluster folder's path
readonly SAFE_PATH=/usr/sbin:/usr/bin:/sbin:/bin
LOG_FROM=1

say() { echo "pg-test-server: $*"; }
die() {
  echo "pg-test-server: $*" >&2
  exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

find_bin() {
  local bin=${ORVEXA_PG_BIN:-}
  if [[ -z $bin ]]; then
    local dirs
    shopt -s nullglob
    dirs=(/usr/lib/postgresql/*/bin)
    shopt -u nullglob
    if ((${#dirs[@]})); then
      bin=$(printf '%s\n' "${dirs[@]}" | sort -V | tail -n 1)
    fi
  fi
  local p
  for p in initdb pg_ctl postgres pg_isready psql; do
    [[ -n $bin && -x $bin/$p ]] ||
      die "PostgreSQL's $p is not installed${bin:+ in $bin}: run scripts/install.sh" \
        "(Debian packages postgresql and postgresql-client)"
  done
  BIN=$bin
}

# Runs a command as the server's user (RUN_UID:RUN_GID when root), in a clean
# environment so that the caller's PG* variables do not reach the server.
as_server() {
  if ((EUID == 0)); then
    (cd / && setpriv --reuid="$RUN_UID" --regid="$RUN_GID" --clear-groups -- \
      env -i PATH="$SAFE_PATH" LANG=C.UTF-8 "$@")
  else
    (cd / && env -i PATH="$SAFE_PATH" LANG=C.UTF-8 "$@")
  fi
}

give_to_server() { ((EUID != 0)) || chown "$RUN_UID:$RUN_GID" "$@"; }

# Something answers on the port: not ours to take.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

log_tail() {
  local log=$1 from=${2:-1}
  [[ -s $log ]] || return 0
  echo "--- $log ---" >&2
  tail -n "+$from" "$log" | tail -n 40 >&2
  echo "---" >&2
}

server_running() { [[ -f $BASE/data/postmaster.pid ]] && as_server "$BIN/pg_ctl" status -D "$BASE/data" >/dev/null 2>&1; }

# Stops the server of cluster BASE, if one runs: fast (clients cut off,
# clean shutdown), else immediate. Fails only when it still runs after both.
stop_server() {
  [[ -f $BASE/data/postmaster.pid ]] || return 0
  local owner
  owner=$(stat -c '%u %g' "$BASE/data")
  RUN_UID=${owner% *} RUN_GID=${owner#* }
  server_running || return 0
  as_server "$BIN/pg_ctl" stop -D "$BASE/data" -m fast -w -t 60 -s </dev/null && return 0
  server_running || return 0
  say "the server did not stop within 60 s; stopping it immediately" >&2
  as_server "$BIN/pg_ctl" stop -D "$BASE/data" -m immediate -w -t 30 -s </dev/null && return 0
  ! server_running
}

read_base() {
  BASE=$(sed -n 's/^base=//p' "$1/$MARK")
  # Only DIR/pg or a folder start made under /tmp.
  case $BASE in
  "$1/pg" | /tmp/orvexa-pg.*) ;;
  *) die "$1/$MARK names an unexpected cluster folder '$BASE': not touching it" ;;
  esac
}

cmd_stop() {
  local dir=$1 t0
  t0=$(now_ms)
  if [[ ! -e $dir ]]; then
    say "no test server in $dir"
    return 0
  fi
  [[ -f $dir/$MARK ]] || die "$dir is not a test server's folder: not touching it"
  read_base "$dir"
  if [[ -f $BASE/data/postmaster.pid ]]; then
    find_bin
    stop_server || {
      log_tail "$BASE/server.log"
      die "the server of $BASE/data does not stop; $dir is kept"
    }
  fi
  rm -rf -- "$BASE" "$dir"
  say "stopped and removed $dir in $(($(now_ms) - t0)) ms"
}

cmd_start() {
  local dir=$1 t0
  t0=$(now_ms)
  find_bin

  # Fresh: a server an earlier run left in DIR is stopped and removed first.
  if [[ -e $dir ]]; then
    if [[ -f $dir/$MARK ]]; then
      say "removing the test server an earlier run left in $dir"
      cmd_stop "$dir"
    elif [[ -d $dir && -z $(ls -A "$dir") ]]; then
      rmdir "$dir"
    else
      die "$dir exists and is not a test server's folder: not touching it"
    fi
  fi

  if ((EUID == 0)); then
    RUN_UID=$(id -u nobody) || die "there is no user nobody to run the server as"
    RUN_GID=$(getent group nogroup | cut -d: -f3)
    [[ -n $RUN_GID ]] || die "there is no group nogroup to run the server as"
  else
    RUN_UID=$EUID RUN_GID=$(id -g)
  fi

  mkdir -p "$dir"
  BASE=$dir/pg
  mkdir -m 700 "$BASE"
  give_to_server "$BASE"
  if ! as_server test -w "$BASE"; then
    rmdir "$BASE"
    BASE=$(mktemp -d /tmp/orvexa-pg.XXXXXX)
    give_to_server "$BASE"
  fi
  echo "base=$BASE" >"$dir/$MARK"

  # From here a failure stops what runs, says why and keeps DIR (with the
  # server's log) for stop to remove.
  trap 'start_failed "failed at line $LINENO"' ERR

  local password pwfile=$BASE/initdb.pw
  password=$(head -c 48 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9')
  password=${password:0:32}
  ((${#password} >= 20)) || start_failed "could not make a random password"
  (umask 077 && printf '%s\n' "$password" >"$pwfile")
  give_to_server "$pwfile"
  if ! as_server "$BIN/initdb" -D "$BASE/data" -U "$PG_USER" --pwfile="$pwfile" \
    --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$BASE/initdb.log" 2>&1; then
    rm -f -- "$pwfile"
    log_tail "$BASE/initdb.log"
    start_failed "initdb failed"
  fi
  rm -f -- "$pwfile" "$BASE/initdb.log"

  cat >"$BASE/data/pg_hba.conf" <<EOF
# TYPE  DATABASE  USER  ADDRESS       METHOD
host    all       all   127.0.0.1/32  scram-sha-256
EOF
  cat >>"$BASE/data/postgresql.conf" <<EOF

# The test server's own settings (the port is chosen at each start).
include 'orvexa_test.conf'
EOF

  local log=$BASE/server.log attempt port started=0
  for ((attempt = 1; attempt <= 20; attempt++)); do
    # Below the kernel's range of ports for outgoing connections (32768-).
    port=$((15000 + (RANDOM % 17000)))
    port_in_use "$port" && continue
    cat >"$BASE/data/orvexa_test.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = ''
password_encryption = 'scram-sha-256'
shared_buffers = 16MB
EOF
    give_to_server "$BASE/data/orvexa_test.conf"
    LOG_FROM=1
    [[ -f $log ]] && LOG_FROM=$(($(wc -l <"$log") + 1))
    if as_server "$BIN/pg_ctl" start -D "$BASE/data" -l "$log" -w -t 60 -s </dev/null >/dev/null; then
      started=1
      break
    fi
    # Another program took the port between the check and the start: another one.
    if tail -n "+$LOG_FROM" "$log" 2>/dev/null | grep -q 'could not bind\|Address already in use'; then
      say "port $port is taken; trying another"
      continue
    fi
    start_failed "the server did not start"
  done
  ((started)) || start_failed "found no free port in 20 tries"

  "$BIN/pg_isready" -h 127.0.0.1 -p "$port" -t 30 -q ||
    start_failed "the server does not accept connections on 127.0.0.1:$port"

  # The password file, then a login through it, then server.env: a test that
  # finds server.env finds a server it can log in to.
  (umask 077 && printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$PG_USER" "$password" >"$dir/pgpass.new")
  mv -f -- "$dir/pgpass.new" "$dir/pgpass"
  local answer
  answer=$(env -i PATH="$SAFE_PATH" PGPASSFILE="$dir/pgpass" PGCONNECT_TIMEOUT=30 \
    "$BIN/psql" -X -w -h 127.0.0.1 -p "$port" -U "$PG_USER" -d postgres -Atqc 'SELECT 1' 2>&1) ||
    start_failed "logging in through $dir/pgpass failed: $answer"
  [[ $answer == 1 ]] || start_failed "logging in through $dir/pgpass answered '$answer'"

  cat >"$dir/server.env.new" <<EOF
ORVEXA_PG_HOST=127.0.0.1
ORVEXA_PG_PORT=$port
ORVEXA_PG_USER=$PG_USER
EOF
  mv -f -- "$dir/server.env.new" "$dir/server.env"
  trap - ERR
  say "PostgreSQL $("$BIN/postgres" -V | sed "s/^postgres (PostgreSQL) //") on 127.0.0.1:$port" \
    "(cluster $BASE/data, user $(id -nu "$RUN_UID")) started in $(($(now_ms) - t0)) ms"
}

start_failed() {
  trap - ERR
  echo "pg-test-server: could not start the test server: $*" >&2
  [[ -n ${BASE:-} ]] && log_tail "$BASE/server.log" "${LOG_FROM:-1}"
  if [[ -n ${BASE:-} ]] && server_running; then
    as_server "$BIN/pg_ctl" stop -D "$BASE/data" -m immediate -w -t 30 -s </dev/null || true
  fi
  rm -f -- "${BASE:-/nonexistent}/initdb.pw"
  echo "pg-test-server: 'scripts/pg-test-server.sh stop DIR' removes what is left" >&2
  exit 1
}

usage() { die "usage: $0 start|stop DIR"; }

(($# == 2)) || usage
[[ -n $2 ]] || usage
DIR=$(realpath -m -- "$2")
[[ $DIR != / ]] || die "refusing / as the server's folder"
case $1 in
start) cmd_start "$DIR" ;;
stop) cmd_stop "$DIR" ;;
*) usage ;;
esac
