#!/usr/bin/env bash
# pal2tarn's command line: where the output goes (beside the source, -o,
# -o - for standard output), outputs that would destroy the source, usage
# errors, --help and --version.
#
#   cli.sh PAL2TARN
set -u
pal2tarn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

printf '*200\n\tTAD X\nX,\t5\n$\n' >prog.pal
"$pal2tarn" prog.pal >out.txt 2>err.txt || fail "prog.pal: exit status $?"
[[ -s prog.trn ]] || fail "prog.pal: no prog.trn beside it"
[[ -s out.txt ]] && fail "prog.pal: standard output is not empty"
grep -q '^PAL2TARN - 4 lines read' err.txt || fail "prog.pal: no summary line: $(cat err.txt)"

# -o - writes the same text to standard output and no file; -o NAME there.
"$pal2tarn" -o - prog.pal >stdout.trn 2>/dev/null || fail "-o -: exit status $?"
cmp -s stdout.trn prog.trn || fail "-o - writes other text than the file"
[[ -e - ]] && fail "-o - made a file named -"
"$pal2tarn" -o other.x prog.pal 2>/dev/null || fail "-o other.x: exit status $?"
cmp -s other.x prog.trn || fail "-o other.x writes other text"

# Default names: the extension replaced, or .trn added, also in a directory.
mkdir sub && cp prog.pal sub/noext && cp prog.pal sub/two.dots.pal
"$pal2tarn" sub/noext 2>/dev/null && [[ -s sub/noext.trn ]] || fail "sub/noext: no sub/noext.trn"
"$pal2tarn" sub/two.dots.pal 2>/dev/null && [[ -s sub/two.dots.trn ]] || fail "sub/two.dots.pal: no sub/two.dots.trn"

# Never the source: by name, by default name and through a link.
cp prog.pal keep.trn
ln -s prog.pal link.trn
for args in "-o prog.pal prog.pal" "keep.trn" "-o link.trn prog.pal"; do
  cp prog.pal before.pal
  # shellcheck disable=SC2086
  if "$pal2tarn" $args >/dev/null 2>err.txt; then
    fail "$args: accepted"
  elif ! grep -q "is the source file" err.txt; then
    fail "$args: message $(cat err.txt)"
  fi
  cmp -s prog.pal before.pal || fail "$args: the source changed"
  cmp -s keep.trn before.pal || fail "$args: keep.trn changed"
done

# Usage errors: one line on standard error, status 1, nothing written.
for args in "" "-x prog.pal" "prog.pal prog.pal" "-o" "-o a -o b prog.pal"; do
  rm -f prog.trn a b
  # shellcheck disable=SC2086
  "$pal2tarn" $args >out.txt 2>err.txt
  status=$?
  (( status == 1 )) || fail "'$args': exit status $status"
  grep -q '^Usage: PAL2TARN \[-o output\] source$' err.txt || fail "'$args': no usage line: $(cat err.txt)"
  [[ -e prog.trn || -e a || -e b ]] && fail "'$args': wrote a file"
done
"$pal2tarn" missing.pal 2>err.txt && fail "missing.pal: accepted"
grep -q '^PAL2TARN - unable to read missing.pal$' err.txt || fail "missing.pal: message $(cat err.txt)"

"$pal2tarn" --help >out.txt 2>err.txt || fail "--help: exit status $?"
grep -q '^Usage: pal2tarn \[-o output\] source' out.txt || fail "--help: no usage in the text"
[[ -s err.txt ]] && fail "--help: wrote to standard error"
"$pal2tarn" --version >out.txt 2>err.txt || fail "--version: exit status $?"
grep -qE '^pal2tarn [0-9]+\.[0-9]+$' out.txt && [[ $(wc -l <out.txt) == 1 ]] || fail "--version: $(cat out.txt)"
exit $failed
