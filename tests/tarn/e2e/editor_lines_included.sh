#!/usr/bin/env bash
# The -e lines of letters in included files name each file as it was
# found (beside its includer, or in a -I directory) and the line in that
# file, so that an editor opens the right place: vim's default
# errorformat, where vim is installed, must read them so.
#   editor_lines_included.sh TARN
set -u
tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work" || exit 1
mkdir -p src lib
printf '; main\n        .INCLUDE "board.inc"\n        TAD     NOWHERE\n        .INCLUDE "driver.inc"\n        JMP     NOWHERE2\n' >src/prog.trn
printf 'TLS = 6046\n        CDF     9\n' >src/board.inc
printf '        .INCLUDE "putc.inc"\n        .IF     0\n' >lib/driver.inc
printf '; put a character\n        TAD     NOCHAR\n' >lib/putc.inc
"$tarn" -e -I lib src/prog.trn 2>console.txt
failed=0

cat >expected.txt <<'END'
src/board.inc:2
src/prog.trn:3
lib/putc.inc:2
lib/driver.inc:2
src/prog.trn:5
END
grep -E '^[^ ]+:[0-9]+: error [A-Z]: ' console.txt | cut -d: -f1,2 >found.txt
if ! diff expected.txt found.txt; then
  echo "FAIL: the -e lines name other places"; cat console.txt; failed=1
fi

if command -v vim >/dev/null; then
  bash "$here/vim_quickfix.sh" console.txt >vim.lines
  if ! diff expected.txt vim.lines; then
    echo "FAIL: vim's quickfix list differs"; failed=1
  fi
  # vim opens each file by the name the line gives.
  while IFS=: read -r file line; do
    [[ -f $file ]] || { echo "FAIL: vim would open $file, which does not exist"; failed=1; }
  done <vim.lines
else
  echo "vim not installed: its check is skipped"
fi
exit $failed
