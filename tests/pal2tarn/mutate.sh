#!/usr/bin/env bash
# Damaged programs: palgen --mutate writes a random program with one line
# damaged. Where palbart rejects it (an error, a crash, no end), pal2tarn
# must refuse it: status 1, every line on standard error in the form
# SOURCE:LINE: error: TEXT, no output file. Where palbart accepts it,
# pal2tarn may refuse it the same way, or convert it, and then the
# comparison with palbart's tape must pass.
#
#   mutate.sh PALGEN TAPEDUMP PAL2TARN TARN PART PARTS [palgen options]
#
# The seeds 1..PAL2TARN_MUTATIONS (default 200) whose remainder modulo
# PARTS is PART, so that CTest can run the parts side by side. Failing
# programs are kept in PAL2TARN_FAILED (default /tmp/pal2tarn-failed) as
# mNNN.pal.
set -u
palgen=$1 tapedump=$2 pal2tarn=$3 tarn=$4 part=$5 parts=$6
shift 6
seeds=${PAL2TARN_MUTATIONS:-200}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kept=${PAL2TARN_FAILED:-/tmp/pal2tarn-failed}

failures=0 rejected=0 refused=0 compared=0
accepted=()
for (( seed = 1; seed <= seeds; seed++ )); do
  (( seed % parts == part )) || continue
  dir=$work/m$seed
  mkdir "$dir"
  "$palgen" --seed "$seed" --mutate "$@" >"$dir/m$seed.pal" || { echo "FAIL: palgen --seed $seed"; exit 1; }
  cp "$dir/m$seed.pal" "$work/m$seed.pal"
  palbart_status=$( (cd "$dir" && timeout 5 palbart -\$ "m$seed.pal" >/dev/null 2>&1; echo $?) 2>/dev/null )
  [[ -s $dir/m$seed.err ]] && (( palbart_status == 0 )) && palbart_status=1
  rm -f "$dir/m$seed.bin" "$dir/m$seed.lst" "$dir/m$seed.err"
  "$pal2tarn" "$dir/m$seed.pal" >"$dir/out" 2>"$dir/err"
  status=$?
  problem=""
  if (( status == 0 )); then
    if (( palbart_status != 0 )); then
      problem="palbart rejects it (status $palbart_status), pal2tarn converts it"
    else
      accepted+=("$work/m$seed.pal")
    fi
  elif (( status != 1 )); then
    problem="pal2tarn exits with status $status"
  elif [[ -e $dir/m$seed.trn ]]; then
    problem="pal2tarn refuses it but writes m$seed.trn"
  elif [[ ! -s $dir/err ]] || grep -qvE "^$dir/m$seed\.pal:[0-9]+: error: ." "$dir/err"; then
    problem="pal2tarn's messages are not SOURCE:LINE: error: TEXT lines"
  elif (( palbart_status != 0 )); then
    rejected=$((rejected + 1))
  else
    refused=$((refused + 1))
  fi
  if [[ -n $problem ]]; then
    echo "FAIL: m$seed.pal (palgen --seed $seed --mutate $*): $problem"
    head -5 "$dir/err"
    mkdir -p "$kept" && cp "$dir/m$seed.pal" "$kept/"
    failures=$((failures + 1))
  fi
done

if (( ${#accepted[@]} > 0 )); then
  compared=${#accepted[@]}
  if ! bash "$here/compare.sh" -d "$tapedump" "$pal2tarn" "$tarn" "${accepted[@]}" >"$work/result" 2>&1; then
    grep -A6 '^FAIL' "$work/result"
    for f in $(sed -nE 's/^FAIL: (.*\.pal): .*/\1/p' "$work/result"); do
      mkdir -p "$kept" && cp "$f" "$kept/"
      failures=$((failures + 1))
    done
  fi
fi
echo "mutations: $rejected rejected by both, $refused refused by pal2tarn alone, $compared converted and compared, $failures failing"
(( failures == 0 ))
