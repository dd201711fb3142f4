#!/usr/bin/env bash
# Outputs that a failure cannot fake, for all three programs: a run that
# fails leaves no output under its names (not even the last run's), a write
# that fails leaves no shorter file, two runs writing the same names leave
# one run's outputs, a closed standard output is status 1 with one line,
# standard output is compared with the source, no fifo holds a run up, a
# lack of memory is one line, and a source changed between tarn's passes
# is noticed even when its line count stays.
#   whole_outputs.sh TARN TAPEROM PAL2TARN READFAIL PASSCHANGE TOP
set -u
tarn=$1 taperom=$2 pal2tarn=$3 readfail=$4 passchange=$5 top=$6
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
cd "$work" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Nothing but the named files in the folder: no output, no temporary.
only() {
  local want have
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  have=$(ls -A | sort | tr '\n' ' ')
  [[ $have == "$want" ]] || fail "$label: left $have, expected $want"
}
one_line() { [[ $(wc -l <"$1") == 1 ]] || { fail "$label: not one line:"; cat "$1"; }; }

# ---- A failed run leaves nothing under its names ---------------------------
mkdir fail && cd fail || exit 1
printf '\t.ORG 200\n\t1\n' >good.trn
printf '\t.ORG 200\n\t2\n\t.INCLUDE "/proc/self/mem"\n' >mem.trn
printf '\t.ORG 200\n\t2\n\t3\n' >read.trn
printf '*200\n\tTAD X\nX,\t5\n$\n' >good.pal
printf '*200\n\tTAD NOWHERE\n$\n' >bad.pal
cp good.trn p.trn
"$tarn" -q p.trn || fail "first run"
"$taperom" -q p.bin lo.hex hi.hex && "$taperom" -q -w p.bin p.mem || fail "first images"
"$pal2tarn" -o p2.trn good.pal 2>/dev/null || fail "first conversion"
# tarn's fatal errors in pass 1: an unreadable include, a failed read.
for case in mem read; do
  label="tarn ($case)"
  cp good.trn p.trn
  "$tarn" -q p.trn || fail "$label: first run"
  cp $case.trn p.trn
  if [[ $case == read ]]; then
    READFAIL_FILE=p.trn READFAIL_AFTER=12 LD_PRELOAD=$readfail "$tarn" -q p.trn 2>err.txt
  else
    "$tarn" -q p.trn 2>err.txt
  fi
  [[ $? == 1 ]] || fail "$label: status"
  one_line err.txt
  [[ ! -e p.lst && ! -e p.bin ]] || fail "$label: an output of the earlier run is left"
  "$taperom" -q -w p.bin p.mem 2>/dev/null && fail "$label: taperom loads the earlier tape"
done
cp good.trn p.trn
"$tarn" -q p.trn || fail "tarn: good source"
# taperom: a tape that fails to load takes the images of the last run.
label="taperom (bad tape)"
"$taperom" -q p.bin lo.hex hi.hex && "$taperom" -q -w p.bin p.mem || fail "$label: first run"
cp p.bin cut.bin
printf '\005' | dd of=cut.bin bs=1 seek=35 conv=notrunc 2>/dev/null     # the word: a checksum error
"$taperom" -q cut.bin lo.hex hi.hex 2>/dev/null && fail "$label: status"
"$taperom" -q -w cut.bin p.mem 2>/dev/null && fail "$label: status -w"
[[ ! -e lo.hex && ! -e hi.hex && ! -e p.mem ]] || fail "$label: images left"
# pal2tarn: a program with problems takes the conversion of the last run.
label="pal2tarn (problems)"
"$pal2tarn" -o p2.trn bad.pal 2>/dev/null && fail "$label: status"
[[ ! -e p2.trn ]] || fail "$label: the earlier conversion is left"
label="fail folder"
only bad.pal cut.bin good.pal good.trn mem.trn p.bin p.lst p.trn read.trn err.txt
cd .. || exit 1

# ---- A write that fails leaves no shorter file -----------------------------
# The file size limit stands in for a full disk: with SIGXFSZ ignored, a
# write past it fails (EFBIG) as one on a full file system does.
mkdir full && cd full || exit 1
{ printf '\t.ORG 200\n'; for i in $(seq 2000); do printf '\tCLA CLL ; a listing of some size\n'; done; } >big.trn
"$tarn" -q -l old.lst -b big.bin big.trn || fail "big source"
limited() { ( trap '' XFSZ; ulimit -f 4; "$@" ); }
for images in "lo.bin hi.bin" "lo.hex hi.hex" "-w w.bin" "-w w.coe" "-w w.mem"; do
  label="taperom $images, disk full"
  # shellcheck disable=SC2086
  "$taperom" -q big.bin $images || fail "$label: first run"
  # shellcheck disable=SC2086
  limited "$taperom" -q big.bin $images 2>err.txt
  [[ $? == 1 ]] || fail "$label: status"
  grep -q 'error writing file' err.txt || { fail "$label: message"; cat err.txt; }
  only big.bin big.trn old.lst err.txt
