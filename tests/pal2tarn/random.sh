#!/usr/bin/env bash
# Random PAL programs through the comparison: palgen writes one program
# per seed, compare.sh brings each over and compares the tapes.
#
#   random.sh PALGEN TAPEDUMP PAL2TARN TARN PART PARTS [palgen options]
#
# Runs the seeds 1..PAL2TARN_SEEDS (default 300) whose remainder modulo
# PARTS is PART, so that CTest can run the parts side by side. A failing
# program is kept in PAL2TARN_FAILED (default /tmp/pal2tarn-failed) with
# the command that makes it again.
set -u
palgen=$1 tapedump=$2 pal2tarn=$3 tarn=$4 part=$5 parts=$6
shift 6
seeds=${PAL2TARN_SEEDS:-300}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=()
for (( seed = 1; seed <= seeds; seed++ )); do
  (( seed % parts == part )) || continue
  if ! "$palgen" --seed "$seed" "$@" >"$work/r$seed.pal"; then
    echo "FAIL: palgen --seed $seed $*"
    exit 1
  fi
  programs+=("$work/r$seed.pal")
done
(( ${#programs[@]} > 0 )) || { echo "no seeds in this part"; exit 0; }

bash "$here/compare.sh" -d "$tapedump" "$pal2tarn" "$tarn" "${programs[@]}" >"$work/result" 2>&1
status=$?
cat "$work/result"
if (( status != 0 )); then
  kept=${PAL2TARN_FAILED:-/tmp/pal2tarn-failed}
  mkdir -p "$kept"
  for seed in $(sed -nE 's/^FAIL: .*\/r([0-9]+)\.pal: .*/\1/p' "$work/result"); do
    cp "$work/r$seed.pal" "$kept/r$seed.pal"
    echo "kept $kept/r$seed.pal (palgen --seed $seed $*)"
  done
fi
exit $status
