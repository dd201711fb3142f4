#!/usr/bin/env bash
# A failed read is no end of the input: with reads of the source or the
# tape made to fail by a preloaded shim (or by a file that cannot be read,
# /proc/self/mem), both tools stop with one line naming the file and
# status 1, and leave no output that passes for finished. Interrupted reads
# are tried again and change nothing.
#   read_errors.sh TARN TAPEROM SHIM
set -u
tarn=$1 taperom=$2 shim=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
failed=0
fail() { echo "FAIL: $*"; failed=1; }
last_line() { tail -1 "$1"; }

# A source of several read blocks (64 KB each): 3000 lines of one word.
{ printf '\t.ORG 200\n'; for i in $(seq 3000); do printf '\tCLA ; padding the source to more than one block of its reader\n'; done; } >big.trn
size=$(stat -c %s big.trn)
"$tarn" -l good.lst -b good.bin big.trn 2>/dev/null
"$taperom" good.bin good-lo.bin good-hi.bin 2>/dev/null

# Fails in pass 1 (inside the second block) and in pass 2.
for after in 70000 $((size + 70000)); do
  rm -f big.lst big.bin
  READFAIL_FILE=big.trn READFAIL_AFTER=$after LD_PRELOAD=$shim "$tarn" big.trn 2>err.txt
  status=$?
  [[ $status == 1 ]] || fail "tarn, read failing after $after bytes: status $status"
  [[ $(last_line err.txt) == "TARN - error reading big.trn" ]] || { fail "tarn, after $after: message"; tail -2 err.txt; }
  grep -q 'errors detected' big.lst 2>/dev/null && fail "tarn, after $after: the listing has its summary"
  cmp -s big.bin good.bin && fail "tarn, after $after: the tape is complete"
  if [[ -s big.bin ]] && "$taperom" big.bin lo.bin hi.bin 2>/dev/null; then
    fail "tarn, after $after: the cut tape loads"
  fi
done

# A file that opens as a plain one and fails every read.
ln -s /proc/self/mem mem.trn
"$tarn" mem.trn 2>err.txt
status=$?
[[ $status == 1 && $(last_line err.txt) == "TARN - error reading mem.trn" ]] || { fail "tarn on /proc/self/mem: status $status"; cat err.txt; }

# Interrupted reads of the source: the same listing and tape.
READFAIL_FILE=big.trn READFAIL_EINTR=5 LD_PRELOAD=$shim "$tarn" -l again.lst -b again.bin big.trn 2>/dev/null
status=$?
[[ $status == 0 ]] || fail "tarn, interrupted reads: status $status"
cmp -s again.bin good.bin || fail "tarn, interrupted reads: tape differs"
diff -q <(sed 1,3d good.lst | grep -v ' GKW ') <(sed 1,3d again.lst | grep -v ' GKW ') >/dev/null || fail "tarn, interrupted reads: listing differs"

# taperom: a read failing after the first of two segments is no end of tape.
printf '\t.ORG 200\n\tCLA\n' >one.trn
printf '\t.ORG 400\n\tHLT\n' >two.trn
"$tarn" one.trn 2>/dev/null; "$tarn" two.trn 2>/dev/null
cat one.bin two.bin >both.bin
"$taperom" both.bin lo.bin hi.bin 2>err.txt || fail "taperom: the two-segment tape does not load"
grep -q '2 segments, 2 words loaded' err.txt || fail "taperom: two segments expected"
rm -f lo.bin hi.bin
READFAIL_FILE=both.bin READFAIL_AFTER=$(stat -c %s one.bin) LD_PRELOAD=$shim "$taperom" both.bin lo.bin hi.bin 2>err.txt
status=$?
[[ $status == 1 ]] || fail "taperom, read failing after a segment: status $status"
[[ $(cat err.txt) == "both.bin: error reading file" ]] || { fail "taperom: message"; cat err.txt; }
[[ -e lo.bin || -e hi.bin ]] && fail "taperom: images written after a failed read"
# ... and one failing before any segment is no empty tape.
READFAIL_FILE=both.bin READFAIL_AFTER=10 LD_PRELOAD=$shim "$taperom" both.bin lo.bin hi.bin 2>err.txt
[[ $(cat err.txt) == "both.bin: error reading file" ]] || { fail "taperom, inside the leader: message"; cat err.txt; }

READFAIL_FILE=good.bin READFAIL_EINTR=5 LD_PRELOAD=$shim "$taperom" good.bin lo.bin hi.bin 2>/dev/null
status=$?
[[ $status == 0 ]] && cmp -s lo.bin good-lo.bin && cmp -s hi.bin good-hi.bin || fail "taperom, interrupted reads: status $status or images differ"
exit $failed
