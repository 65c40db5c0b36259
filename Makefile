# Front door. `make test` sets up a fresh machine, builds everything and runs every test.
# Every build is a preset of CMakePresets.json in build/<preset> (the web preset's is build/wasm); the
# scripts named below configure and build their own preset the same way.
.PHONY: all setup configure build headless test test-default test-asan test-tsan test-fuzz test-web web fuzz fuzz-long bench assets bank-check soak play clean

JOBS ?= $(shell nproc)
export JOBS

all: build

setup:
	@scripts/setup.sh

configure: setup
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

headless: configure
	cmake --build --preset default -j $(JOBS) --target howzat-headless

test-default: build
	ctest --preset default -j $(JOBS)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Thread storm through the Java bridge under ThreadSanitizer (the tsan preset).
test-tsan: setup
	tests/jni/tsan_storm.sh

# A short run of every fuzz target (the fuzz preset: clang's libFuzzer).
test-fuzz: setup
	fuzz/short.sh

# The browser version in Debian's Chromium (the web preset).
test-web: setup
	web/test.sh

test: test-default test-asan test-tsan test-fuzz test-web

# Builds the browser version and serves it on 127.0.0.1 (the address is printed); WEB_HOST=0.0.0.0
# serves it to a phone on the same network too, WEB_PORT=N on a port of your choosing.
web: setup
	web/build.sh
	web/serve.py $(if $(WEB_HOST),--host $(WEB_HOST)) $(if $(WEB_PORT),--port $(WEB_PORT))

# Each fuzz target for FUZZ_SECONDS (default in fuzz/run.sh).
fuzz: setup
	fuzz/run.sh $(FUZZ_SECONDS)

fuzz-long: setup
	fuzz/run.sh --runs 10000000

play: configure
	cmake --build --preset default -j $(JOBS) --target howzat
	build/default/app/howzat

# The benchmark table (the bench preset).
bench: setup
	bench/run.sh

assets:
	tools/make_assets.sh

bank-check: configure
	cmake --build --preset default -j $(JOBS) --target test_bank
	build/default/tests/test_bank

# The monkey for a million events (SOAK_EVENTS) under AddressSanitizer + UndefinedBehaviorSanitizer.
soak: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target howzat-soak
	build/asan/tests/howzat-soak --events $(or $(SOAK_EVENTS),1000000)

clean:
	rm -rf build
