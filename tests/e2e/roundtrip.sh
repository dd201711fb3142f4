#!/usr/bin/env bash
# A tape that tarn writes goes through taperom: the word 1377 at 0200 and
# the literal 0005 at 0377 come out as the ROM bytes 13/77 and 00/05, in the
# raw images and, read back by srec_cat, in the Intel HEX images.
#   roundtrip.sh TARN TAPEROM SOURCE-DIR
set -u
tarn=$1 taperom=$2 top=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

cp "$top/tests/tarn/golden/001-road-of-one-statement/input.trn" road.trn
"$tarn" road.trn 2>/dev/null || { echo "FAIL: tarn"; exit 1; }
"$taperom" -s10000 road.bin low.bin high.bin 2>taperom.err || { echo "FAIL: taperom"; cat taperom.err; exit 1; }
"$taperom" -s10000 road.bin low.hex high.hex 2>/dev/null || { echo "FAIL: taperom (hex)"; exit 1; }

byte() { od -An -v -to1 -j "$2" -N 1 "$1" | tr -d ' '; }
check() {   # file offset expected
  local got
  got=$(byte "$1" "$2")
  if [[ $got != "$3" ]]; then echo "FAIL: $1 byte $2 is $got, expected $3"; failed=1; fi
}
check high.bin 128 013     # word 0200 = 1377
check low.bin 128 077
check high.bin 255 000     # word 0377 = 0005
check low.bin 255 005
check high.bin 129 002     # word 0201 = 0200 (the label LOOP)
check low.bin 129 000
[[ $(stat -c %s low.bin) == 4096 ]] || { echo "FAIL: image size"; failed=1; }
grep -q 'segments\|words loaded' taperom.err || { echo "FAIL: no loader summary"; failed=1; }

for half in low high; do
  srec_cat "$half.hex" -intel -o "$half.srec.bin" -binary || { echo "FAIL: srec_cat $half"; failed=1; continue; }
  cmp "$half.bin" "$half.srec.bin" || { echo "FAIL: $half HEX differs from raw"; failed=1; }
done
exit $failed
