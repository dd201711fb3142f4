#!/usr/bin/env bash
# Checks the comparison harness on its own, with tarn and stand-in
# converters: the tape reader prints what a tape loads and refuses damaged
# tapes; compare.sh passes a faithful conversion, allows the page-0 link
# bit, and fails every other difference and a wrong summary line.
#
#   harness_check.sh TARN TAPEDUMP COMPARE
set -u
tarn=$(realpath "$1") tapedump=$(realpath "$2") compare=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The reader: words of two fields, the origins between them.
cat >known.trn <<'SRC'
        .ORG 20
        5577
        .ORG 200
        7300
        7402
        .FIELD 1
        .ORG 7776
        1234
        4321
SRC
"$tarn" known.trn 2>/dev/null || fail "tarn cannot assemble the reader's sample"
printf '%s\n' "00020 5577" "00200 7300" "00201 7402" "17776 1234" "17777 4321" >known.expected
if ! "$tapedump" known.bin >known.dump; then
  fail "tapedump refuses a good tape"
elif ! diff -u known.expected known.dump; then
  fail "tapedump prints other words"
fi

# A damaged checksum, a stray frame and a tape cut before its trailer.
size=$(stat -c %s known.bin)
checksum_at=$((size - 32 - 1))           # the checksum's low frame, before the trailer
cp known.bin badsum.bin
printf '\077' | dd of=badsum.bin bs=1 seek=$checksum_at conv=notrunc 2>/dev/null
cmp -s known.bin badsum.bin && fail "the checksum frame was not changed"
head -c $((size - 32)) known.bin >cut.bin
{ head -c 40 known.bin; printf '\250'; tail -c +41 known.bin; } >stray.bin
for bad in badsum cut stray; do
  if "$tapedump" $bad.bin >/dev/null 2>$bad.err; then
    fail "tapedump accepts the $bad tape"
  elif [[ ! -s $bad.err ]]; then
    fail "tapedump says nothing about the $bad tape"
  fi
done

# compare.sh with stand-in converters that write a prepared tarn source.
cat >sample.pal <<'SRC'
*20
	JMP FAR
	TAD (5)
	1777			/ a data word on page 0 that looks like a link
*200
	CLA CLL
FAR,	HLT
$
SRC
cat >fake.sh <<'SRC'
#!/usr/bin/env bash
[[ -n ${FAKE_STATUS:-} ]] && exit "$FAKE_STATUS"
cp "$FAKE_TRN" "${1%.pal}.trn"
echo "${FAKE_SUMMARY-PAL2TARN - 8 lines read, 6 statements written, 1 link made explicit, 1 page-zero literal placed, 0 names renamed}" >&2
SRC
chmod +x fake.sh

# name | expected outcome | converted source (lines separated by "|")
cases=(
  # palbart's link at 0020 is 5777, tarn's 5577: the allowed difference
  "faithful|pass|.ORG 20|JMP @[FAR]|TAD [5]|1777|.ORG 200|CLA CLL|FAR: HLT"
  "link-other-bit|fail|.ORG 20|JMS @[FAR]|TAD [5]|1777|.ORG 200|CLA CLL|FAR: HLT"
  "changed-word|fail|.ORG 20|JMP @[FAR]|TAD [6]|1777|.ORG 200|CLA CLL|FAR: HLT"
  "data-bit|fail|.ORG 20|JMP @[FAR]|TAD [5]|1577|.ORG 200|CLA CLL|FAR: HLT"
  "missing-word|fail|.ORG 20|JMP @[FAR]|TAD [5]|1777|.ORG 200|CLA CLL"
  "extra-word|fail|.ORG 20|JMP @[FAR]|TAD [5]|1777|.ORG 200|CLA CLL|FAR: HLT|0"
  "other-field|fail|.FIELD 1|.ORG 20|JMP @[FAR]|TAD [5]|1777|.ORG 200|CLA CLL|FAR: HLT"
  "tarn-letter|fail|.ORG 20|JMP @[FAR]|TAD [5]|1777|.ORG 200|CLA CLL|FAR: HLT|TAD NOWHERE"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -a parts <<<"$entry"
  name=${parts[0]} expect=${parts[1]}
  printf '        %s\n' "${parts[@]:2}" >"$name.trn"
  FAKE_TRN=$work/$name.trn bash "$compare" -d "$tapedump" "$work/fake.sh" "$tarn" sample.pal >"$name.out" 2>&1
  status=$?
  if [[ $expect == pass && $status != 0 ]]; then
    fail "compare.sh rejects the $name conversion:"; cat "$name.out"
  elif [[ $expect == fail && $status == 0 ]]; then
    fail "compare.sh accepts the $name conversion"
  elif [[ $expect == fail ]] && ! grep -q "^FAIL: sample.pal" "$name.out"; then
    fail "compare.sh does not say why it rejects the $name conversion"
  fi
done

# A page-0 link under XLIST: the listing shows no mark, compare.sh finds
# it in a listing made without XLIST.
printf 'XLIST\n*20\n\tJMP FAR\nXLIST\n*200\nFAR,\tHLT\n$\n' >hidden.pal
printf '        %s\n' ".ORG 20" "JMP @[FAR]" ".ORG 200" "FAR: HLT" >hidden.trn
FAKE_SUMMARY="PAL2TARN - 7 lines read, 2 statements written, 1 link made explicit, 0 page-zero literals placed, 0 names renamed" \
  FAKE_TRN=$work/hidden.trn bash "$compare" -d "$tapedump" "$work/fake.sh" "$tarn" hidden.pal >hidden.out 2>&1 ||
  { fail "compare.sh rejects a page-0 link under XLIST:"; cat hidden.out; }

# A summary that miscounts the lines or the links, or is missing.
for summary in "PAL2TARN - 7 lines read, 6 statements written, 1 link made explicit, 1 page-zero literal placed, 0 names renamed" \
               "PAL2TARN - 8 lines read, 6 statements written, 0 links made explicit, 1 page-zero literal placed, 0 names renamed" \
               ""; do
  FAKE_SUMMARY=$summary FAKE_TRN=$work/faithful.trn bash "$compare" -d "$tapedump" "$work/fake.sh" "$tarn" sample.pal >/dev/null 2>&1 &&
    fail "compare.sh accepts the summary \"$summary\""
done

# A converter that fails, and a program palbart rejects.
FAKE_STATUS=1 FAKE_TRN=$work/faithful.trn bash "$compare" -d "$tapedump" "$work/fake.sh" "$tarn" sample.pal >/dev/null 2>&1 &&
  fail "compare.sh accepts a converter that exits 1"
printf '*200\n\tTAD UNDEF\n$\n' >broken.pal
FAKE_TRN=$work/faithful.trn bash "$compare" -d "$tapedump" "$work/fake.sh" "$tarn" broken.pal >/dev/null 2>&1 &&
  fail "compare.sh accepts a program palbart rejects"
exit $failed
