# Sourced by `make test`: starts (or reuses) a private PostgreSQL 15 server on loopback for the
# tests and exports ZN_PG_CONNINFO. Where no server can be started, ZN_PG_CONNINFO stays unset and
# the PostgreSQL tests skip, unless ZN_REQUIRE_PG=1 (CI), where they fail.
zn_pg_start() {
  local bindir=/usr/lib/postgresql/15/bin
  local port=${ZN_PG_PORT:-54329}
  local base=${ZN_PG_DIR:-/tmp/znmincap-pg-$port}
  local data=$base/data pwfile=$base/pwfile
  local runas=()
  [ -x "$bindir/initdb" ] || { echo "test-env: no PostgreSQL 15 binaries" >&2; return 1; }
  if [ "$(id -u)" -eq 0 ]; then runas=(runuser -u postgres --); fi
  if [ ! -f "$data/PG_VERSION" ]; then
    rm -rf "$base"; mkdir -p "$base"
    head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$pwfile"
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$base"; fi
    chmod 700 "$base"; chmod 600 "$pwfile"
    "${runas[@]}" "$bindir/initdb" -D "$data" -A scram-sha-256 --pwfile="$pwfile" -U postgres \
      -E UTF8 --locale=C.UTF-8 >"$base/initdb.log" 2>&1 || { echo "test-env: initdb failed" >&2; return 1; }
  fi
  if ! "${runas[@]}" "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    "${runas[@]}" "$bindir/pg_ctl" -D "$data" -l "$base/server.log" \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $base -c fsync=off" -w start >/dev/null \
      || { echo "test-env: PostgreSQL did not start (see $base/server.log)" >&2; return 1; }
  fi
  local pw; pw=$(cat "$pwfile" 2>/dev/null || "${runas[@]}" cat "$pwfile")
  export PGPASSWORD=$pw
  if ! psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -tAc \
       "SELECT 1 FROM pg_database WHERE datname='zntest'" | grep -q 1; then
    psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -qc "CREATE DATABASE zntest" >/dev/null
  fi
  unset PGPASSWORD
  export ZN_PG_CONNINFO="host=127.0.0.1 port=$port user=postgres password=$pw dbname=zntest"
}
if ! zn_pg_start; then
  if [ "${ZN_REQUIRE_PG:-0}" = 1 ]; then echo "test-env: PostgreSQL is required here" >&2; return 1 2>/dev/null || exit 1; fi
  echo "test-env: no PostgreSQL server; its tests will skip" >&2
fi
