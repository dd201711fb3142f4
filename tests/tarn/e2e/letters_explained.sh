#!/usr/bin/env bash
# Every error letter raised gets its -e line: for each golden source and
# for generated programs full of errors, the flagged rows of the listing
# are the rows echoed on the console, in order, and after each of them
# come exactly its letters, one "SOURCE:LINE: error X: TEXT" line each.
#   letters_explained.sh TARN GOLDEN-DIR [PROGRAMS]
set -u
tarn=$(realpath "$1") golden=$(realpath "$2") programs=${3:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

# One source: assembled with -e, listing and console compared.
check() {   # label source
  local label=$1
  cp "$2" prog.trn
  rm -f prog.lst prog.bin
  "$tarn" -e prog.trn 2>console.txt
  [[ -f prog.lst ]] || return 0      # a fatal run has no rows to explain
  # Flagged rows of the listing, up to the summary.
  awk '/^TARN - Program break/ { exit }
       /^(    | *[0-9]+)[A-Z]/ { print }' prog.lst >listed.txt
  grep -a -v -e '^prog\.trn:[0-9]*: ' -e '^TARN - ' console.txt >echoed.txt   # -a: a source may hold any byte
  # Every letter counted is one shown: the count is the letters of the rows.
  local shown counted
  shown=$(awk '{ n = $0; sub(/^ *[0-9]*/, "", n); sub(/[^A-Z].*$/, "", n); t += length(n) } END { print t + 0 }' listed.txt)
  counted=$(sed -n 's/^TARN - \([0-9]*\) errors detected$/\1/p' console.txt)
  if [[ ${counted:-0} != "$shown" ]]; then
    echo "FAIL: $label: ${counted:-0} errors counted, $shown letters shown"; failed=1
  fi
  if ! cmp -s listed.txt echoed.txt; then
    echo "FAIL: $label: flagged rows of the listing and the console differ"
    diff listed.txt echoed.txt | head -6; failed=1
  fi
  awk -v label="$label" '
    function close_row() {
      if (want != "") { print "FAIL: " label ": no line for " want " after: " row; bad = 1 }
    }
    /^prog\.trn:[0-9]+: error / {
      letter = substr($0, index($0, ": error ") + 8, 1)
      if (substr(want, 1, 1) != letter) { print "FAIL: " label ": line for " letter " not expected after: " row; bad = 1 }
      want = substr(want, 2)
      split($0, f, ":")
      if (number != "" && f[2] != number) { print "FAIL: " label ": line " f[2] " after row " row; bad = 1 }
      next
    }
    /^prog\.trn:[0-9]+: warning: / { next }
    /^TARN - / { close_row(); want = ""; next }
    {
      close_row()
      row = $0
      number = substr($0, 1, match($0, /[A-Z]/) - 1); gsub(/ /, "", number)
      want = substr($0, length(number) > 4 ? length(number) + 1 : 5)
      sub(/[^A-Z].*$/, "", want)
    }
    END { close_row(); exit bad }
  ' console.txt || failed=1
}

n=0
for src in "$golden"/*/input.trn; do
  check "$(basename "$(dirname "$src")")" "$src"
  n=$((n + 1))
done

# Generated programs: statements that raise every letter, mixed at random
# (a fixed seed, so a failure can be repeated), with .NOWARN in between.
for ((p = 1; p <= programs; p++)); do
  awk -v seed="$p" 'BEGIN {
    srand(seed)
    n = split("TAD X|TAD [5]|JMP FAR|CLA TAD|CLL SMA|CDF 10|CIF CDF 1|.ORG 10000|19B|.FOO|.|" \
              ".VECTOR 200|.HM6120|.IM6100|READ1 40|.PUSH|.POPJ|\"ab\"|TAD \"0|TAD (5)|TAD [5|" \
              ".DATA 1, X, 3|.DATA 1 2|.ASCIZ /abc|.ASCIZ /a\\q/|.TEXT|.NOWARN U|.NOWARN X|.NOWARN|" \
              "M1 = 1|TAD M1|L1: HLT|L1 = 2|.PAGE|.BLOCK 300|.FIELD 1|.FIELD 0|.FIELD 10|" \
              "JMS SUB1|.END|A = B+1|TAD I X|TAG, TAD X|/ comment|X = 5 Y|.OPDEF|.STACK 1 2|" \
              "PAGE|$|TAD CHAR CHAR|*200|-1750; -144|" \
              "TAD [1]|TAD [2]|TAD [3]|TAD [4]|TAD [6]|TAD [7]|.ORG 7600|.ORG 370|HLT|TAD LATE", s, "|")
    print "FAR = 4000"
    print "CHAR = 101"
    for (i = 0; i < 60; i++) {
      k = int(rand() * n) + 1
      if (s[k] ~ /^[A-Z]+[0-9]*:/ || s[k] ~ /=/) print s[k]; else print "        " s[k]
    }
    print "        .FIELD 1"
    print "SUB1:   HLT"
    print "B = 5"
    print "LATE = 7"
  }' >"gen$p.trn"
  check "generated program $p" "gen$p.trn"
  n=$((n + 1))
done
echo "$n sources checked"
exit $failed
