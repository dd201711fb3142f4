#!/usr/bin/env bash
# SOURCE_DATE_EPOCH dates a build: two builds of one source on different
# days and in different time zones give the same listing and tape byte
# for byte, the date and time being those of the value in UTC, in the
# page headers and in the words of the clock escapes; a value that is no
# number of seconds is refused before any output is written.
#   source_date.sh TARN
set -u
tarn=$(realpath "$1")
command -v faketime >/dev/null || { echo "FAIL: faketime is needed (Debian package faketime)"; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir a b c
printf '%s\n' '        .ASCIZ /BUILT \d \h/' '        HLT' >a/prog.trn
cp a/prog.trn b/
cp a/prog.trn c/
(cd a && SOURCE_DATE_EPOCH=1700000000 TZ=Asia/Tokyo faketime '2026-01-02 03:04:05' "$tarn" -q prog.trn) ||
  fail "first build failed"
(cd b && SOURCE_DATE_EPOCH=1700000000 TZ=America/New_York faketime '2031-07-08 09:10:11' "$tarn" -q prog.trn) ||
  fail "second build failed"
# The same moment from the clock, in UTC: the words of the escapes agree.
(cd c && TZ=UTC faketime '2023-11-14 22:13:20' "$tarn" -q prog.trn) || fail "clock build failed"

cmp -s a/prog.bin b/prog.bin || fail "the two tapes differ"
cmp -s a/prog.bin c/prog.bin || fail "the tape holds another date than the clock's at that second in UTC"
# The listings name their own directory in the page headers: masked.
mask() { sed "s#$(pwd -P | tr a-z A-Z)/[ABC]#DIR#" "$1"; }
cmp -s <(mask a/prog.lst) <(mask b/prog.lst) || fail "the two listings differ: $(diff <(mask a/prog.lst) <(mask b/prog.lst) | head -4)"
grep -q ' GKW  *14-NOV-23  22:13:20   Page   1$' a/prog.lst || fail "page header: $(sed -n 2p a/prog.lst)"

# Refused values: the message and the usage line, status 1, no output.
usage='Usage: TARN [-e] [-q] [-m] [-s] [-MD] [-MF depfile] [-MP] [-D name[=value]]... [-I dir]... [-l listfile] [-b binaryfile] sourcefile'
for value in '' 12x -5 ' 7' 1.5 253402300800 99999999999999999999999; do
  rm -f c/prog.lst c/prog.bin
  (cd c && SOURCE_DATE_EPOCH=$value "$tarn" prog.trn >../out 2>../err)
  status=$?
  [[ $status == 1 ]] || fail "\"$value\": status $status"
  expected="TARN - SOURCE_DATE_EPOCH=$value: not a number of seconds since 1970 (0 to 253402300799)
$usage"
  [[ $(<err) == "$expected" ]] || fail "\"$value\": $(cat err)"
  [[ -e c/prog.lst || -e c/prog.bin ]] && fail "\"$value\": an output was written"
done
# The largest value taken: the last second of 9999.
(cd c && SOURCE_DATE_EPOCH=253402300799 "$tarn" -q prog.trn) || fail "the last second of 9999 refused"
grep -q ' 31-DEC-99  23:59:59 ' c/prog.lst || fail "9999: $(sed -n 2p c/prog.lst)"
exit $failed
