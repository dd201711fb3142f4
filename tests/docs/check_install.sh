#!/usr/bin/env bash
# Installs a build into a scratch prefix, checks that the programs and
# their manual pages arrived, and assembles the console example with the
# installed assembler; then uninstalls (make uninstall's script) and
# checks that exactly what was installed is gone.
#
#   check_install.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install $build"; }

for program in tarn taperom pal2tarn; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
for page in tarn.1 taperom.1 pal2tarn.1; do
  installed=$prefix/share/man/man1/$page
  [[ -f $installed ]] || fail "share/man/man1/$page is not installed"
  cmp -s "$installed" "$source/docs/$page" || fail "share/man/man1/$page differs from docs/$page"
done

"$prefix/bin/tarn" -l "$work/hello.lst" -b "$work/hello.bin" "$source/examples/hello.trn" \
  2>"$work/tarn.err"
status=$?
[[ $status -eq 0 ]] || { cat "$work/tarn.err"; fail "installed tarn exited with $status"; }
[[ -s $work/hello.bin ]] || fail "installed tarn wrote no tape"
[[ -s $work/hello.lst ]] || fail "installed tarn wrote no listing"

# Without arguments the ROM builder shows its usage and succeeds.
"$prefix/bin/taperom" 2>"$work/taperom.err"
status=$?
[[ $status -eq 0 ]] || { cat "$work/taperom.err"; fail "installed taperom exited with $status"; }
grep -q '^Usage:' "$work/taperom.err" || fail "installed taperom shows no usage"

# Another program's file in the same folders stays, and so do the folders.
echo keep >"$prefix/bin/other"
bash "$source/scripts/uninstall.sh" "$build" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "uninstall.sh $build"; }
for file in bin/tarn bin/taperom bin/pal2tarn share/man/man1/tarn.1 share/man/man1/taperom.1 \
            share/man/man1/pal2tarn.1; do
  [[ ! -e $prefix/$file ]] || fail "$file is still there after uninstalling"
done
[[ -f $prefix/bin/other ]] || fail "uninstalling removed a file it had not installed"
[[ -d $prefix/share/man/man1 ]] || fail "uninstalling removed a folder"
bash "$source/scripts/uninstall.sh" "$build" >"$work/again.log" 2>&1 &&
  fail "a second uninstall with nothing installed succeeds"
grep -q "install_manifest.txt not found" "$work/again.log" || fail "a second uninstall says: $(cat "$work/again.log")"
exit 0
