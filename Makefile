# Front door. `make test` sets up a fresh machine, builds everything and runs every test.
.PHONY: all setup configure build headless test test-default test-asan bench assets bank-check soak play clean

JOBS ?= $(shell nproc)

all: build

setup:
	@scripts/setup.sh

build/default/CMakeCache.txt: | setup
	cmake --preset default

build/asan/CMakeCache.txt: | setup
	cmake --preset asan

configure: setup
	cmake --preset default

build: setup build/default/CMakeCache.txt
	cmake --build --preset default -j $(JOBS)

headless: setup build/default/CMakeCache.txt
	cmake --build --preset default -j $(JOBS) --target howzat-headless

test-default: build
	ctest --preset default -j $(JOBS)

test-asan: setup build/asan/CMakeCache.txt
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test: test-default test-asan

play: setup build/default/CMakeCache.txt
	cmake --build --preset default -j $(JOBS) --target howzat
	build/default/app/howzat

bench: build
	build/default/bench/howzat_bench

assets:
	tools/make_assets.sh

bank-check: setup build/default/CMakeCache.txt
	cmake --build --preset default -j $(JOBS) --target test_bank
	build/default/tests/test_bank

soak: build
	build/default/app/howzat-soak --events $(or $(SOAK_EVENTS),1000000)

clean:
	rm -rf build
