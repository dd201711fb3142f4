#!/usr/bin/env bash
# Runs one golden folder of the ROM image builder: the built program in a
# scratch directory, then compares its console text, its exit status and
# every file it wrote with the expected ones, byte for byte. A missing
# expected file means that output must be empty; a file the run creates or
# changes without an expected copy fails the case, so inputs must come
# through untouched.
#
#   run_golden.sh PROGRAM FOLDER
#
# Folder files: args (the command line; empty for none); optional setup
# (a bash script run in the scratch directory first, with TAPE_PUNCH naming
# punch.sh), expected.err (standard error), expected.out (standard output),
# status (default 0), closed (descriptors to close for the run, e.g. "1 2"),
# and images/ (each file there is a file the run must write, by name).
# With GOLDEN_UPDATE=1 the expected files are written instead; check them
# by hand before committing.
set -u
program=$(realpath "$1")
folder=$(realpath "$2")
export TAPE_PUNCH
TAPE_PUNCH=$(dirname "$(realpath "$0")")/punch.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
cd "$work/run" || exit 1
if [[ -f $folder/setup ]]; then
  bash "$folder/setup" || { echo "FAIL: setup"; exit 1; }
fi
# Every regular file before the run, with its contents' sum.
sums() { find . -type f -printf '%P\n' | while read -r f; do
  printf '%s %s\n' "$(md5sum <"$f" | cut -d' ' -f1)" "$f"; done | LC_ALL=C sort; }
# The files written or changed by the run, one "sum name" a line.
changed() { LC_ALL=C comm -13 "$work/before" "$work/after"; }
sums >"$work/before"

args=$(<"$folder/args")
closed=
[[ -f $folder/closed ]] && closed=$(<"$folder/closed")
(
  exec >"$work/stdout" 2>"$work/stderr"
  for fd in $closed; do eval "exec $fd>&-"; done
  # shellcheck disable=SC2086
  exec "$program" $args
)
status=$?
sums >"$work/after"

if [[ ${GOLDEN_UPDATE:-0} == 1 ]]; then
  for out in err out; do
    if [[ -s $work/std$out ]]; then cp "$work/std$out" "$folder/expected.$out"
    else rm -f "$folder/expected.$out"; fi
  done
  [[ $status != 0 ]] && echo "$status" >"$folder/status" || rm -f "$folder/status"
  rm -rf "$folder/images"
  changed | while read -r _ f; do
    mkdir -p "$folder/images"; cp "$f" "$folder/images/$f"; done
  exit 0
fi

failed=0
fail() { echo "FAIL: $*"; failed=1; }
for out in err out; do
  if [[ -f $folder/expected.$out ]]; then
    diff -u "$folder/expected.$out" "$work/std$out" || fail "standard $out differs"
  elif [[ -s $work/std$out ]]; then
    fail "standard $out should be empty, got:"; head -20 "$work/std$out"
  fi
done

expected_status=0
[[ -f $folder/status ]] && expected_status=$(<"$folder/status")
[[ $status == "$expected_status" ]] || fail "exit status $status, expected $expected_status"

# Every expected image byte for byte; any other file written or changed fails.
if [[ -d $folder/images ]]; then
  for img in "$folder"/images/*; do
    f=$(basename "$img")
    if [[ ! -f $f ]]; then
      fail "$f was not written"
    elif ! cmp "$img" "$f"; then
      fail "$f differs from the expected image"
      diff <(od -An -v -tx1 "$img") <(od -An -v -tx1 "$f") | head -10
    fi
  done
fi
while read -r _ f; do
  [[ -f $folder/images/$f ]] && continue
  if awk -v f="$f" '$2 == f { n++ } END { exit !n }' "$work/before"; then
    fail "$f was changed"
  else
    fail "$f was written"
  fi
done < <(changed)
exit $failed
