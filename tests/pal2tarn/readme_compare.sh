#!/usr/bin/env bash
# The README's way to check a conversion, run as it stands there: its
# commands on the PAL example must print nothing and exit 0; after the
# edit it describes, they must print exactly the lines it shows.
#
#   readme_compare.sh PAL2TARN TARN TAPEROM README EXAMPLE.pal
set -u
pal2tarn=$(realpath "$1") tarn=$(realpath "$2") taperom=$(realpath "$3")
readme=$(realpath "$4") example=$(realpath "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# taperom's tape listing (-t) is the instrument; a taperom without it is
# told apart by its message, and the test is skipped, not passed.
if "$taperom" -t -a /dev/null 2>&1 | grep -q 'unknown option'; then
  echo "SKIP: this taperom has no -t"; exit 77
fi

# The four command lines after "To check a conversion word for word",
# and the difference shown after them.
commands=$(awk '/^To check a conversion word for word/ { on = 1 } on && /^    / { print substr($0, 5) } on && /^    diff / { exit }' "$readme")
shown=$(awk '/^Otherwise it shows each word that differs/ { on = 1; next } on && /^    / { print substr($0, 5); seen = 1; next } seen { exit }' "$readme")
[[ $(wc -l <<<"$commands") == 4 ]] || { echo "FAIL: the README's four commands not found:"; echo "$commands"; exit 1; }
[[ -n $shown ]] || { echo "FAIL: the README shows no difference"; exit 1; }

cd "$work" || exit 1
cp "$example" prog.pal
mkdir bin
ln -s "$pal2tarn" bin/pal2tarn
ln -s "$tarn" bin/tarn
ln -s "$taperom" bin/taperom
export PATH="$work/bin:$PATH"
failed=0
out=$(bash -c "$commands" 2>/dev/null)
status=$?
if (( status != 0 )) || [[ -n $out ]]; then
  echo "FAIL: on a faithful conversion the commands exit $status and print:"; echo "$out"; failed=1
fi
# The edit the README describes: the first CLA CLL becomes CLA.
sed -i '0,/CLA CLL/s//CLA/' prog.trn
out=$(bash -c "$(sed -n '3,4p' <<<"$commands")" 2>/dev/null)
status=$?
if (( status != 1 )) || [[ $out != "$shown" ]]; then
  echo "FAIL: after the edit the commands exit $status and print:"; echo "$out"
  echo "the README shows:"; echo "$shown"; failed=1
fi
(( failed == 0 )) && echo "PASS: the README's comparison, on a match and on a difference"
exit $failed
