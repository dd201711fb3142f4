#!/usr/bin/env bash
# Assembles a program, loads its tape into the PDP-8 simulator, starts it
# at 0200 and compares what it prints on the console teleprinter with the
# expected text. The simulator's own messages share its standard output,
# so the console is logged to a file from the load on, and the program's
# text is what stands in that log before the halt.
#
#   run_sim.sh TARN SOURCE EXPECTED-OUTPUT [tape-edit]
#
# With "flip" as fourth argument one data byte of the tape is changed
# first, and the test then passes only if the simulator refuses the tape.
# TARN_OPTIONS, when set, goes before the file options of tarn (-D, -I).
set -u
tarn=$1 source=$2 expected=$3 mode=${4:-}

command -v pdp8 >/dev/null || { echo "pdp8 (Debian package simh) is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2086
if ! "$tarn" ${TARN_OPTIONS:-} -l "$work/prog.lst" -b "$work/prog.bin" "$source" 2>"$work/tarn.err"; then
  echo "FAIL: assembly failed"; cat "$work/tarn.err"; exit 1
fi
if grep -q -E '[0-9]+ errors detected' "$work/tarn.err"; then
  echo "FAIL: the program has source errors"; cat "$work/tarn.err"; exit 1
fi

if [[ $mode == flip ]]; then
  # byte 34 is the second frame of the first data word after leader and origin
  printf '\x01' | dd of="$work/prog.bin" bs=1 seek=34 count=1 conv=notrunc status=none
  cat >"$work/prog.sim" <<SIM
load $work/prog.bin
quit
SIM
  timeout 20 pdp8 "$work/prog.sim" >"$work/sim.out" 2>&1
  if grep -q -E 'Checksum error|Format error' "$work/sim.out"; then
    exit 0
  fi
  echo "FAIL: the simulator accepted a tape with a changed byte"; cat "$work/sim.out"; exit 1
fi

cat >"$work/prog.sim" <<SIM
set tto 7b
load $work/prog.bin
set console log=$work/console.log
run 200
quit
SIM
timeout 20 pdp8 "$work/prog.sim" >"$work/sim.out" 2>&1
status=$?
if grep -q -E 'Checksum error|Format error' "$work/sim.out"; then
  echo "FAIL: the simulator refused the tape"; cat "$work/sim.out"; exit 1
fi
if [[ $status == 124 ]]; then
  echo "FAIL: the program did not halt"; tail -c 2000 "$work/sim.out"; exit 1
fi
if ! grep -q 'HALT instruction' "$work/sim.out"; then
  echo "FAIL: no halt"; cat "$work/sim.out"; exit 1
fi
# The console log starts with the simulator's note that it is logging and
# ends at its halt message; fold the teleprinter's CR LF into line ends.
tail -n +2 "$work/console.log" | awk '/^HALT instruction/ {exit} {print}' | tr -d '\r' >"$work/console.txt"
# the halt message is preceded by a line end of its own
printf '%s' "$(cat "$work/console.txt")" >"$work/console.trim"
printf '%s' "$(cat "$expected")" >"$work/expected.trim"
if ! cmp -s "$work/expected.trim" "$work/console.trim"; then
  echo "FAIL: console output differs"
  diff <(cat -A "$work/expected.trim") <(cat -A "$work/console.trim")
  exit 1
fi
exit 0
