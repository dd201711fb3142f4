#!/usr/bin/env bash
# The PAL example and its tarn form stay one: converting examples/sieve.pal
# again gives examples/sieve.trn byte for byte (the simulator test runs the
# tarn form; the PAL comparison tests check conversions word for word).
#
#   pal_example.sh PAL2TARN SOURCE_DIR
set -u
pal2tarn=$1 top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$top" || exit 1
if ! "$pal2tarn" -o "$work/sieve.trn" examples/sieve.pal 2>"$work/err"; then
  echo "FAIL: pal2tarn refused examples/sieve.pal"; cat "$work/err"; exit 1
fi
grep -q '^PAL2TARN - 221 lines read, .* 1 link made explicit, 5 page-zero literals placed' "$work/err" ||
  { echo "FAIL: summary line"; cat "$work/err"; exit 1; }
if ! cmp -s "$work/sieve.trn" examples/sieve.trn; then
  echo "FAIL: examples/sieve.trn is not what pal2tarn makes of examples/sieve.pal"
  diff examples/sieve.trn "$work/sieve.trn" | head -40
  exit 1
fi
exit 0
