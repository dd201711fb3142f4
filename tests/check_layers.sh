#!/usr/bin/env bash
# Keeps the module layers of ARCHITECTURE.md: a file of a module includes
# its own header and headers of lower layers only, so the include graph has
# no circle. A module missing from the lists below fails the check, so that
# a new module takes its place in the map first. The host library (host/)
# lies below both programs.
#   check_layers.sh SOURCE-DIR
set -u
top=$1
failed=0

# program directory, then its modules from the lowest layer up; modules
# sharing a layer are joined with "+" and may not include each other.
check() {
  local dir=$1; shift
  declare -A layer=()
  local n=0 group m
  for group in "$@"; do
    for m in ${group//+/ }; do layer[$m]=$n; done
    n=$((n + 1))
  done
  local file module inc target
  for file in "$top/$dir"/*.h "$top/$dir"/*.cpp; do
    module=$(basename "$file"); module=${module%.*}
    if [[ -z ${layer[$module]+x} ]]; then
      echo "FAIL: $dir/$(basename "$file"): module $module has no layer"; failed=1; continue
    fi
    while read -r inc; do
      target=${inc%.h}
      [[ $target == "$module" && $file == *.cpp ]] && continue
      # The host library lies below every program: any module may use it,
      # and it uses nothing of theirs (its own check below).
      if [[ $dir != host && -f $top/host/$inc ]]; then
        continue
      elif [[ -z ${layer[$target]+x} ]]; then
        echo "FAIL: $dir/$(basename "$file") includes $inc, which is no module of $dir"; failed=1
      elif (( layer[$target] >= layer[$module] )); then
        echo "FAIL: $dir/$(basename "$file") (layer ${layer[$module]}) includes $inc (layer ${layer[$target]})"; failed=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
}

check host host
check tarn tarn messages source+outfile symbols+tape+depends listing location+fullness expressions pseudo_ops inputs driver main
check taperom romtypes console pdpfile+romtools wordimage+tapelist taperom main
check pal2tarn paltypes palfiles+palreader+paltarn palsymbols palplace palexpr palcond paldirectives palasm tarnwriter pal2tarn main

exit $failed
