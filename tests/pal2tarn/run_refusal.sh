#!/usr/bin/env bash
# Runs one refusal folder: pal2tarn on input.pal in a scratch directory
# must print exactly expected.err (one "SOURCE:LINE: error: TEXT" line per
# problem), exit with status 1, write nothing on standard output and leave
# no input.trn. The folder's file "palbart" says what palbart makes of the
# same program ("rejects" or "accepts"), which is checked too, so that each
# case stays what it claims to be.
#
#   run_refusal.sh PAL2TARN FOLDER
set -u
pal2tarn=$(realpath "$1") folder=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$folder/input.pal" "$work/"
cd "$work" || exit 1
failed=0

# (in a subshell whose messages are dropped: palbart crashes on some)
palbart_status=$( (timeout 5 palbart -\$ input.pal >/dev/null 2>&1; echo $?) 2>/dev/null )
expected_palbart=$(<"$folder/palbart")
case $expected_palbart in
  rejects) (( palbart_status != 0 )) || { echo "FAIL: palbart accepts this program"; failed=1; } ;;
  accepts) (( palbart_status == 0 )) || { echo "FAIL: palbart rejects this program (status $palbart_status)"; failed=1; } ;;
  *) echo "FAIL: $folder/palbart must say rejects or accepts"; failed=1 ;;
esac
rm -f input.bin input.lst input.err input.rim

"$pal2tarn" input.pal >stdout.txt 2>stderr.txt
status=$?
if ! diff -u "$folder/expected.err" stderr.txt; then
  echo "FAIL: messages differ"; failed=1
fi
(( status == 1 )) || { echo "FAIL: exit status $status, expected 1"; failed=1; }
[[ -s stdout.txt ]] && { echo "FAIL: standard output must stay empty"; failed=1; }
[[ -e input.trn ]] && { echo "FAIL: input.trn was written"; failed=1; }
exit $failed
