#!/usr/bin/env bash
# A program of 5000 names of its own, several times what the first size of
# the symbol table holds: it assembles without errors, and the symbol table
# report lists every name once, in order, with its defining line.
#   many_names.sh TARN
set -u
tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# 2500 equates (page-zero addresses) and 2500 labels, each label's word
# referring to an equate,
# spread over two fields.
{
  for i in $(seq 2500); do printf 'E%04d = %o\n' "$i" "$((i % 128))"; done
  printf '\t.ORG 200\n'
  for i in $(seq 2500); do
    (( i == 1901 )) && printf '\t.FIELD 1\n\t.ORG 200\n'
    printf 'L%04d:\tTAD E%04d\n' "$i" "$i"
  done
} >many.trn
"$tarn" many.trn 2>err.txt
status=$?
failed=0
[[ $status == 0 ]] || { echo "FAIL: status $status"; tail -3 err.txt; failed=1; }
grep -q 'No errors detected' err.txt || { echo "FAIL: errors"; grep -m5 -v '^TARN' err.txt; failed=1; }
# Rows of the report that name one of ours, each with its defining line.
sed -n '/^Symbol Table/,/^Table of Contents/p' many.lst | grep -E '^[EL][0-9]{4} ' >names.txt
[[ $(wc -l <names.txt) == 5000 ]] || { echo "FAIL: $(wc -l <names.txt) names listed, 5000 expected"; failed=1; }
cut -d' ' -f1 names.txt >order.txt
LC_ALL=C sort -c order.txt || { echo "FAIL: names not in order"; failed=1; }
[[ $(sort -u order.txt | wc -l) == 5000 ]] || { echo "FAIL: a name is listed twice"; failed=1; }
grep -q '^E0001 .* 1\*' names.txt || { echo "FAIL: E0001 without its definition on line 1"; grep '^E0001' names.txt; failed=1; }
exit $failed
