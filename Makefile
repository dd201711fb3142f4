# Front door: `make demo` builds and assembles an example; `make test`
# installs what the tests need, builds twice (plain and sanitized), runs
# every test, the examples on the simulator and a short fuzzing run.

# The builds below run make again inside build directories: no
# "Entering directory" lines from those.
MAKEFLAGS += --no-print-directory

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all deps build build-tests demo install test test-plain test-asan examples fuzz fuzz-short bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) -DBUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-tests:
	cmake -S . -B $(BUILD) -DBUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

# The programs into PREFIX/bin, their manual pages into PREFIX/share/man/man1.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test: deps test-plain test-asan examples fuzz-short

test-plain: build-tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DSANITIZE=ON -DBUILD_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Assembles every example, builds the HM6120 ROM pair, runs the others on pdp8.
examples: build-tests
	bash scripts/examples.sh $(BUILD)

# Each fuzzer for FUZZ_SECONDS (default 60); make test runs them briefly.
fuzz: deps
	bash fuzz/run.sh $(FUZZ_SECONDS)

fuzz-short:
	bash fuzz/run.sh 20

bench: build
	bash bench/run.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
