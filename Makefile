# The two everyday commands. Both install what they need first (scripts/setup).
JOBS ?= $(shell nproc)

.PHONY: run test bench setup clean

setup:
	@scripts/setup

run: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@build/release/apps/ostrel/ostrel

test: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	@scripts/with-display ctest --preset sanitize -j $(JOBS)

bench: setup
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-benchmarks build/bench/bench

clean:
	rm -rf build
