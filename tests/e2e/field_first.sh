#!/usr/bin/env bash
# A program whose first statement sets another field: its tape must load
# into that field on the PDP-8 simulator and in taperom alike.
#   field_first.sh TARN TAPEROM
set -u
tarn=$1 taperom=$2
command -v pdp8 >/dev/null || { echo "pdp8 (Debian package simh) is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '\t.FIELD 1\n\t.ORG 200\n\tHLT\n\t.FIELD 2\n\t.ORG 300\n\tIAC\n' >first.trn
"$tarn" first.trn 2>tarn.err || { echo "FAIL: tarn"; cat tarn.err; exit 1; }

cat >load.sim <<SIM
load $work/first.bin
examine 00200
examine 10200
examine 20300
quit
SIM
timeout 20 pdp8 load.sim >sim.out 2>&1
failed=0
for want in "200:	0000" "10200:	7402" "20300:	7001"; do
  grep -q -F "$want" sim.out || { echo "FAIL: simulator memory lacks '$want'"; failed=1; }
done
grep -q -E 'Checksum error|Format error' sim.out && { echo "FAIL: the simulator refused the tape"; failed=1; }
[[ $failed == 0 ]] || cat sim.out

# taperom: the high and low six bits of 10200 in images of field 1
"$taperom" -o10000 -s10000 first.bin low.bin high.bin 2>taperom.err || { echo "FAIL: taperom"; cat taperom.err; exit 1; }
got=$(od -An -to1 -j 128 -N 1 high.bin | tr -d ' ')$(od -An -to1 -j 128 -N 1 low.bin | tr -d ' ')
[[ $got == 074002 ]] || { echo "FAIL: taperom has $got at 10200, wants 074002"; failed=1; }
exit $failed
