#!/usr/bin/env bash
# Runs one golden folder: the built program on input.trn in a scratch
# directory, then compares the listing, the tape image, the console text
# and the exit status with the expected files. Only the date and time of
# page headers and the scratch directory's path are masked; the tape is
# compared byte for byte. A missing expected file means that output must
# be empty (or absent).
#
#   run_golden.sh PROGRAM FOLDER
#
# Folder files: input.trn; expected.lst, expected.bin, expected.err,
# expected.out (standard output, which must otherwise stay empty);
# optional args (the command line, default "input.trn"), status (default 0),
# setup (a bash script run in the scratch directory first), check (a bash
# script run there afterwards, which fails the test by failing itself) and
# clock (a date and time, "2026-12-24 12:00:00": the program runs with its
# clock set there, for a source whose words hold the date or time).
# With GOLDEN_UPDATE=1 the expected files are written instead; check them
# by hand before committing.
set -u
program=$1
folder=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$folder/input.trn" "$work/" 2>/dev/null || true
cd "$work" || exit 1
[[ -f $folder/setup ]] && bash "$folder/setup"

args="input.trn"
[[ -f $folder/args ]] && args=$(<"$folder/args")
clock=()
if [[ -f $folder/clock ]]; then
  command -v faketime >/dev/null || { echo "FAIL: faketime is needed (Debian package faketime)"; exit 1; }
  # The sanitizers' runtime must come first among the libraries; the clock's
  # library is loaded before it here.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  clock=(faketime "$(<"$folder/clock")")
fi
# shellcheck disable=SC2086
"${clock[@]}" "$program" $args >stdout.txt 2>stderr.txt
status=$?

real_dir=$(pwd -P)
upper_dir=$(printf '%s' "$real_dir" | tr 'a-z' 'A-Z')
mask() {
  sed -E \
    -e "/^TARN - IM6100\/HM6120 Assembly Language V3\.32 GKW /{s/[0-9]{2}-[A-Z]{3}-[0-9]{2}/DD-MMM-YY/;s/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/}" \
    -e "s# *${upper_dir}# <DIR>#g" \
    -e "s# *${real_dir}# <DIR>#g" \
    "$1"
}

failed=0
compare_text() {   # expected-file actual-file label
  local expected=$folder/$1 actual=$2
  if [[ ${GOLDEN_UPDATE:-0} == 1 ]]; then
    if [[ -s $actual ]]; then mask "$actual" >"$expected"; else rm -f "$expected"; fi
    return
  fi
  if [[ -f $expected ]]; then
    if ! diff -u "$expected" <(mask "$actual"); then
      echo "FAIL: $3 differs"; failed=1
    fi
  elif [[ -s $actual ]]; then
    echo "FAIL: $3 should be empty, got:"; head -20 "$actual"; failed=1
  fi
}

touch input.lst.missing
compare_text expected.lst "$( [[ -f input.lst ]] && echo input.lst || echo input.lst.missing )" listing
compare_text expected.err stderr.txt "console output"

# Standard output is used only when asked for (--help, --version).
if [[ -f $folder/expected.out || ${GOLDEN_UPDATE:-0} == 1 ]]; then
  compare_text expected.out stdout.txt "standard output"
elif [[ -s stdout.txt ]]; then
  echo "FAIL: standard output must stay empty, got:"; head -5 stdout.txt; failed=1
fi

tape=input.bin
if [[ ${GOLDEN_UPDATE:-0} == 1 ]]; then
  if [[ -s $tape ]]; then cp "$tape" "$folder/expected.bin"; else rm -f "$folder/expected.bin"; fi
  [[ $status != 0 ]] && echo "$status" >"$folder/status" || rm -f "$folder/status"
  exit 0
fi
if [[ -f $folder/expected.bin ]]; then
  if ! cmp "$folder/expected.bin" "$tape"; then
    echo "FAIL: tape image differs"
    diff <(od -An -v -to1 "$folder/expected.bin") <(od -An -v -to1 "$tape" 2>/dev/null) | head -20
    failed=1
  fi
elif [[ -s $tape ]]; then
  echo "FAIL: tape image should be empty"; failed=1
fi

if [[ -f $folder/check ]] && ! bash "$folder/check"; then
  echo "FAIL: check script"; failed=1
fi

expected_status=0
[[ -f $folder/status ]] && expected_status=$(<"$folder/status")
if [[ $status != "$expected_status" ]]; then
  echo "FAIL: exit status $status, expected $expected_status"; failed=1
fi
exit $failed
