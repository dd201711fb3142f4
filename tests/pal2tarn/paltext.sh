#!/usr/bin/env bash
# PAL's TEXT is written as tarn's .PALTEXT with its own delimiter and text,
# except where tarn cannot hold the string as written (a backslash): there
# the words, with the PAL text in a comment. The words themselves are
# compared with palbart's by the program's own comparison test.
#
#   paltext.sh PAL2TARN PROGRAM.pal
set -u
pal2tarn=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$pal2tarn" -o "$work/out.trn" "$program" 2>/dev/null || { echo "FAIL: $program is refused"; exit 1; }
held=0
while IFS= read -r line; do
  text=${line#*TEXT}
  text=${text#"${text%%[![:space:]]*}"}
  if [[ $text == *\\* ]]; then
    grep -qF "; PAL: TEXT $text" "$work/out.trn" || { echo "FAIL: TEXT $text is not kept as words with its text"; failed=1; }
  else
    grep -qF ".PALTEXT $text" "$work/out.trn" || { echo "FAIL: TEXT $text is not written as .PALTEXT $text"; failed=1; }
    held=$((held + 1))
  fi
done < <(grep -E '^[A-Z]+,[[:space:]]+TEXT' "$program")
(( held > 0 )) || { echo "FAIL: no TEXT statement found in $program"; failed=1; }
if grep -q "^[^;]*\.PALTEXT.*\\\\" "$work/out.trn"; then
  echo "FAIL: a .PALTEXT holds a backslash"; failed=1
fi
(( failed == 0 )) && echo "PASS: $held TEXT statements as .PALTEXT"
exit $failed
