#!/usr/bin/env bash
# pal2tarn's command line and files: the default output beside the source,
# -o and -o -, the clash with the source (also through links), no output
# after a refusal, usage, --help and --version, closed descriptors.
#
#   pal2tarn_cli.sh PAL2TARN
set -u
pal2tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$work/src" "$work/out"
printf '*200\nA,\tTAD (5)\t/ a literal\n\tJMP A\n$\n' >"$work/src/prog.pal"
printf '*200\n\tTAD B\n$\n' >"$work/src/bad.pal"

# The default output: the extension replaced, beside the source.
(cd "$work" && "$pal2tarn" src/prog.pal 2>"$work/err") || fail "convert prog.pal"
[[ -f $work/src/prog.trn ]] || fail "no src/prog.trn beside the source"
grep -q '^PAL2TARN - 4 lines read, 3 statements written, 0 links made explicit, 0 page-zero literals placed, 0 names renamed$' "$work/err" ||
  { fail "summary line"; cat "$work/err"; }
grep -q '^A: *TAD \[5\] *; a literal$' "$work/src/prog.trn" || { fail "converted text"; cat "$work/src/prog.trn"; }

# A source without an extension gets one; -o names the output; -o - is stdout.
cp "$work/src/prog.pal" "$work/src/noext"
"$pal2tarn" "$work/src/noext" 2>/dev/null && [[ -f $work/src/noext.trn ]] || fail "noext.trn"
"$pal2tarn" -o "$work/out/x.trn" "$work/src/prog.pal" 2>/dev/null && [[ -f $work/out/x.trn ]] || fail "-o"
"$pal2tarn" -o - "$work/src/prog.pal" >"$work/stdout" 2>/dev/null || fail "-o -"
cmp -s "$work/stdout" "$work/out/x.trn" || fail "-o - differs from -o file"

# Never the source: by name, through a symbolic link, through a hard link.
ln -s "$work/src/prog.pal" "$work/link.trn"
ln "$work/src/prog.pal" "$work/hard.trn"
before=$(cat "$work/src/prog.pal")
for out in "$work/src/prog.pal" "$work/link.trn" "$work/hard.trn"; do
  "$pal2tarn" -o "$out" "$work/src/prog.pal" 2>"$work/err"
  status=$?
  [[ $status -eq 1 ]] || fail "clash with $out: status $status"
  grep -q "^PAL2TARN - output file $out is the source file\$" "$work/err" || { fail "clash message"; cat "$work/err"; }
done
[[ $(cat "$work/src/prog.pal") == "$before" ]] || fail "the source was changed"
printf '*200\n 1\n$\n' >"$work/src/same.trn"
"$pal2tarn" "$work/src/same.trn" 2>"$work/err"
[[ $? -eq 1 ]] && grep -q 'is the source file' "$work/err" || fail "a source named .trn is its own default output"

# A refusal: one line per problem, status 1, no output written.
"$pal2tarn" -o "$work/out/bad.trn" "$work/src/bad.pal" 2>"$work/err"
[[ $? -eq 1 ]] || fail "refusal status"
[[ $(cat "$work/err") == "$work/src/bad.pal:2: error: undefined symbol \"B\"" ]] || { fail "refusal text"; cat "$work/err"; }
[[ ! -e $work/out/bad.trn ]] || fail "output written after a refusal"

# Unreadable source, usage errors, help and version.
"$pal2tarn" "$work/missing.pal" 2>"$work/err"
[[ $? -eq 1 ]] && grep -q "^PAL2TARN - unable to read $work/missing.pal\$" "$work/err" || fail "missing source"
"$pal2tarn" "$work/src" 2>"$work/err"
[[ $? -eq 1 ]] && grep -q 'unable to read' "$work/err" || fail "a directory as source"
for args in "" "-o" "-x prog.pal" "a.pal b.pal" "-o a -o b prog.pal"; do
  # shellcheck disable=SC2086
  "$pal2tarn" $args 2>"$work/err" >/dev/null
  [[ $? -eq 1 ]] && grep -q '^Usage: PAL2TARN \[-o output\] source$' "$work/err" || fail "usage for '$args'"
done
"$pal2tarn" --help >"$work/help" 2>&1 && grep -q '^Usage: pal2tarn \[-o output\] source$' "$work/help" || fail "--help"
[[ $("$pal2tarn" --version) == "pal2tarn 3.32" ]] || fail "--version"

# Standard error closed: the conversion still writes its output (and no file takes descriptor 2).
"$pal2tarn" -o "$work/out/closed.trn" "$work/src/prog.pal" 2>&- || fail "closed stderr"
cmp -s "$work/out/closed.trn" "$work/out/x.trn" || fail "with stderr closed the output differs (the summary went into it?)"
exit $failed
