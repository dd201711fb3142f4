#!/usr/bin/env bash
# Started with standard input, output and error closed, tarn must not write
# its console text into the listing or tape that would otherwise get
# descriptor 1 or 2: both outputs equal those of a run with a console.
#   closed_streams.sh TARN
set -u
tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '\t.TITLE Closed\n\tTAD [5]\n\tTDA 7\n\tHLT\n' >prog.trn
mask() { sed -E '/ GKW /{s/[0-9]{2}-[A-Z]{3}-[0-9]{2}/DATE/;s/[0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/}' "$1"; }

"$tarn" -l open.lst -b open.bin prog.trn 2>/dev/null
expected_status=$?
failed=0
for closing in '0<&-' '1>&-' '2>&-' '0<&- 1>&- 2>&-'; do
  rm -f closed.lst closed.bin
  eval "\"$tarn\" -l closed.lst -b closed.bin prog.trn $closing"
  status=$?
  [[ $status == "$expected_status" ]] || { echo "FAIL ($closing): status $status, expected $expected_status"; failed=1; }
  if ! diff <(mask open.lst) <(mask closed.lst) >/dev/null; then
    echo "FAIL ($closing): listing differs"; diff <(mask open.lst) <(mask closed.lst) | head -5; failed=1
  fi
  cmp -s open.bin closed.bin || { echo "FAIL ($closing): tape differs"; failed=1; }
done
# Text asked for on a closed standard output is lost, although /dev/null
# holds the descriptor: status 1 and one line that says so. So is a tape
# asked for there, and then neither output is left.
for option in --help --version; do
  "$tarn" $option 1>&- 2>err.txt
  status=$?
  [[ $status == 1 && $(<err.txt) == "TARN - standard output is closed" ]] ||
    { echo "FAIL ($option, output closed): status $status"; cat err.txt; failed=1; }
done
rm -f closed.lst
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
  "$tarn" -q -l closed.lst -b $name prog.trn 1>&- 2>err.txt
  status=$?
  [[ $status == 1 && $(<err.txt) == "TARN - unable to write $name" && ! -e closed.lst ]] ||
    { echo "FAIL (tape on $name, output closed): status $status"; cat err.txt; failed=1; }
done
exit $failed
