#!/usr/bin/env bash
# `make bench`: every benchmark, one after the other, printing its figures.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
b="$top/$build"
work="$b/bench-tmp"
mkdir -p "$work"

echo "== opening 10,000 incapacities: dataset and embedded server against the SQLite C API"
"$b/bench/appserver/appserver_bench" 10000 7
echo "== one full save of a new incapacity with every save rule, embedded server on SQLite"
"$b/bench/appserver/save_incapacity_bench" 101

corpus="$work/corpus.sql"
/usr/bin/python3 "$top/bench/sqlparser/make_corpus.py" -o "$corpus"
echo "== tokenizer, normaliser and statement parser on $corpus"
"$b/bench/sqlparser/sqlparser_bench" "$corpus"
echo "== SELECT parse and write-back"
if [ -x "$b/bench/sqlanalysis/sqlanalysis_bench" ]; then
  "$b/bench/sqlanalysis/sqlanalysis_bench" "$corpus" --no-sweep
  # The peers read plain SQL without the module's :NAME parameters: they get a generated corpus.
  peers=${PEERS_DIR:-/work/shared/peers}
  if [ -f "$peers/gen-corpus.py" ]; then
    mixed="$work/peers-corpus.sql"
    /usr/bin/python3 "$peers/gen-corpus.py" -o "$mixed" --bytes 600000 --big 2 --seed 1
    "$top/bench/sqlanalysis/run_with_peers.sh" "$mixed" "$b/bench/sqlanalysis/sqlanalysis_bench" \
      || echo "(the peers could not be run: install them with $peers/install.sh)"
  fi
fi
echo "== the standard report of 10,000 incapacities to PDF"
cmake --build "$b" --target screens_report_bench
echo "== web page with 10,000 incapacities"
cmake --build "$b" --target webhost_page_bench
