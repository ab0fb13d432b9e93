#!/usr/bin/env bash
# `make run [ARGS="..."]`: starts the module; ARGS go to znmincap as they stand (make run
# ARGS="--port 0 --company 2"). Without --db or --pg it opens the demo database, created and
# seeded on first run: ZN_DEMO_DB, else ~/.local/share/znmincap/znmincap-demo.db
# ($XDG_DATA_HOME/znmincap/ when set), the place znmincap itself uses without --db.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in /*) ;; *) build="$top/$build" ;; esac
if [ -x "$build/webhost/znmincap" ]; then
  exec "$build/webhost/znmincap" "${@:2}"
fi
# Without the web host (no browser libraries): the demo database's list on the terminal.
data=${XDG_DATA_HOME:-$HOME/.local/share}
db=${ZN_DEMO_DB:-$data/znmincap/znmincap-demo.db}
mkdir -p "$(dirname "$db")"
exec "$build/appserver/zn-demo" --db "$db"
