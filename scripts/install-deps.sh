#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages.
# As root it installs what is missing; otherwise it names the packages.
#   install-deps.sh           everything the tests, fuzzers and benchmark need
#   install-deps.sh --build   only what building the programs needs
set -eu

# package:command-or-file that shows it is present
build_needs=(
  "cmake:cmake"
  "g++:g++"
  "make:make"
)
test_needs=(
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "simh:pdp8"
  "srecord:srec_cat"
  "iverilog:iverilog"
  "palbart:palbart"
  "groff-base:groff"
  "vim:vim"
  "faketime:faketime"
  "valgrind:valgrind"
  "python3:python3"
  "clang:clang++"
  "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
)

case ${1:-} in
  --build) needs=("${build_needs[@]}") ;;
  "") needs=("${build_needs[@]}" "${test_needs[@]}") ;;
  *) echo "usage: install-deps.sh [--build]" >&2; exit 2 ;;
esac

missing=()
for entry in "${needs[@]}"; do
  pkg=${entry%%:*}
  probe=${entry#*:}
  if [[ $probe == /* ]]; then
    compgen -G "$probe" >/dev/null || missing+=("$pkg")
  else
    command -v "$probe" >/dev/null 2>&1 || missing+=("$pkg")
  fi
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
