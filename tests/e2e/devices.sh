#!/usr/bin/env bash
# Names that are devices or fifos. As outputs they are used as named, never
# completed with an extension: /dev/null takes both of tarn's outputs, a
# pipe carries the tape from tarn to taperom, and taperom writes an image
# to standard output. As inputs an endless device or a fifo is refused by
# tarn, which reads its source twice, before any output is opened; taperom
# reads a pipe once, but no more of a device than any tape can be long.
#   devices.sh TARN TAPEROM
set -u
tarn=$1 taperom=$2
work=$(mktemp -d)
fifo_pid=
trap '[[ -n $fifo_pid ]] && kill "$fifo_pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
printf '\t.ORG 200\n\tCLA\n\tHLT\n' >p.trn
"$tarn" p.trn 2>/dev/null
"$taperom" p.bin lo.hex hi.hex 2>/dev/null

# Both outputs on /dev/null: nothing written beside it, nothing here.
[[ -e /dev/null.lst || -e /dev/null.bin ]] && { echo "SKIP: /dev/null.lst or .bin already there"; exit 0; }
"$tarn" -l /dev/null -b /dev/null p.trn 2>err.txt
status=$?
[[ $status == 0 ]] || { fail "tarn -l /dev/null -b /dev/null: status $status"; cat err.txt; }
[[ -e /dev/null.lst || -e /dev/null.bin ]] && { fail "tarn completed /dev/null"; rm -f /dev/null.lst /dev/null.bin; }
[[ -c /dev/null ]] || fail "/dev/null is no longer a device"

# The tape through a pipe: the same images as from the file.
"$tarn" -l /dev/null -b /dev/stdout p.trn 2>/dev/null | "$taperom" /dev/stdin lo2.hex hi2.hex 2>err.txt
cmp -s lo.hex lo2.hex && cmp -s hi.hex hi2.hex || { fail "tape through a pipe: images differ"; cat err.txt; }
# An image on standard output, the other through a fifo.
mkfifo img
cat img >lo3.hex & fifo_pid=$!
"$taperom" p.bin img /dev/stdout >hi3.hex 2>err.txt
wait "$fifo_pid"; fifo_pid=
cmp -s hi.hex hi3.hex && cmp -s lo.hex lo3.hex || { fail "images on standard output and a fifo differ"; cat err.txt; }
[[ -e img.hex || -e /dev/stdout.hex ]] && fail "an image name was completed"

# Endless or one-time sources are refused at once, nothing opened for writing.
mkfifo src.trn
for source in /dev/zero src.trn; do
  rm -f zero.lst zero.bin
  timeout 10 "$tarn" -l zero.lst -b zero.bin "$source" 2>err.txt
  status=$?
  [[ $status == 1 ]] || fail "tarn $source: status $status"
  [[ $(tail -1 err.txt) == "TARN - source file $source is not a regular file" ]] || { fail "tarn $source: message"; cat err.txt; }
  [[ -e zero.lst || -e zero.bin ]] && fail "tarn $source: an output was opened"
done
timeout 20 "$taperom" /dev/zero lo.bin hi.bin 2>err.txt
status=$?
[[ $status == 1 && $(cat err.txt) == "/dev/zero: tape longer than 4194304 bytes" ]] || { fail "taperom /dev/zero: status $status"; cat err.txt; }
exit $failed
