#!/usr/bin/env bash
# A converted program stays right when it is edited: a word inserted in
# field 1, before the labels field 0 uses, moves them; the tarn source with
# that word must load what palbart loads for the PAL source with the same
# word, so every reference of field 0 followed its label.
#
#   edit_other_field.sh PAL2TARN TARN TAPEDUMP PROGRAM.pal LABEL
# LABEL: the label of field 1 before which the word goes in.
set -u
pal2tarn=$(realpath "$1") tarn=$(realpath "$2") tapedump=$(realpath "$3") program=$(realpath "$4") label=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
cd "$work" || exit 1
cp "$program" prog.pal

"$pal2tarn" -o prog.trn prog.pal 2>/dev/null || { echo "FAIL: $program is refused"; exit 1; }
# The same edit in both sources: a word 1234 before the label.
awk -v l="$label," 'index($0, l) == 1 { print "        1234" } { print }' prog.pal >edited.pal
awk -v l="$label:" 'index($0, l) == 1 { print "                1234" } { print }' prog.trn >edited.trn
cmp -s prog.pal edited.pal && { echo "FAIL: no line of $program begins with $label,"; exit 1; }
cmp -s prog.trn edited.trn && { echo "FAIL: no line of the tarn source begins with $label:"; exit 1; }

for name in prog edited; do
  palbart "$name.pal" >/dev/null 2>&1 && [[ ! -s $name.err ]] || { echo "FAIL: palbart rejects $name.pal"; failed=1; }
  "$tapedump" "$name.bin" >"$name.pal.words" || failed=1
  mv "$name.bin" "$name-pal.bin"
  if ! "$tarn" -q "$name.trn" >"$name.tarn.out" 2>&1; then
    echo "FAIL: tarn reports errors in $name.trn:"; cat "$name.tarn.out"; failed=1
  fi
  "$tapedump" "$name.bin" >"$name.tarn.words" || failed=1
done
# The edit must have moved what field 0 uses, or this shows nothing.
cmp -s prog.pal.words edited.pal.words && { echo "FAIL: the inserted word changed no word of palbart's tape"; failed=1; }
for name in prog edited; do
  if ! diff "$name.pal.words" "$name.tarn.words" >"$name.diff"; then
    echo "FAIL: $name: tarn's words differ from palbart's (< palbart, > tarn):"; cat "$name.diff"; failed=1
  fi
done
(( failed == 0 )) && echo "PASS: $(wc -l <edited.tarn.words) words equal after the edit in field 1"
exit $failed
