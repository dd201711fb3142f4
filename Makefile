# Front door: `make demo` builds and assembles an example; `make test`
# installs what the tests need, builds twice (plain and sanitized) and tests.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

FUZZ_SECONDS ?= 60

.PHONY: all deps build demo test test-plain test-asan fuzz fuzz-short bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) -DBUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

test: deps test-plain test-asan fuzz-short

test-plain:
	cmake -S . -B $(BUILD) -DBUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DSANITIZE=ON -DBUILD_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzzer for FUZZ_SECONDS (default 60); make test runs them briefly.
fuzz: deps
	bash fuzz/run.sh $(FUZZ_SECONDS)

fuzz-short:
	bash fuzz/run.sh 20

bench: build
	bash bench/run.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
