#!/usr/bin/env bash
# Outputs named through /proc/self/fd: no name shows which open file such a
# link will be when tarn opens it, so only the opened files themselves can
# be compared. For each descriptor tarn may give the source or the listing,
# the tape (or the listing) links to it: the run either refuses with the
# clash message (or finds nothing to open) and leaves the source as it
# was, or succeeds with two files of their own. Among the numbers, both the source and the listing are met.
#   fd_links.sh TARN
set -u
tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '\t.ORG 200\n\tCLA\n' >p.trn
cp p.trn p.orig
failed=0
seen=
for fd in 3 4 5 6 7 8 9; do
  for role in tape listing; do
    rm -f p.lst p.bin link.bin link.lst
    if [[ $role == tape ]]; then
      ln -s "/proc/self/fd/$fd" link.bin; args=(-b link.bin p.trn)
    else
      ln -s "/proc/self/fd/$fd" link.lst; args=(-l link.lst p.trn)
    fi
    "$tarn" "${args[@]}" >out.txt 2>err.txt
    status=$?
    cmp -s p.trn p.orig || { echo "FAIL ($role -> fd $fd): the source changed"; failed=1; cp p.orig p.trn; }
    if [[ $status == 0 ]]; then
      # A link to a descriptor not open yet is a file tarn makes itself.
      lst=p.lst; [[ $role == listing ]] && lst=link.lst
      bin=p.bin; [[ $role == tape ]] && bin=link.bin
      grep -q 'No errors detected' "$lst" 2>/dev/null || { echo "FAIL ($role -> fd $fd): no finished listing"; failed=1; }
      [[ $(od -An -tx1 -N1 "$bin" 2>/dev/null) == " 80" ]] || { echo "FAIL ($role -> fd $fd): no tape"; failed=1; }
    elif grep -q ' - unable to write ' err.txt; then
      :   # a descriptor not open when tarn opens the link: nothing to write to
    elif grep -q 'file .* is the listing file$' err.txt; then
      seen+=L
    elif grep -q 'file .* is the source file$' err.txt; then
      seen+=S
    else
      echo "FAIL ($role -> fd $fd): status $status:"; cat err.txt; failed=1
    fi
  done
done
[[ $seen == *L* ]] || { echo "FAIL: the tape never met the open listing"; failed=1; }
[[ $seen == *S* ]] || { echo "FAIL: no output ever met the open source"; failed=1; }
exit $failed
