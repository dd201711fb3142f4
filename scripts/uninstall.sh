#!/usr/bin/env bash
# Removes what `make install` put in place: the files cmake listed in the
# build folder's install_manifest.txt when it installed them, wherever
# PREFIX was. Folders are left, as other programs may live in them.
#   uninstall.sh [BUILD]       BUILD defaults to "build"
set -u
build=${1:-build}
manifest=$build/install_manifest.txt
if [[ ! -f $manifest ]]; then
  echo "uninstall: $manifest not found: nothing was installed from $build" >&2
  exit 1
fi
status=0
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  if [[ -e $file || -L $file ]]; then
    if rm -f -- "$file"; then
      echo "-- Removed: $file"
    else
      status=1
    fi
  else
    echo "-- Not there: $file"
  fi
done <"$manifest"
(( status == 0 )) && rm -f -- "$manifest"
exit $status
