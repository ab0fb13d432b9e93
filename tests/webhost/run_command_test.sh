#!/usr/bin/env bash
# The run command as a person meets it: `make run ARGS="..."` passes options to znmincap, the
# demo database has one default place, and the option errors say what to change.
#
#   tests/webhost/run_command_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
#
# `make -o build` runs the run recipe without building again (the test runs inside the build).
set -uo pipefail
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/home" "$work/cwd"
unset ZN_DEMO_DB ZN_PASSWORD ZN_DEMO_PASSWORD XDG_DATA_HOME
export HOME="$work/home"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs `make run ARGS=$1` from the work folder; sets rc and out (stdout and stderr).
run() {
  out=$(cd "$work/cwd" && timeout 120 make -s --no-print-directory -C "$src" -o build run BUILD="$build" ARGS="$1" 2>&1)
  rc=$?
}

echo "-- --help lists every option"
run "--help"
[ $rc -eq 0 ] || fail "--help ended with $rc: $out"
for opt in --db --pg --user --password --company --port --params --library --help; do
  grep -q -- "^  $opt " <<<"$out" || fail "--help does not list $opt"
done
grep -q -- "$HOME/.local/share/znmincap/znmincap-demo.db" <<<"$out" || fail "--help names no demo database place: $out"

echo "-- a malformed company is refused"
for bad in abc 0 1x; do
  run "--company $bad --port 0"
  [ $rc -ne 0 ] || fail "--company $bad was accepted"
  grep -q "Empresa no válida en --company: '$bad'" <<<"$out" || fail "--company $bad: $out"
done

echo "-- an unknown company is refused; the default demo database is made in one place"
run "--company 9 --port 0"
[ $rc -ne 0 ] || fail "--company 9 was accepted"
grep -q "la empresa 9 (--company) no existe" <<<"$out" || fail "--company 9: $out"
demo="$HOME/.local/share/znmincap/znmincap-demo.db"
[ -f "$demo" ] || fail "no demo database at $demo"
[ -f "$demo.password" ] || fail "no password file beside it"
grep -q "contraseña de ADMIN guardada en $demo.password" <<<"$out" || fail "the password file is not named: $out"
[ -z "$(ls -A "$work/cwd")" ] || fail "the run left files where it was started: $(ls -A "$work/cwd")"

echo "-- a port in use names --port"
port_file="$work/port"
/usr/bin/python3 - "$port_file" <<'EOF' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(60)
EOF
holder=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
port=$(cat "$port_file")
run "--db $work/other.db --port $port"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ $rc -ne 0 ] || fail "a port in use was accepted"
grep -q "No se pudo abrir el puerto $port" <<<"$out" || fail "port error: $out"
grep -q -- "--port" <<<"$out" || fail "the port error does not name --port: $out"

echo "-- make run ARGS=\"--port 0 ...\" serves on a free port"
log="$work/serve.log"
(cd "$work/cwd" && exec setsid make -s --no-print-directory -C "$src" -o build run BUILD="$build" \
   ARGS="--port 0 --db $work/served.db --company 2") >"$log" 2>&1 &
server=$!
url=""
for _ in $(seq 300); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?t=[0-9a-f]*' "$log" | head -1)
  [ -n "$url" ] && break
  sleep 0.2
done
if [ -z "$url" ]; then
  fail "no address printed: $(cat "$log")"
else
  [[ "$url" != *":8080/"* ]] || fail "--port 0 was not passed: $url"
  curl -s -o /dev/null -w '%{http_code}' "$url" | grep -q 200 || fail "the page is not served at $url"
fi
kill -TERM -- -"$server" 2>/dev/null
wait "$server" 2>/dev/null

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo PASS
