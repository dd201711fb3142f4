#!/usr/bin/env bash
# vim_quickfix.sh CONSOLE - the places vim's default errorformat finds in a
# console text, FILE:LINE one a line, as vim's quickfix list would jump to.
vim -u NONE -N -es -c 'set errorformat&' -c "cfile $1" \
    -c 'redir! > vim.txt' \
    -c 'for e in getqflist() | if e.valid | echo bufname(e.bufnr) . ":" . e.lnum | endif | endfor' \
    -c 'redir END' -c 'qa!' </dev/null >/dev/null 2>&1
grep . vim.txt
rm -f vim.txt
