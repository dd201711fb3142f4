# Front door: `make demo` builds and assembles an example; `make test`
# installs what the tests need, builds twice (plain and sanitized), runs
# every test, the examples on the simulator and a short fuzzing run.
#
# Three build folders, each configured one way only: BUILD holds the
# programs (build, demo, install, bench), TEST_BUILD the plain build with
# the tests, ASAN_BUILD the sanitized one. JOBS is how many jobs each step
# runs at once (compilers, tests, fuzzers); the legs of `make test` run
# side by side once the packages are in.

# The builds below run make again inside build directories: no
# "Entering directory" lines from those.
MAKEFLAGS += --no-print-directory

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
TEST_BUILD ?= build-test
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all deps deps-build build build-tests build-asan demo install uninstall test \
        test-plain test-asan examples fuzz fuzz-short bench clean

all: build

# Everything the tests, the fuzzers and the benchmark need; deps-build
# only what building the programs needs.
deps:
	@bash scripts/install-deps.sh

deps-build:
	@bash scripts/install-deps.sh --build

build: deps-build
	cmake -S . -B $(BUILD) -DBUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-tests: deps
	cmake -S . -B $(TEST_BUILD) -DBUILD_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DSANITIZE=ON -DBUILD_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

# The programs into PREFIX/bin, their manual pages into PREFIX/share/man/man1;
# uninstall removes what the last install from BUILD put there.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@bash scripts/uninstall.sh $(BUILD)

# The legs run side by side: the plain tests and the examples on one
# build, the sanitized tests on another, the fuzzers on a third; at most
# JOBS of them at once (JOBS=1: one after the other).
LEGS = $(shell j='$(JOBS)'; [ "$$j" -lt 4 ] 2>/dev/null && echo "$$j" || echo 4)
test: deps
	@$(MAKE) -j $(LEGS) test-plain test-asan examples fuzz-short

test-plain: build-tests
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Assembles every example, builds the HM6120 ROM pair, runs the others on pdp8.
examples: build-tests
	bash scripts/examples.sh $(TEST_BUILD)

# Each fuzzer for FUZZ_SECONDS (default 60); make test runs them for 20.
fuzz: deps
	JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_SECONDS)

fuzz-short: deps
	JOBS=$(JOBS) bash fuzz/run.sh 20

bench: deps build
	JOBS=$(JOBS) BUILD=$(BUILD) bash bench/run.sh

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) build-fuzz
