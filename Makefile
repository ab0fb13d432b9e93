# Front door. `make run` starts the module on its demo database (options of znmincap in ARGS:
# make run ARGS="--port 0 --company 2"); `make test` runs every test.
SHELL := /bin/bash
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-asan fuzz run bench clean

all: build

deps:
	@scripts/install-deps.sh

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts (or reuses) a private PostgreSQL server for the tests and exports its connection string.
# The tests run one at a time: many of them share the demo database files and the test server.
test: build
	@. scripts/test-env.sh && cd $(BUILD) && ctest --output-on-failure --timeout 600

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZN_SANITIZE=ON -DZN_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@. scripts/test-env.sh && cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  ctest --output-on-failure --timeout 900

# A bounded fuzzing run of the SQL tokenizer, normaliser and parser (FUZZ_SECONDS for each target).
FUZZ_SECONDS ?= 60
fuzz: deps
	@fuzz/sqlparser/run.sh $(FUZZ_SECONDS)

ARGS ?=
run: build
	@scripts/run.sh $(BUILD) $(ARGS)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
