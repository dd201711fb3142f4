#!/usr/bin/env bash
# The Makefile the README gives, run as a user runs it: a source with an
# error fails every run (no tape left for a second make to take as done,
# no ROM pair burnt from it), a mended one builds tape, listing and ROM
# pair quietly, and with vpath the outputs land in the build directory,
# not beside the source.
#   make_rule.sh TARN TAPEROM README
set -u
# Run under a make of the test suite's own (make -j test), the make here
# would join that make's job server and say so: it runs as a user's does.
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
tarn=$(realpath "$1") taperom=$(realpath "$2") readme=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tarn" "$work/bin/tarn"
ln -s "$taperom" "$work/bin/taperom"
export PATH="$work/bin:$PATH"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The block in the README that starts with .DELETE_ON_ERROR:, its indent
# taken off (recipe lines keep their tab).
awk '/^    \.DELETE_ON_ERROR:/ { on = 1 }
     on && /^[^ \t]/ { exit }
     on { sub(/^    /, ""); print }' "$readme" >"$work/rules.mk"
grep -q '^	tarn ' "$work/rules.mk" || { echo "FAIL: no tarn rule found in the README"; exit 1; }

broken='        CLA
        TAD CHAR        ; CHAR is never defined
        HLT
'
mended='CHAR    = 101
        CLA
        TAD [CHAR]
        HLT
'
# make in DIR, twice on the broken source: both runs must fail and leave
# no tape; then the mended source builds everything in DIR, silently.
check_build() {   # label dir source-dir
  local label=$1 dir=$2 src=$3 run
  printf '%s' "$broken" >"$src/echo.trn"
  for run in 1 2; do
    if (cd "$dir" && make -s echo-low.hex >make.out 2>&1); then
      fail "$label: make run $run succeeded on a source with an error"
    fi
    grep -q 'error U: undefined symbol "CHAR"' "$dir/make.out" ||
      fail "$label: run $run does not show the error: $(head -3 "$dir/make.out")"
    [[ -e $dir/echo.bin || -e $src/echo.bin ]] && fail "$label: run $run left a tape"
    [[ -e $dir/echo-low.hex || -e $dir/echo-high.hex ]] && fail "$label: run $run burnt a ROM pair"
  done
  printf '%s' "$mended" >"$src/echo.trn"
  (cd "$dir" && make -s echo-low.hex >make.out 2>&1) || fail "$label: make failed on the mended source"
  [[ -s $dir/make.out ]] && fail "$label: a quiet build printed: $(head -3 "$dir/make.out")"
  local f
  for f in echo.bin echo.lst echo-low.hex echo-high.hex; do
    [[ -s $dir/$f ]] || fail "$label: $f is not in the build directory"
  done
}

mkdir "$work/tree"
cp "$work/rules.mk" "$work/tree/Makefile"
check_build "in the tree" "$work/tree" "$work/tree"

# Out of the tree: the sources found through vpath.
mkdir "$work/src" "$work/build"
{ echo 'vpath %.trn ../src'; cat "$work/rules.mk"; } >"$work/build/Makefile"
check_build "with vpath" "$work/build" "$work/src"
for f in echo.bin echo.lst; do
  [[ -e $work/src/$f ]] && fail "with vpath: $f was written beside the source"
done
exit $failed
