#!/usr/bin/env bash
# Runs the built ROM image builder on tapes punched here, reads every
# Intel HEX image back with srec_cat and compares it byte for byte with
# the raw binary image of the same tape and options. Console texts and
# refusals are checked by the golden folders.
#
#   hex_readback.sh PROGRAM
set -u
. "$(dirname "$(realpath "$0")")/punch.sh"
program=$(realpath "$1")
[[ -f $program && -x $program ]] || { echo "no program at $1"; exit 1; }
command -v srec_cat >/dev/null || { echo "srec_cat (package srecord) is needed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Byte k of an image, as three octal digits.
byte_at() { od -An -v -j "$2" -N1 -to1 "$1" | tr -d ' \n'; }

# run NAME ARGS...: status in $status, console text in NAME.err.
run() {
  local name=$1; shift
  "$program" "$@" >"$name.out" 2>"$name.err"
  status=$?
  [[ -s $name.out ]] && fail "$name: standard output must stay empty"
  return 0
}

# Builds the image pair as HEX and as raw binary, checks that srec_cat
# reads each HEX image back to the raw bytes.
build_pair() {   # name tape options...
  local name=$1 input=$2; shift 2
  run "$name-hex" "$@" "$input" "$name-low.hex" "$name-high.hex"
  [[ $status == 0 ]] || { fail "$name: HEX run exit $status"; cat "$name-hex.err"; return; }
  run "$name-bin" "$@" "$input" "$name-low.bin" "$name-high.bin"
  [[ $status == 0 ]] || { fail "$name: binary run exit $status"; cat "$name-bin.err"; return; }
  local half
  for half in low high; do
    srec_cat "$name-$half.hex" -intel -o "$name-$half.srec.bin" -binary \
      || { fail "$name: srec_cat rejects $name-$half.hex"; continue; }
    cmp "$name-$half.srec.bin" "$name-$half.bin" \
      || fail "$name: $half HEX image reads back differently from the raw image"
  done
}

# ---- a tape with code, a word at 7777 and more code after an origin ----
start prog.bin
origin 0200; word 07300; word 01377; word 05200
origin 07777; word 07701               # a literal at the top of the last page
origin 0300; word 07402; word 04567    # later code, still field 0
field 1; origin 0; word 01111
finish

build_pair plain prog.bin
for img in plain-high.bin plain-high.srec.bin; do
  [[ $(byte_at "$img" $((0300))) == 074 ]] || fail "$img: word 0300 is not in field 0"
  [[ $(byte_at "$img" $((0301))) == 045 ]] || fail "$img: word 0301 is not in field 0"
  [[ $(byte_at "$img" $((010300))) == 000 ]] || fail "$img: field 1 got the words of field 0"
  [[ $(byte_at "$img" $((07777))) == 077 ]] || fail "$img: word 7777 misplaced"
  [[ $(byte_at "$img" $((010000))) == 011 ]] || fail "$img: word 10000 misplaced"
done
for img in plain-low.bin plain-low.srec.bin; do
  [[ $(byte_at "$img" $((0300))) == 002 ]] || fail "$img: word 0300 is not in field 0"
  [[ $(byte_at "$img" $((0301))) == 067 ]] || fail "$img: word 0301 is not in field 0"
  [[ $(byte_at "$img" $((07777))) == 001 ]] || fail "$img: word 7777 misplaced"
done
[[ $(stat -c %s plain-low.bin) == 32768 ]] || fail "plain: the image is not 32768 bytes"
printf '%s\n' "prog.bin: 1 segments, 7 words loaded" \
  "plain-high.hex: 32768 bytes written" "plain-low.hex: 32768 bytes written" |
  diff - plain-hex.err >/dev/null || { fail "plain: console text"; cat plain-hex.err; }

build_pair reverse prog.bin -r
[[ $(byte_at reverse-low.bin $((07777))) == 040 ]] || fail "-r: low byte of 7701 is not 40"
[[ $(byte_at reverse-high.bin $((07777))) == 077 ]] || fail "-r: high byte of 7701 is not 77"

build_pair window prog.bin -o10000 -s10000 -c1
[[ $(stat -c %s window-high.bin) == 4096 ]] || fail "window: the image is not 4096 bytes"
[[ $(byte_at window-high.bin 0) == 011 ]] || fail "window: file byte 0 is not word 10000"
grep -qx "TAPEROM: field 1 checksum = 6667" window-hex.err || fail "window: field 1 not sealed"
[[ $(byte_at window-high.bin 1) == 066 ]] || fail "window: the checksum is not at file byte 1"

build_pair small prog.bin -s1000 -c2000
grep -qx "TAPEROM: address 02000 is used and outside the ROM image" small-hex.err \
  || fail "small: no warning for 02000"
build_pair odd prog.bin -s7           # a short last record
[[ $(stat -c %s odd-low.bin) == 7 ]] || fail "odd: the image is not 7 bytes"
build_pair kestrel prog.bin -p
[[ $(grep -c '^FixKESTRELAddress() ' kestrel-hex.err) == 65536 ]] || fail "-p: trace lines"
[[ $(byte_at kestrel-high.bin $((077770))) == 077 ]] || fail "-p: word 7777 is not at 77770"

exit $failed
