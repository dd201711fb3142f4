#!/usr/bin/env bash
# Counts past 16 bits: 65,536 flagged lines are 65536 errors (not "No
# errors detected"), exit status 1, and a reference on line 69,992 is listed
# as 69992, in its row and in the symbol table.
#   big_counts.sh TARN
set -u
tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
{
  for ((i = 0; i < 65536; i++)); do printf '\t.FOO\n'; done
  for ((i = 65537; i < 69992; i++)); do printf ';\n'; done
  printf 'FAR:\tHLT\n'
} >big.trn
"$tarn" big.trn 2>console.txt
status=$?
failed=0
[[ $status == 1 ]] || { echo "FAIL: exit status $status, expected 1"; failed=1; }
grep -qx 'TARN - 65536 errors detected' console.txt || { echo "FAIL: count"; tail -2 console.txt; failed=1; }
grep -q $'^69992    00200    7402\tFAR:\tHLT$' big.lst || { echo "FAIL: row of line 69992"; failed=1; }
grep -qE '^FAR +00200 +69992\*$' big.lst || { echo "FAIL: reference of line 69992"; grep '^FAR' big.lst; failed=1; }
grep -qE '^\.FOO +-UDF- +1\* +2\* +3\* +4\* +5\* +6\* +7\*$' big.lst || { echo "FAIL: first references"; failed=1; }
exit $failed
