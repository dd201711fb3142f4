#!/usr/bin/env bash
# How full memory is: the console lines of -m for a program with code,
# literals, reserved blocks, a field filled to the last word and a field
# left out; the picture of -s read back as XML and checked cell by cell
# against the listing's memory map; what the two options refuse; and that
# without them nothing changes.
#   memory_use.sh TARN CHECK_PICTURE
set -u
tarn=$(realpath "$1") check=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
export SOURCE_DATE_EPOCH=1700000000

{
  cat <<'TRN'
        .ORG 200
START:  TAD [1]
        TAD [2]
        TAD [3]
        JMP START
        .ORG 400
        .BLOCK 100
        .FIELD 1
        .ORG 200
        CLA
        TAD [7]
        .ORG 7600
        .BLOCK 170
        TAD [5]
        .FIELD 3
TRN
  # Field 3 full: every page reserved.
  for ((page = 0; page < 32; page++)); do
    printf '        .ORG %o\n        .BLOCK 200\n' $((page * 128))
  done
} >prog.trn

"$tarn" -q -m -s prog.trn >out 2>err || fail "the assembly failed: $(cat err)"
expected='field 0: 71 of 4,096 words used, largest free run 00500-07777
field 1: 125 of 4,096 words used, largest free run 10400-17577
field 3: 4,096 of 4,096 words used, no free word'
[[ $(<err) == "$expected" ]] || fail "-m printed:
$(cat err)"
[[ -s out ]] && fail "standard output: $(head -2 out)"
python3 "$check" prog.svg prog.lst 'prog.trn: memory used, 14-NOV-23 22:13:20' || fail "the picture disagrees with the listing"

# Without the options: the same listing and tape, no picture, the console
# as it always was; -m alone adds its lines after the summary.
mkdir plain && cp prog.trn plain/
(cd plain && "$tarn" prog.trn >out 2>err) || fail "the plain assembly failed"
# The page headers name the source's directory.
mask() { sed -E "s# *$(pwd -P | tr a-z A-Z)(/PLAIN)?/# DIR/#" "$1"; }
cmp -s <(mask prog.lst) <(mask plain/prog.lst) || fail "-m -s changed the listing"
cmp -s prog.bin plain/prog.bin || fail "-m -s changed the tape"
[[ -e plain/prog.svg ]] && fail "a picture was written without -s"
(cd plain && "$tarn" -m prog.trn >out.m 2>err.m) || fail "-m failed"
awk -v add="$expected" '{ print } /^TARN - No errors detected$/ { print add }' plain/err >err.expected
cmp -s err.expected plain/err.m || fail "-m: not the plain console with its lines after the summary:
$(diff err.expected plain/err.m)"
[[ -e plain/prog.svg ]] && fail "-m wrote a picture"

# A program of no words: no line, a picture of no band.
printf 'NOTHING = 0\n' >empty.trn
"$tarn" -q -m -s empty.trn 2>err || fail "the empty program failed"
[[ -s err ]] && fail "-m for no words printed: $(cat err)"
python3 "$check" empty.svg empty.lst 'empty.trn: memory used, 14-NOV-23 22:13:20' || fail "the empty picture"

# A name XML must escape, and one with a byte that is no text.
cp empty.trn 'a&b<c>.trn'
"$tarn" -q -s 'a&b<c>.trn' || fail "the escaped name failed"
python3 "$check" 'a&b<c>.svg' 'a&b<c>.lst' 'a&b<c>.trn: memory used, 14-NOV-23 22:13:20' || fail "the escaped title"
cp empty.trn $'x\377.trn'
"$tarn" -q -s $'x\377.trn' || fail "the name with byte 377 failed"
python3 "$check" $'x\377.svg' $'x\377.lst' 'x?.trn: memory used, 14-NOV-23 22:13:20' || fail "the title of byte 377"

# The picture goes beside the listing, and may be no input or output.
mkdir lst
"$tarn" -q -s -l lst/out prog.trn || fail "-s -l lst/out failed"
[[ -s lst/out.svg ]] || fail "the picture is not beside the listing"
"$tarn" -q -s -l /dev/null prog.trn || fail "-s -l /dev/null failed"
[[ -s prog.svg ]] || fail "with the listing a device the picture is not beside the source"
here=$(pwd -P)
cp prog.trn pic.svg
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$tarn" -q $args >out 2>err; status=$?
  [[ $status == 1 ]] || fail "$args: status $status"
  [[ $(head -1 err) == "$message" ]] || fail "$args: $(head -1 err), expected $message"
done <<CASES
-s -l ./x.svg prog.trn|TARN - picture file ./x.svg is the listing file
-s -b ./prog.svg prog.trn|TARN - picture file $here/prog.svg is the binary file
-s -MF ./prog.svg prog.trn|TARN - picture file $here/prog.svg is the dependency file
-s pic.svg|TARN - picture file $here/pic.svg is the source file
CASES
cmp -s prog.trn pic.svg || fail "a refused run changed the source"
exit $failed
