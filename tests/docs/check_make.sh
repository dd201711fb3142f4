#!/usr/bin/env bash
# The Makefile's front door: `make demo` installs (or names) what building
# needs before it builds, no two targets configure one build folder two
# ways, and the dependency script names the exact packages missing.
#   check_make.sh SOURCE_DIR
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# What each target would run, in order (nothing is run).
plan() { make -n -C "$source" "$@" JOBS=3 2>&1; }

demo=$(plan demo)
first_cmake=$(grep -n '^cmake ' <<<"$demo" | head -1 | cut -d: -f1)
deps=$(grep -n 'install-deps.sh --build' <<<"$demo" | head -1 | cut -d: -f1)
[[ -n $deps && -n $first_cmake && $deps -lt $first_cmake ]] ||
  fail "make demo does not install what it needs before building:"$'\n'"$demo"

# Each folder is configured with one set of options, whichever target asks.
for target in demo build install bench test test-plain test-asan examples; do
  plan "$target" | sed -n 's/^cmake -S \. -B \([^ ]*\) \(.*\)/\1 \2/p'
done | sort -u >"$work/configs"
folders=$(cut -d' ' -f1 "$work/configs" | sort | uniq -d)
[[ -z $folders ]] || fail "folders configured two ways: $folders"$'\n'"$(cat "$work/configs")"
grep -q '^build -DBUILD_TESTS=OFF$' "$work/configs" || fail "no programs-only build folder: $(cat "$work/configs")"

# JOBS reaches every step that runs jobs side by side.
tests=$(plan test-plain test-asan fuzz-short)
while read -r line; do
  [[ $line == *"-j 3"* || $line == *"JOBS=3"* ]] || fail "a step ignores JOBS: $line"
done < <(grep -E '^(cmake --build|ctest|JOBS=|bash fuzz)' <<<"$tests")
grep -q 'JOBS=3 bash fuzz/run.sh' <<<"$tests" || fail "the fuzzers are not given JOBS"

# As a user without root and without cmake: the line to run, nothing more.
mkdir "$work/bin"
for tool in bash cat env; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$work/bin/id"
chmod +x "$work/bin/id"
PATH=$work/bin bash "$source/scripts/install-deps.sh" --build >"$work/out" 2>&1
status=$?
[[ $status -eq 1 ]] || fail "install-deps.sh --build without cmake exits with $status"
grep -qx '  sudo apt-get install cmake g++ make' "$work/out" ||
  fail "install-deps.sh --build does not name the packages to install: $(cat "$work/out")"
exit $failed