done
label="tarn, disk full"
"$tarn" -q big.trn || fail "$label: first run"
limited "$tarn" -q big.trn 2>err.txt
[[ $? == 1 ]] || fail "$label: status"
[[ ! -e big.lst && ! -e big.bin ]] || fail "$label: an output is left"
# pal2tarn hands its text on a block at a time: a limit past the first
# blocks fails a later write, and nothing of the run is left.
label="pal2tarn, disk full after some blocks"
{ printf '*200\n'; for i in $(seq 6000); do printf 'CLA CLL\t/ a conversion of some size\n'; done; printf '$\n'; } >conv.pal
"$pal2tarn" conv.pal 2>/dev/null || fail "$label: first run"
(( $(stat -c %s conv.trn) > 300000 )) || fail "$label: a conversion too small to cross the limit late"
( trap '' XFSZ; ulimit -f 200; "$pal2tarn" conv.pal ) 2>err.txt
[[ $? == 1 ]] || fail "$label: status"
[[ $(<err.txt) == "PAL2TARN - unable to write conv.trn" ]] || { fail "$label: message"; cat err.txt; }
only big.trn conv.pal old.lst err.txt
cd .. || exit 1

# ---- Two runs writing the same names ------------------------------------
mkdir race && cd race || exit 1
{ printf '\t.ORG 0\n'; for i in $(seq 3000); do printf '\t1111\n'; done; } >a.trn
sed 's/1111/2222/' a.trn >b.trn
"$tarn" -q -l a.lst -b a.bin a.trn; "$tarn" -q -l b.lst -b b.bin b.trn
for round in $(seq 12); do
  "$tarn" -q -l p.lst -b p.bin a.trn & pa=$!
  "$tarn" -q -l p.lst -b p.bin b.trn & pb=$!
  wait $pa; sa=$?; wait $pb; sb=$?
  [[ $sa == 0 && $sb == 0 ]] || fail "tarn race $round: status $sa $sb"
  if cmp -s p.bin a.bin; then w=1111; elif cmp -s p.bin b.bin; then w=2222; else fail "tarn race $round: a mixed tape"; continue; fi
  grep -q "	$w\$" p.lst && ! grep -q "	$([[ $w == 1111 ]] && echo 2222 || echo 1111)\$" p.lst ||
    fail "tarn race $round: the listing is not the tape's"
  "$taperom" -q a.bin lo.bin hi.bin & pa=$!
  "$taperom" -q b.bin lo.bin hi.bin & pb=$!
  wait $pa; sa=$?; wait $pb; sb=$?
  [[ $sa == 0 && $sb == 0 ]] || fail "taperom race $round: status $sa $sb"
  # Word 1111 gives 11 in both halves, 2222 gives 22: a mixed pair differs.
  cmp -s lo.bin hi.bin || fail "taperom race $round: a mixed pair"
done
label="race folder"
only a.bin a.lst a.trn b.bin b.lst b.trn hi.bin lo.bin p.bin p.lst
cd .. || exit 1

# ---- Standard output closed, or the source itself --------------------------
mkdir stdout && cd stdout || exit 1
printf '*200\n\tTAD X\nX,\t5\n$\n' >prog.pal
cp prog.pal orig.pal
printf '\t.ORG 200\n\t1\n' >g.trn
"$tarn" -q g.trn
label="pal2tarn -o - closed"
"$pal2tarn" -o - prog.pal >&- 2>err.txt
[[ $? == 1 && $(<err.txt) == "PAL2TARN - standard output is closed" ]] || { fail "$label"; cat err.txt; }
label="taperom /dev/stdout closed"
"$taperom" -q g.bin lo.hex /dev/stdout >&- 2>err.txt
[[ $? == 1 ]] || fail "$label: status"
one_line err.txt
[[ ! -e lo.hex ]] || fail "$label: the low image is left"
for option in --help --version; do
  label="pal2tarn $option closed"
  "$pal2tarn" $option >&- 2>err.txt
  [[ $? == 1 && $(<err.txt) == "PAL2TARN - standard output is closed" ]] || { fail "$label"; cat err.txt; }
  label="pal2tarn $option full"
  "$pal2tarn" $option >/dev/full 2>err.txt
  [[ $? == 1 && $(<err.txt) == "PAL2TARN - error writing standard output" ]] || { fail "$label"; cat err.txt; }
