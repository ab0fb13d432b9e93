#!/usr/bin/env bash
# SELECT parse and write-back against the peer parsers, in one run, as ratios.
#   bench/sqlanalysis/run_with_peers.sh CORPUS [BENCH_BINARY]
# The peers (libpg_query, python3-sqlparse, npm node-sql-parser) are run beside the project by
# the shared peer scripts (PEERS_DIR, default /work/shared/peers; install them with its
# install.sh); nothing of theirs is built into the project. BENCH_BINARY defaults to
# build/release/bench/sqlanalysis/sqlanalysis_bench. Prints the peers' table, this project's
# figures and statements it cannot parse and write back, then one ratio per peer phase:
# this project's MB/s over the peer's for the comparable phase (parse with parse, parse+write
# with parse+write; libpg_query's parse(raw) and parse(json) against our parse).
set -euo pipefail
corpus=$(readlink -f "${1:?usage: run_with_peers.sh CORPUS [BENCH_BINARY]}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench=${2:-$root/build/release/bench/sqlanalysis/sqlanalysis_bench}
peers_dir=${PEERS_DIR:-/work/shared/peers}
out_dir=${PEERS_OUT:-/tmp/peers-out}
name=$(basename "$corpus" | sed 's/\.[^.]*$//')
mkdir -p "$out_dir"

PEERS=${PEERS:-"pg_query sqlparse nsp"} PEERS_OUT="$out_dir" "$peers_dir/run-all.sh" "$corpus"
echo
# PEERS_CPU pins this project's runner to the same CPU as the peers' runners.
pin=()
[ -n "${PEERS_CPU:-}" ] && pin=(taskset -c "$PEERS_CPU")
"${pin[@]}" "$bench" "$corpus" --json --min-seconds "${ZN_BENCH_SECONDS:-2}" | tee "$out_dir/$name.zn.txt"

/usr/bin/python3 - "$out_dir/$name.jsonl" "$out_dir/$name.zn.txt" <<'EOF'
import json, sys
peers = [json.loads(l) for l in open(sys.argv[1]) if l.startswith('{')]
ours = {r['phase']: r for r in (json.loads(l) for l in open(sys.argv[2]) if l.startswith('{'))}
compare = {'parse': 'parse', 'parse(raw)': 'parse', 'parse(json)': 'parse',
           'parse+write': 'parse+write'}
print('\nratio = zn-sqlparser MB/s / peer MB/s (above 1: this project is faster)')
print('%-36s %-12s %10s %10s %8s' % ('peer', 'phase', 'peer MB/s', 'ours MB/s', 'ratio'))
for r in peers:
    if r.get('kind') != 'result' or r['phase'] not in compare:
        continue
    mine = ours.get(compare[r['phase']])
    if not mine:
        continue
    print('%-36s %-12s %10.3f %10.3f %8.2f' % (r['peer'], r['phase'], r['mb_per_s'],
                                              mine['mb_per_s'],
                                              mine['mb_per_s'] / r['mb_per_s']))
EOF
