#!/usr/bin/env bash
# The listing of a tape (-t, -t -a): two tapes that load the same words
# list the same words whatever the order of their segments and origins; a
# tape that fails to load lists nothing and fails; the words of -a are
# those a whole-word image of the tape holds; what -t refuses.
#
#   list_tape.sh PROGRAM
set -u
. "$(dirname "$(realpath "$0")")/punch.sh"
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The same words three ways: one segment; two segments the other way
# round, the pages within them in another order; and with a word stored
# first with another value and then again with its own.
start one.bin
field 0; origin 0200; word 07300; word 01377; word 05201
origin 0377; word 00012
field 3; origin 04000; word 04321; word 00000; word 07777
finish
start two.bin
field 3; origin 04001; word 00000; word 07777; origin 04000; word 04321
finish
origin 0377; word 00012; origin 0200; word 07300; word 01377; word 05201
finish
start again.bin
origin 0200; word 01111; word 01377; word 05201; origin 0377; word 00012
finish
field 3; origin 04000; word 04321; word 00000; word 07777
field 0; origin 0200; word 07300
finish

for t in one two again; do
  "$program" -t -a $t.bin >$t.words 2>$t.err
  status=$?
  [[ $status == 0 ]] || fail "$t: status $status: $(cat $t.err)"
  [[ -s $t.err ]] && fail "$t: standard error: $(cat $t.err)"
done
expected='00200 7300
00201 1377
00202 5201
00377 0012
34000 4321
34001 0000
34002 7777'
[[ $(<one.words) == "$expected" ]] || fail "one: words differ: $(cat one.words)"
diff one.words two.words >/dev/null || fail "segments in another order list other words"
diff one.words again.words >/dev/null || fail "a word stored again lists another word"

# The words a .mem image holds (it leaves out unloaded words too) are
# the words -a lists.
"$program" -q -w one.bin one.mem || fail "one.mem not written"
a=0
while read -r line; do
  case $line in
    @*) a=$(( 16#${line#@} )) ;;
    [0-9a-fA-F]*) printf '%05o %04o\n' "$a" $(( 16#$line )); a=$(( a + 1 )) ;;
  esac
done <one.mem >mem.words
diff one.words mem.words >/dev/null || fail "-a and the .mem image disagree: $(diff one.words mem.words | head -5)"

# A tape that fails to load: one data byte changed, the tape cut short.
cp one.bin bad.bin
printf '\001' | dd of=bad.bin bs=1 seek=34 conv=notrunc 2>/dev/null
head -c 40 one.bin >short.bin
for t in bad short; do
  for opt in "-t" "-t -a"; do
    # shellcheck disable=SC2086
    "$program" $opt $t.bin >$t.out 2>$t.err
    status=$?
    [[ $status == 1 ]] || fail "$t ($opt): status $status, expected 1"
    [[ -s $t.out ]] && fail "$t ($opt): listed $(head -2 $t.out)"
    grep -q "^$t.bin: error loading segment 1$" $t.err || fail "$t ($opt): $(cat $t.err)"
  done
done

# Standard output closed: the listing is lost, and the run says so.
"$program" -t one.bin >&- 2>closed.err
status=$?
[[ $status == 1 ]] || fail "closed output: status $status"
grep -qx 'TAPEROM: error writing standard output' closed.err || fail "closed output: $(cat closed.err)"

# What -t and -a refuse: arguments, message, status.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$program" $args >refused.out 2>refused.err
  status=$?
  [[ $status == 1 ]] || fail "$args: status $status"
  [[ $(<refused.err) == "$message" ]] || fail "$args: got \"$(cat refused.err)\", expected \"$message\""
  [[ -s refused.out ]] && fail "$args: listed something"
done <<'CASES'
-t one.bin two.bin|TAPEROM: too many files specified: "two.bin"
-t|TAPEROM: required file names missing
-a one.bin|TAPEROM: "-a" lists the words of -t and is refused without it
-t -o10000 one.bin|TAPEROM: "-o10000" is refused with -t
-c7777 -t one.bin|TAPEROM: "-c7777" is refused with -t
-t -w one.bin|TAPEROM: "-w" is refused with -t
-t -r one.bin|TAPEROM: "-r" is refused with -t
-t missing|missing.bin: unable to read file
CASES
exit $failed
