#!/usr/bin/env bash
# The lines of tarn -e are in the form editors read: each is
# SOURCE:LINE: error X: TEXT, follows the listing row that carries its
# letter (one line per letter, in the row's order), and names the line of
# the source. Where vim is installed, its default errorformat must find
# every one of them at the right file and line; where Emacs is, its
# compilation mode must.
#   editor_lines.sh TARN SOURCE
set -u
tarn=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source" "$work/prog.trn"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work" || exit 1
"$tarn" -e prog 2>console.txt
failed=0

# Shape, and the row/line pairing: after a row with letters L1..Ln come
# exactly n lines, with those letters in that order and that row's number.
awk '
  /^ *[0-9]*[A-Z]+ / && !/^TARN/ && !/^prog\.trn:/ {
    if (want != "") { print "FAIL: row without all its lines: " row; bad = 1 }
    row = $0; n = $1; want = n; sub(/^[0-9]+/, "", want); line = n; sub(/[A-Z]+$/, "", line)
    next
  }
  /^prog\.trn:/ {
    if ($0 !~ /^prog\.trn:[0-9]+: error [A-Z]: [^ ].*$/) { print "FAIL: shape: " $0; bad = 1 }
    split($0, f, ":"); letter = substr(f[3], 8, 1)
    if (substr(want, 1, 1) != letter) { print "FAIL: letter " letter " out of order after: " row; bad = 1 }
    want = substr(want, 2)
    if (line != "" && f[2] != line) { print "FAIL: line " f[2] " for row " row; bad = 1 }
    count++
    next
  }
  END { if (want != "") { print "FAIL: row without all its lines: " row; bad = 1 }
        if (count == 0) { print "FAIL: no error lines"; bad = 1 }
        exit bad }
' console.txt || failed=1
grep '^prog\.trn:' console.txt | cut -d: -f1,2 >expected.txt

if command -v vim >/dev/null; then
  bash "$here/vim_quickfix.sh" console.txt >vim.lines
  if ! diff expected.txt vim.lines >/dev/null; then
    echo "FAIL: vim's quickfix list differs"; diff expected.txt vim.lines | head -10; failed=1
  fi
else
  echo "vim not installed: its check is skipped"
fi

if command -v emacs >/dev/null; then
  emacs --batch --eval '
    (progn (require (quote compile))
      (with-temp-buffer
        (insert-file-contents "console.txt")
        (compilation-mode)
        (font-lock-ensure)
        (goto-char (point-min))
        (let ((n 0))
          (while (ignore-errors (compilation-next-error 1) t)
            (let* ((msg (get-text-property (point) (quote compilation-message)))
                   (loc (and msg (compilation--message->loc msg))))
              (when loc
                (princ (format "%s:%d\n" (caar (compilation--loc->file-struct loc))
                               (compilation--loc->line loc))))))))))' >emacs.lines 2>/dev/null
  if ! diff expected.txt emacs.lines >/dev/null; then
    echo "FAIL: Emacs compilation mode finds other lines"; diff expected.txt emacs.lines | head -10; failed=1
  fi
else
  echo "emacs not installed: its check is skipped"
fi
exit $failed
