#!/usr/bin/env bash
# Runs the built ROM image builder with -w on tapes punched here and reads
# every whole-word image back with a reader that shares nothing with it:
# .mem through Verilog's $readmemh in a testbench run by Icarus Verilog,
# .mif and .coe through the small parsers below, .bin through od. Each
# must give the words the tape loaded (and the sealed checksum) at their
# addresses from the window's start; .mem holds the loaded words only.
#
#   word_readback.sh PROGRAM
#
# Without iverilog (Debian package iverilog) the test skips itself with
# status 77; scripts/install-deps.sh installs it.
set -u
here=$(dirname "$(realpath "$0")")
. "$here/punch.sh"
program=$(realpath "$1")
[[ -f $program && -x $program ]] || { echo "no program at $1"; exit 1; }
if ! command -v iverilog >/dev/null || ! command -v vvp >/dev/null; then
  echo "SKIP: iverilog is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

iverilog -o readmemh.vvp "$here/readmemh.v" || { echo "FAIL: the testbench does not compile"; exit 1; }

# The words of the tape being punched, by full address (field * 4096 + address).
declare -A loaded=()
cur_field=0
at() {      # at FIELD ADDRESS: an origin in that field
  [[ $1 == "$cur_field" ]] || field "$1"
  cur_field=$1 cur_addr=$2
  origin "$2"
}
put() {     # put WORD...: words from the current address on
  local w
  for w in "$@"; do
    word "$w"
    loaded[$(( cur_field * 4096 + cur_addr ))]=$(( w ))
    cur_addr=$(( cur_addr + 1 ))
  done
}
new_tape() { start "$1"; loaded=(); cur_field=0; }

# expected OFFSET SIZE UNLOADED: "address word" lines of the window, octal,
# addresses from 0; a word the tape did not load shows as UNLOADED.
expected() {
  local a
  for a in "${!loaded[@]}"; do echo "$a ${loaded[$a]}"; done |
    awk -v off="$1" -v size="$2" -v none="$3" '
      { w[$1] = $2 }
      END { for (a = 0; a < size; a++)
              if ((a + off) in w) printf "%o %04o\n", a, w[a + off]; else printf "%o %s\n", a, none }'
}

# The readers: each prints "address word" lines, octal, addresses from 0.
read_mem() { vvp -n readmemh.vvp +file="$1" +depth="$2"; }
read_mif() { awk -f "$here/read_mif.awk" "$1"; }
read_coe() { awk -f "$here/read_coe.awk" "$1"; }
read_bin() {
  od -An -v -tu1 "$1" | awk '
    { for (i = 1; i <= NF; i++) b[n++] = $i }
    END { if (n % 2) { print "odd number of bytes"; exit 1 }
          for (i = 0; i < n; i += 2) {
            if (b[i + 1] > 15) printf "bits 15-12 of word %o are set\n", i / 2
            printf "%o %04o\n", i / 2, b[i] + 256 * b[i + 1] } }'
}

# check NAME SIZE OPTIONS...: writes the four images of tape.bin with the
# options, reads each back, compares with the punched words.
check() {
  local name=$1 size=$2; shift 2
  local off=0 opt
  for opt in "$@"; do [[ $opt == -o* ]] && off=$(( 8#${opt#-o} )); done
  expected "$off" "$size" - > "$name.want-mem"
  expected "$off" "$size" 0000 > "$name.want"
  local fmt
  for fmt in mem mif coe bin; do
    if ! "$program" -w "$@" tape.bin "$name.$fmt" 2> "$name.$fmt.err"; then
      fail "$name.$fmt: taperom failed"; cat "$name.$fmt.err"; continue
    fi
    local want=$name.want
    [[ $fmt == mem ]] && want=$name.want-mem
    "read_$fmt" "$name.$fmt" "$size" > "$name.$fmt.got" 2>&1
    diff "$want" "$name.$fmt.got" > "$name.$fmt.diff" ||
      { fail "$name.$fmt reads back other words:"; head -5 "$name.$fmt.diff"; }
  done
}

# Every field used, a run of equal words, loaded zeros, a run across a
# field boundary, the last word of memory.
new_tape tape.bin
at 0 0200; put 07300 01377 05200 0 0 07402
at 0 07776; put 01111 02222 03333 03333   # on into field 1
at 3 04000; put 05555 05555 05555 05555
at 7 07777; put 07777
finish
check whole 32768

# A window in field 1, sealed at 0005: the checksum is a word of the image,
# and words outside the window (field 0, field 2) are left out.
ck=$(( (0 - 02222 - 03333 - 03333 - 04444) & 07777 ))
new_tape tape.bin
at 0 0200; put 07300
at 1 0; put 02222 03333 03333
at 1 07777; put 04444 01234                 # 01234 lands at 20000
finish
loaded[$(( 010005 ))]=$ck
check window 4096 -o10000 -s10000 -c5
grep -qx "TAPEROM: field 1 checksum = $(printf %04o "$ck")" window.mem.err ||
  fail "window: field 1 not sealed as expected"
grep -qx "TAPEROM: address 20000 is used and outside the ROM image" window.mif.err ||
  fail "window: no warning for the word at 20000"

# The .coe reader itself accepts only the documented format: radix 2, 10
# or 16; a radix of 8, digits outside the radix and an open vector refused.
printf '; c\nmemory_initialization_radix=2;\nmemory_initialization_vector=\n101 11,\n0;\n' >ok.coe
[[ $(read_coe ok.coe | tr '\n' ' ') == "0 0005 1 0003 2 0000 " ]] || fail "the .coe reader misreads radix 2"
printf 'memory_initialization_radix=8;\nmemory_initialization_vector=\n0017;\n' >octal.coe
printf 'memory_initialization_radix=16;\nmemory_initialization_vector=\n0G;\n' >digit.coe
printf 'memory_initialization_radix=16;\nmemory_initialization_vector=\n001,\n' >open.coe
for f in octal digit open; do
  read_coe $f.coe >/dev/null && fail "the .coe reader accepts $f.coe"
done

exit $failed
