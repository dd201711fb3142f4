#!/usr/bin/env bash
# Checks the manual pages: groff in its strictest warning mode must format
# each without a word of complaint, and so must mandoc's linter when it is
# installed. Any output or a failing status fails the check.
#
#   check_manpages.sh DOCS_DIR
set -u
docs=$1
pages=(tarn.1 taperom.1 pal2tarn.1)
failed=0

for page in "${pages[@]}"; do
  file=$docs/$page
  if [[ ! -f $file ]]; then
    echo "FAIL: $file is missing"; failed=1; continue
  fi
  out=$(groff -man -ww -z "$file" 2>&1)
  status=$?
  if [[ $status -ne 0 || -n $out ]]; then
    echo "FAIL: groff -man -ww -z $page (status $status)"; echo "$out"; failed=1
  fi
  if command -v mandoc >/dev/null 2>&1; then
    out=$(mandoc -T lint -W warning "$file" 2>&1)
    status=$?
    if [[ $status -ne 0 || -n $out ]]; then
      echo "FAIL: mandoc -T lint -W warning $page (status $status)"; echo "$out"; failed=1
    fi
  fi
done
exit $failed