done
label="pal2tarn -o - 1<>prog.pal"
"$pal2tarn" -o - prog.pal 1<>prog.pal 2>err.txt
[[ $? == 1 ]] && grep -q 'is the source file' err.txt || { fail "$label"; cat err.txt; }
cmp -s prog.pal orig.pal || { fail "$label: the source changed"; cp orig.pal prog.pal; }
label="pal2tarn -o - >>prog.pal"
"$pal2tarn" -o - prog.pal >>prog.pal 2>err.txt
[[ $? == 1 ]] && grep -q 'is the source file' err.txt || { fail "$label"; cat err.txt; }
cmp -s prog.pal orig.pal || { fail "$label: the source changed"; cp orig.pal prog.pal; }
label="tarn -b /dev/stdout 1<>g.trn"
cp g.trn g.orig
"$tarn" -q -l g.lst -b /dev/stdout g.trn 1<>g.trn 2>err.txt
[[ $? == 1 ]] && grep -q 'is the source file' err.txt || { fail "$label"; cat err.txt; }
cmp -s g.trn g.orig || fail "$label: the source changed"
# One pipe or fifo for both outputs would mix them.
label="tarn, both outputs one pipe"
"$tarn" -q -l /dev/stdout -b /dev/stdout g.trn 2>err.txt | cat >/dev/null
grep -q 'binary file /dev/stdout is the listing file' err.txt || { fail "$label"; cat err.txt; }
# A listing on a pipe, a tape that fails in pass 2: the pipe has every
# row listed before the end.
label="tarn, a listing on a pipe when the tape fails"
awk 'BEGIN { print "\t.ORG 200"; for (i = 1; i <= 40; i++) printf "\t%o\n", i }' >rows.trn
"$tarn" -q -l /dev/stdout -b /dev/full rows.trn 2>err.txt >rows.txt
grep -q 'Error writing binary file' err.txt || { fail "$label: message"; cat err.txt; }
grep -q $'^   2    00200    0001\t\t1$' rows.txt && grep -q $'^  16    00216    0017\t\t17$' rows.txt ||
  { fail "$label: rows lost"; cat rows.txt; }
mkfifo out.fifo
cat out.fifo >/dev/null & pids+=($!)
label="tarn, both outputs one fifo"
timeout 10 "$tarn" -q -l out.fifo -b out.fifo g.trn 2>err.txt
[[ $? == 1 ]] && grep -q 'binary file out.fifo is the listing file' err.txt || { fail "$label"; cat err.txt; }
label="taperom, both images one fifo"
timeout 10 "$taperom" -q g.bin out.fifo out.fifo 2>err.txt
[[ $? == 1 ]] && grep -q 'high file out.fifo is the low file' err.txt || { fail "$label"; cat err.txt; }
cd .. || exit 1

# ---- Fifos hold nothing up -------------------------------------------------
mkdir fifo && cd fifo || exit 1
mkfifo f.inc
printf '\t.ORG 200\n\t.INCLUDE "f.inc"\n' >m.trn
label="tarn, a fifo included"
timeout 10 "$tarn" -q -e m.trn 2>err.txt
status=$?
[[ $status == 1 ]] || fail "$label: status $status"
grep -q 'error Z: unable to read "f.inc"' err.txt || { fail "$label: message"; cat err.txt; }
printf '*200\n\tTAD X\nX,\t5\n$\n' >plain.pal
"$pal2tarn" -o plain.trn plain.pal 2>/dev/null
mkfifo src.pal
label="pal2tarn, a fifo source"
cat plain.pal >src.pal & pids+=($!)
timeout 10 "$pal2tarn" -o fifo.trn src.pal 2>err.txt
status=$?
[[ $status == 0 ]] || { fail "$label: status $status"; cat err.txt; }
diff <(grep -v '^;' plain.trn) <(grep -v '^;' fifo.trn) >/dev/null || fail "$label: another conversion"
cd .. || exit 1

