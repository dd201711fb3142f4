#!/usr/bin/env bash
# The Makefile the README gives, run as a user runs it: a source with an
# error fails every run (no tape left for a second make to take as done,
# no ROM pair burnt from it), a mended one builds tape, listing and ROM
# pair quietly, breaking it again leaves neither tape nor the old pair,
# an edited included file rebuilds both, a deleted one does not stop make,
# and with vpath the outputs land in the build directory, not beside the
# source.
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
# The make runs here are make's own, not jobs of a make that runs the test.
unset MAKEFLAGS MFLAGS MAKELEVEL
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
mended='        .INCLUDE "char.inc"
        CLA
        TAD [CHAR]
        HLT
'
# The same program without its included file.
inline='CHAR    = 103
        CLA
        TAD [CHAR]
        HLT
'
# Every file of the build one day old, so that a file written next is
# newer than all of them whatever the clock's resolution.
age() { find "$@" -maxdepth 1 -type f -exec touch -d '-1 day' {} +; }

# A quiet make of the pair in DIR after FILE (none: nothing) was changed:
# every other file is older than the outputs.
build() {   # label dir [file]
  age "$2" "$src"
  [[ -n ${3:-} ]] && touch -d '-1 hour' "$3"
  if ! (cd "$2" && make -s echo-low.hex >make.out 2>&1); then
    fail "$1: make failed: $(head -3 "$2/make.out")"; return 1
  fi
  [[ -s $2/make.out ]] && fail "$1: a quiet build printed: $(head -3 "$2/make.out")"
  return 0
}

# The pool word at 0377 (the literal of TAD [CHAR]) in the ROM pair: the
# high image holds its bits 11-6, the low image bits 5-0, at record
# address 00FF (the window starts at 0).
pool_word() {   # dir octal-word
  local lo hi
  lo=$(srec_cat "$1/echo-low.hex" -intel -crop 0xFF 0x100 -offset -0xFF -o - -binary | od -An -to1 | tr -d ' ')
  hi=$(srec_cat "$1/echo-high.hex" -intel -crop 0xFF 0x100 -offset -0xFF -o - -binary | od -An -to1 | tr -d ' ')
  [[ $(printf '%04o' $(( (8#$hi << 6) | 8#$lo ))) == "$2" ]]
}

# make in DIR, twice on the broken source: both runs must fail and leave
# no tape; then the mended source builds everything in DIR, silently.
check_build() {   # label dir source-dir
  local label=$1 dir=$2 run
  src=$3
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
  printf 'CHAR    = 101\n' >"$src/char.inc"
  build "$label: the mended source" "$dir" || return
  local f
  for f in echo.bin echo.lst echo-low.hex echo-high.hex; do
    [[ -s $dir/$f ]] || fail "$label: $f is not in the build directory"
  done
  pool_word "$dir" 0101 || fail "$label: the pool word is not the included 0101"
  (cd "$dir" && make -q echo-low.hex) || fail "$label: make finds the pair out of date right after building it"

  # An edited included file rebuilds tape and pair.
  printf 'CHAR    = 102\n' >"$src/char.inc"
  build "$label: the edited included file" "$dir" "$src/char.inc" || return
  pool_word "$dir" 0102 || fail "$label: an edited included file did not rebuild the ROM pair"

  # The included file deleted, the source no longer including it: the
  # dependency file still names it, and make goes on.
  printf '%s' "$inline" >"$src/echo.trn"
  rm "$src/char.inc"
  build "$label: the deleted included file" "$dir" "$src/echo.trn" || return
  pool_word "$dir" 0103 || fail "$label: the source without its included file was not rebuilt"

  # Broken again: the tape fails, and the pair of the last good build is
  # gone with it, not left to look like this build's.
  printf '%s' "$broken" >"$src/echo.trn"
  age "$dir" "$src"
  touch -d '-1 hour' "$src/echo.trn"
  if (cd "$dir" && make -s echo-low.hex >make.out 2>&1); then
    fail "$label: make succeeded on a source broken again"
  fi
  [[ -e $dir/echo.bin ]] && fail "$label: a failed build left a tape"
  [[ -e $dir/echo-low.hex || -e $dir/echo-high.hex ]] && fail "$label: a failed build left the last good ROM pair"
  return 0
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
