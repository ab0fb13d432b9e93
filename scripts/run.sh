#!/usr/bin/env bash
# `make run`: starts the module on the embedded demo database (created and seeded on first run).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/demo"
db=${ZN_DEMO_DB:-$top/demo/znmincap-demo.db}
if [ -x "$top/$build/webhost/znmincap" ]; then
  exec "$top/$build/webhost/znmincap" --db "$db" "${@:2}"
fi
exec "$top/$build/appserver/zn-demo" --db "$db" "${@:2}"
