#!/usr/bin/env bash
# .PALTEXT packs as palbart's TEXT: the same strings (random printable
# text of 0 to 12 characters, upper and lower case, digits and marks) are
# assembled by palbart as TEXT and by tarn as .PALTEXT, and the two tapes
# must load the same words at the same addresses.
#
#   paltext_palbart.sh TARN TAPEDUMP
set -u
tarn=$(realpath "$1") tapedump=$(realpath "$2")
command -v palbart >/dev/null || { echo "palbart is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

RANDOM=2417
# Printable characters but the delimiter "/" and the backslash (tarn's
# escape character); a blank and ";" are plain characters inside both.
chars=' !"#$%&()*+,-.0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~'
{ echo '*200'; } >prog.pal
{ echo '        .ORG 200'; } >prog.trn
for ((i = 0; i < 200; i++)); do
  n=$((RANDOM % 13)) s=
  for ((k = 0; k < n; k++)); do s+=${chars:RANDOM % ${#chars}:1}; done
  printf '\tTEXT /%s/\n' "$s" >>prog.pal
  printf '\t.PALTEXT /%s/\n' "$s" >>prog.trn
done
echo '$' >>prog.pal

palbart prog.pal >palbart.out 2>&1 || { echo "palbart refused the program:"; cat palbart.out; exit 1; }
"$tapedump" prog.bin >pal.dump || exit 1
"$tarn" -b tarn.bin prog.trn 2>tarn.err
grep -q 'No errors detected' tarn.err || { echo "tarn:"; cat tarn.err; exit 1; }
"$tapedump" tarn.bin >tarn.dump || exit 1
[[ -s pal.dump ]] || { echo "palbart's tape loads no words"; exit 1; }
if ! diff pal.dump tarn.dump >diff.out; then
  echo "FAIL: .PALTEXT differs from palbart's TEXT (< palbart, > tarn):"
  head -20 diff.out
  exit 1
fi
echo "PASS: $(wc -l <pal.dump) words agree"