# ---- Memory ------------------------------------------------------------------
label="pal2tarn /dev/zero"
timeout 20 "$pal2tarn" -o zero.trn /dev/zero 2>err.txt
[[ $? == 1 && $(<err.txt) == "PAL2TARN - source /dev/zero longer than 16777216 bytes" ]] || { fail "$label"; cat err.txt; }
[[ ! -e zero.trn ]] || fail "$label: an output"
# An address-space limit cannot be set under the sanitizers, which reserve
# terabytes at the start.
if ! ldd "$pal2tarn" | grep -q libasan; then
  awk 'BEGIN { print "*200"; for (i = 0; i < 1000000; i++) printf "L%d,\tCLA\n", i; print "$" }' >labels.pal
  label="pal2tarn under ulimit -v 50000, a million labels"
  "$pal2tarn" -o mem.trn "$top/examples/sieve.pal" 2>/dev/null || fail "$label: sieve.pal"
  ( ulimit -v 50000; "$pal2tarn" -o mem.trn labels.pal ) 2>err.txt
  status=$?
  [[ $status == 1 && $(<err.txt) == "PAL2TARN - out of memory" ]] || { fail "$label: status $status"; head -3 err.txt; }
  [[ ! -e mem.trn ]] || fail "$label: an output"
  # tarn's memory running out in pass 1 takes the outputs of the last run.
  label="tarn under ulimit -v 20000"
  printf '\t.ORG 200\n\t1\n' >names.trn
  "$tarn" -q names.trn || fail "$label: first run"
  awk 'BEGIN { print "\t.ORG 200"; for (i = 0; i < 300000; i++) printf "L%d:\tCLA\n", i }' >names.trn
  ( ulimit -v 20000; "$tarn" -q names.trn ) >/dev/null 2>err.txt
  status=$?
  [[ $status == 1 ]] && grep -q 'Unable to allocate memory\|Symbol table full' err.txt || { fail "$label: status $status"; tail -2 err.txt; }
  [[ ! -e names.lst && ! -e names.bin ]] || fail "$label: an output is left"
fi

# ---- A source changed between tarn's passes --------------------------------
mkdir change && cd change || exit 1
printf '\t.ORG 200\n\t.IF 0\n\t1111\n\t.ELSE\n\t2222\n\t.ENDIF\n' >main.trn
sed 's/\.IF 0/.IF 1/' main.trn >main.new
printf '\t.ORG 200\n\t.INCLUDE "inc.trn"\n\t3333\n' >top.trn
printf '\t1111\n' >inc.trn
printf '\t2222\n' >inc.new
for case in "main.trn main.new main.trn" "top.trn inc.new inc.trn"; do
  read -r source from file <<<"$case"
  label="tarn, $file changed between the passes"
  cp "$file" "$file.keep"
  PASSCHANGE_FILE=$file PASSCHANGE_FROM=$from LD_PRELOAD=$passchange "$tarn" -q -l x.lst -b x.bin "$source" 2>err.txt
  status=$?
  [[ $status == 1 ]] || fail "$label: status $status"
  grep -q 'the source files changed between the passes' err.txt || { fail "$label: message"; cat err.txt; }
  [[ ! -e x.lst && ! -e x.bin ]] || fail "$label: an output is left"
  cp "$file.keep" "$file"
  # The stand-in alone, with the text kept, changes nothing.
  PASSCHANGE_FILE=$file PASSCHANGE_FROM=$file.keep LD_PRELOAD=$passchange "$tarn" -q -l x.lst -b x.bin "$source" ||
    fail "$label: the same text rewritten is refused"
done
cd .. || exit 1

# ---- Smaller points -----------------------------------------------------------
mkdir small && cd small || exit 1
printf '\t.ORG 200\n\t.INCLUDE "x.inc"\n' >n.trn
printf '\t1\n' >x.inc
label="tarn, no descriptor left for an include"
# Only 0-2 open (whatever the test runner passed on), and room for the
# source and the two outputs: the include finds no descriptor.
(
  for fd in $(ls /proc/$BASHPID/fd); do ((fd > 2)) && eval "exec $fd>&-"; done
  ulimit -n 6; "$tarn" -q -e n.trn
) 2>err.txt
grep -q 'error Z: unable to read "x.inc": Too many open files' err.txt || { fail "$label"; cat err.txt; }
label="file names escaped on the console"
"$tarn" -q $'no\nsuch\e[2J.trn' 2>err.txt
[[ $(<err.txt) == 'TARN - unable to read no\012such\033[2J.trn' ]] || { fail "$label: tarn"; cat -v err.txt; }
"$taperom" -q $'no\nsuch.bin' lo.hex hi.hex 2>err.txt
[[ $(<err.txt) == 'no\012such.bin: unable to read file' ]] || { fail "$label: taperom"; cat -v err.txt; }
"$pal2tarn" $'no\nsuch.pal' 2>err.txt
[[ $(<err.txt) == 'PAL2TARN - unable to read no\012such.pal' ]] || { fail "$label: pal2tarn"; cat -v err.txt; }
cd .. || exit 1

exit $failed
