#!/usr/bin/env bash
# Builds the SQL parser's fuzz targets (tokenizer and normaliser; full parse) with clang-14,
# libFuzzer and ASan+UBSan in their own build directory, and runs each for a bounded time.
#   fuzz/sqlparser/run.sh [SECONDS]        (default 60)
# Environment: ZN_FUZZ_BUILD_DIR (default <repo>/build/sqlparser-fuzz), ZN_FUZZ_SOURCE_DIR (the
# source tree to configure, default the repository).
# Exits non-zero when the fuzzer finds a failure (the reproducer is left in the build dir).
set -euo pipefail
secs=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
src=${ZN_FUZZ_SOURCE_DIR:-$root}
build=${ZN_FUZZ_BUILD_DIR:-$root/build/sqlparser-fuzz}

CC=clang-14 CXX=clang++-14 cmake -S "$src" -B "$build" -G Ninja -DZN_FUZZ=ON -DZN_SANITIZE=ON \
  -DZN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sqlparser_fuzz sqlparser_fuzz_parse

# Each target runs for SECONDS with a corpus of its own, both seeded from the same statements.
for target in sqlparser_fuzz sqlparser_fuzz_parse; do
  corpus="$build/$target-corpus"
  mkdir -p "$corpus"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/sqlparser/$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 "$corpus" "$here/seeds")
done
