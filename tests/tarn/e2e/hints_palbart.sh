#!/usr/bin/env bash
# Every hint tarn gives for a PAL habit names a form that assembles to
# PAL's words. For each case: palbart assembles the PAL lines; tarn -e
# assembles the same habit as written in tarn's source and must print a
# hint line that the case's pattern matches; the pattern's replacement,
# taken from that hint line (sed), is the source the hint suggests, and
# tarn must assemble it without an error to palbart's words, address for
# address.
#
#   hints_palbart.sh TARN TAPEDUMP
set -u
tarn=$(realpath "$1") tapedump=$(realpath "$2")
command -v palbart >/dev/null || { echo "palbart is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0 cases=0
sep=$'\001'     # the sed delimiter: no pattern holds it

# check NAME PAL HABIT PATTERN REPLACEMENT
#   PAL          PAL lines after *200 (palbart's $ is added)
#   HABIT        the same lines as a PAL user writes them for tarn
#   PATTERN      an extended regular expression for the whole hint line
#   REPLACEMENT  its sed replacement: the suggested source, after .ORG 200
check() {
  local name=$1 pal=$2 habit=$3 pattern=$4 replacement=$5
  cases=$((cases + 1))
  mkdir "$name" && cd "$name" || exit 1
  printf '*200\n%s\n$\n' "$pal" >prog.pal
  if ! palbart prog.pal >palbart.out 2>&1; then
    echo "FAIL $name: palbart refused the PAL lines"; cat palbart.out; failed=1; cd ..; return
  fi
  "$tapedump" prog.bin >pal.dump || { failed=1; cd ..; return; }
  printf '\t.ORG 200\n%s\n' "$habit" >habit.trn
  "$tarn" -e habit.trn >/dev/null 2>habit.err
  local suggested
  suggested=$(grep -E "^habit\.trn:[0-9]+: (error [A-Z]|warning): " habit.err |
              sed -nE "s$sep^habit\.trn:[0-9]+: [^:]*: $pattern\$$sep$replacement${sep}p" | head -1)
  if [[ -z $suggested ]]; then
    echo "FAIL $name: no hint matches /$pattern/ in:"; cat habit.err; failed=1; cd ..; return
  fi
  printf '\t.ORG 200\n%b\n' "$suggested" >fixed.trn
  "$tarn" -e -b fixed.bin fixed.trn >/dev/null 2>fixed.err
  if ! grep -q 'No errors detected' fixed.err; then
    echo "FAIL $name: the suggested form does not assemble cleanly:"; cat fixed.trn fixed.err; failed=1; cd ..; return
  fi
  "$tapedump" fixed.bin >tarn.dump || { failed=1; cd ..; return; }
  if ! diff pal.dump tarn.dump >diff.out; then
    echo "FAIL $name: the suggested form gives other words than PAL (< palbart, > tarn):"
    cat fixed.trn diff.out; failed=1
  fi
  cd ..
}

check text 'TEXT /HI ab/' $'\tTEXT /HI ab/' \
  "undefined symbol \"TEXT\" \(PAL's directive TEXT: write (\.[A-Z]+) here, .*\)" '\\t\1 /HI ab/'
check jmp-far $'JMP FAR\n*1000\nFAR, HLT' $'\tJMP FAR\n\t.ORG 1000\nFAR:\tHLT' \
  'address 01000 is neither on page zero nor on the current page 00200: use (.*)' '\\tJMP \1\\n\\t.ORG 1000\\nFAR:\\tHLT'
check tad-far $'TAD FAR\n*1000\nFAR, 1234' $'\tTAD FAR\n\t.ORG 1000\nFAR:\t1234' \
  'address 01000 is neither on page zero nor on the current page 00200: use (.*)' '\\tTAD \1\\n\\t.ORG 1000\\nFAR:\\t1234'
check page $'HLT\nPAGE\nHLT' $'\tHLT\n\tPAGE\n\tHLT' \
  "undefined symbol \"PAGE\" \(PAL's directive PAGE: write (\.[A-Z]+) here\)" '\\tHLT\\n\\t\1\\n\\tHLT'
check field $'HLT\nFIELD 1\nHLT' $'\tHLT\n\tFIELD 1\n\tHLT' \
  "undefined symbol \"FIELD\" \(PAL's directive FIELD: write (\.[A-Z]+) here\)" '\\tHLT\\n\\t\1 1\\n\\tHLT'
check zblock $'ZBLOCK 3\nHLT' $'\tZBLOCK 3\n\tHLT' \
  "undefined symbol \"ZBLOCK\" \(PAL's directive ZBLOCK: write (\.[A-Z]+) 0, 0, \.\.\. here, one 0 a word; .*\)" '\\t\1 0, 0, 0\\n\\tHLT'
check decimal-d $'DECIMAL\n17' $'\tDECIMAL\n\t17' \
  "undefined symbol \"DECIMAL\" \(PAL's directive DECIMAL: .* as (17D) or 17\.\)" '\\t\1'
check decimal-point $'DECIMAL\n17' $'\tDECIMAL\n\t17' \
  "undefined symbol \"DECIMAL\" \(PAL's directive DECIMAL: .* as 17D or (17\.)\)" '\\t\1'
check octal $'OCTAL\n17' $'\tOCTAL\n\t17' \
  "undefined symbol \"OCTAL\" \(PAL's directive OCTAL: there is no radix directive here; numbers are octal unless .*\)" '\\t17'
check eject $'HLT\nEJECT\nHLT' $'\tHLT\n\tEJECT\n\tHLT' \
  "undefined symbol \"EJECT\" \(PAL's directive EJECT: a form feed in the source starts a new listing page here\)" \
  '\\tHLT\\n\\f\\n\\tHLT'
check other-field $'FIELD 1\n*200\nSUB1, HLT\nFIELD 0\n*300\nJMS SUB1' \
  $'\t.FIELD 1\nSUB1:\tHLT\n\t.FIELD 0\n\t.ORG 300\n\tJMS SUB1' \
  'label "SUB1" is in field 1, the current field is 0: name its address with an equate, or put (\.NOWARN F) around a deliberate use' \
  '\\t.FIELD 1\\nSUB1:\\tHLT\\n\\t.FIELD 0\\n\\t.ORG 300\\n\\t\1\\n\\tJMS SUB1\\n\\t.NOWARN'
check end $'HLT' $'\tHLT\n\t$' \
  "undefined symbol \"\\$\" \(PAL's directive \\$: write (\.[A-Z]+) here; .*\)" '\\tHLT\\n\\t\1'
check indirect-i 'TAD I 20' $'\tTAD I 20' \
  "undefined symbol \"I\" \(PAL's indirect I is written (@) here: TAD @X\)" '\\tTAD \120'
check label $'TAG, TAD TAG' $'TAG, TAD TAG' \
  'undefined symbol "TAG" \(a PAL label TAG, is written (TAG:) here\)' '\1\\tTAD TAG'
check literal 'TAD (5)' $'\tTAD (5)' \
  "unexpected character \"\(\" \(PAL's literal \(x\) is written (\[)x(\]) here\)" '\\tTAD \15\2'
check comment $'/ comment\nHLT' $'/ comment\n\tHLT' \
  "unexpected character \"/\" \(PAL's comment / is written (;) here\)" '\1 comment\\n\\tHLT'
check character '"0' $'\t"0' \
  "a character constant .*, so (\"0\"\+200) gives PAL's value" '\\t\1'
check field-operand 'CDF 10' $'\tCDF 10' \
  "CDF takes a field number 0 to 7, not 0010 \(PAL's field operand 0010 is written ([0-7]) here\)" '\\tCDF \1'
check cif-cdf 'CIF CDF 10' $'\tCIF CDF 1' \
  "CIF takes a field number 0 to 7, not 6211 \(PAL's CIF CDF 10 is written (CXF 1) here\)" '\\t\1'
check words-side-by-side $'A=1\nB=2\nA B' $'A = 1\nB = 2\n\tA B' \
  '"B" after the statement .*\(PAL ORs words written side by side: write (A\|B), or one statement a line\)' \
  'A = 1\\nB = 2\\n\\t\1'
check origin $'*300\nHLT' $'*300\n\tHLT' \
  "PAL's origin \*300 is written (\.ORG 300) here: .*" '\\t\1\\n\\tHLT'
check statements-after-semicolon 'PTEN, -1750; -144; -12' $'PTEN:\t-1750; -144; -12' \
  'the comment begins with a number, .* \(several words: (\.DATA) A, B, C\)' 'PTEN:\\t\1 -1750, -144, -12'

if ((failed)); then exit 1; fi
echo "PASS: the $cases hints give PAL's words"
