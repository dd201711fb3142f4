#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages.
# As root it installs what is missing; otherwise it names the packages.
set -eu

# package:command-or-file that shows it is present
needs=(
  "cmake:cmake"
  "g++:g++"
  "make:make"
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "simh:pdp8"
  "srecord:srec_cat"
  "iverilog:iverilog"
  "palbart:palbart"
  "groff-base:groff"
  "vim:vim"
  "faketime:faketime"
  "clang:clang++"
  "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
)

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
