#!/usr/bin/env bash
# Builds the sqlparser fuzz target (clang-14, libFuzzer, ASan+UBSan) in its own build directory
# and runs it for a bounded time.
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
cmake --build "$build" --target sqlparser_fuzz

corpus="$build/sqlparser-fuzz-corpus"
mkdir -p "$corpus"
cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/fuzz/sqlparser/sqlparser_fuzz" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 "$corpus" "$here/seeds"
