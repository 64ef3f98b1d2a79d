# The two commands a newcomer needs: `make run` and `make test`.
.PHONY: run test test-asan build build-asan setup dev clean bench

JOBS ?= $(shell nproc)

setup:
	@scripts/setup

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

dev: setup
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

run: build
	@scripts/run-game build/release/whistlestop $(ARGS)

test: build
	@ctest --preset release -j $(JOBS)

test-asan: build-asan
	@ctest --preset asan -j $(JOBS)

bench: build
	@scripts/run-benchmarks build/release

clean:
	rm -rf build
