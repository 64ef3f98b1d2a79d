# The two commands a newcomer needs: `make run` and `make test`.
.PHONY: run test test-asan build build-asan setup dev clean bench fuzz package web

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

# libFuzzer over every reader of outside data, FUZZ_S seconds each (needs clang-16, libfuzzer-16-dev).
FUZZ_S ?= 60
fuzz:
	@FUZZ_S=$(FUZZ_S) JOBS=$(JOBS) scripts/fuzz

# The .deb of the release build: build/release/whistlestop_VERSION_ARCH.deb.
package: build
	@cd build/release && cpack -G DEB

bench: build
	@scripts/run-benchmarks build/release

# The browser build (WebAssembly + WebGL2) in build/web: scripts/setup-web builds the libraries from
# Debian's source packages once, into ~/.cache/whistlestop-web.
web:
	@scripts/build-web

clean:
	rm -rf build
