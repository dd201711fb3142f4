#!/usr/bin/env bash
# The dependency file of -MD, -MF and -MP: its exact text (every file the
# assembly read, once, as found; names escaped for make), make reading it
# back (an included file with a blank, "$" and "#" in its name makes the
# tape out of date), when it is written and what is refused.
#   depfile.sh TARN
set -u
tarn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
unset MAKEFLAGS MFLAGS MAKELEVEL

mkdir -p src/lib 'src/my inc' inc
printf '        CLA         / no name: it may come twice\n' >src/lib/board.inc
printf 'TWO = 2\n' >'src/my inc/a$b#c.inc'
printf 'THREE = 3\n' >inc/console.inc
printf 'FOUR = 4\n' >src/unused.inc
cat >src/prog.trn <<'TRN'
        .INCLUDE "lib/board.inc"
        .INCLUDE "my inc/a$b#c.inc"
        .INCLUDE "console.inc"
        .IFDEF NOTHING
        .INCLUDE "unused.inc"
        .ENDIF
        .INCLUDE "lib/board.inc"
        HLT
TRN
# expect NAME TEXT: the dependency file NAME holds exactly TEXT.
expect() {
  if [[ ! -f $1 ]]; then fail "$1 was not written"; return; fi
  [[ $(<"$1") == "$2" ]] || fail "$1 holds:
$(cat "$1")
expected:
$2"
}

umask 022
"$tarn" -q -MD -I inc src/prog.trn || fail "-MD: the assembly failed"
expect src/prog.d 'src/prog.bin src/prog.lst: src/prog.trn src/lib/board.inc \
 src/my\ inc/a$$b\#c.inc inc/console.inc'
[[ $(stat -c %a src/prog.d) == 644 ]] || fail "mode $(stat -c %a src/prog.d), expected 644 under umask 022"

mkdir out
"$tarn" -q -MD -MP -I inc -b ./prog -l out/../prog.lst src/prog.trn || fail "-MD -MP failed"
expect prog.d './prog.bin out/../prog.lst: src/prog.trn src/lib/board.inc \
 src/my\ inc/a$$b\#c.inc inc/console.inc

src/lib/board.inc:

src/my\ inc/a$$b\#c.inc:

inc/console.inc:'
[[ -e src/prog.d.* || -n $(find . -name '*.d.*') ]] && fail "a temporary file was left"

# -MF names the file; a device takes it as it stands, and a device as an
# output stays out of the rule.
"$tarn" -q -MF deps/x.d -I inc src/prog.trn 2>err && fail "-MF into a directory not there succeeded"
grep -qx 'TARN - unable to write deps/x.d' err || fail "-MF deps/x.d: $(cat err)"
"$tarn" -q -MF /dev/stdout -l /dev/null -I inc src/prog.trn >stdout.d || fail "-MF /dev/stdout failed"
expect stdout.d 'src/prog.bin: src/prog.trn src/lib/board.inc src/my\ inc/a$$b\#c.inc \
 inc/console.inc'

# make reads the names back: an included file newer than the tape makes
# it out of date; a name read wrong would be a file make cannot make.
cat >Makefile <<'MK'
include prog.d
./prog.bin:
	@echo rebuilt
MK
touch -d '2020-01-01' prog.bin
touch 'src/my inc/a$b#c.inc'
make -q prog.bin; status=$?
[[ $status == 1 ]] || fail "make -q with an included file newer than the tape: status $status, expected 1"
touch prog.bin
make -q prog.bin; status=$?
[[ $status == 0 ]] || fail "make -q with the tape newest: status $status, expected 0"

# An assembly with errors still writes the file (the tape depends on what
# it read either way); a run that stops before the end writes none.
printf '        TAD NOWHERE\n' >bad.trn
"$tarn" -q -MD bad.trn >/dev/null 2>&1 && fail "an assembly with errors succeeded"
expect bad.d 'bad.bin bad.lst: bad.trn'
"$tarn" -q -MD missing.trn 2>/dev/null && fail "a missing source succeeded"
[[ -e missing.d ]] && fail "a run that could not read its source wrote missing.d"
"$tarn" -q src/prog.trn -I inc -b plain.bin || fail "a build without -MD failed"
[[ -e plain.d || -e src/plain.d ]] && fail "a build without -MD wrote a dependency file"

# Refused: the file may be no input and no output; -MF needs one name.
cp src/lib/board.inc board.copy
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$tarn" -q $args >out.txt 2>err.txt; status=$?
  [[ $status == 1 ]] || fail "$args: status $status"
  [[ $(head -1 err.txt) == "$message" ]] || fail "$args: $(head -1 err.txt), expected $message"
done <<'CASES'
-MF src/prog.trn src/prog.trn|TARN - dependency file src/prog.trn is the source file
-MF src/lib/board.inc -I inc src/prog.trn|TARN - dependency file src/lib/board.inc is the source file
-MF x.lst -l ./x.lst -I inc src/prog.trn|TARN - dependency file x.lst is the listing file
-MF x.bin -b ./x.bin -I inc src/prog.trn|TARN - dependency file x.bin is the binary file
-MF a.d -MF b.d src/prog.trn|Usage: TARN [-e] [-q] [-m] [-s] [-MD] [-MF depfile] [-MP] [-D name[=value]]... [-I dir]... [-l listfile] [-b binaryfile] sourcefile
src/prog.trn -MF|Usage: TARN [-e] [-q] [-m] [-s] [-MD] [-MF depfile] [-MP] [-D name[=value]]... [-I dir]... [-l listfile] [-b binaryfile] sourcefile
CASES
cmp -s board.copy src/lib/board.inc || fail "an included file named by -MF was changed"
grep -q 'HLT' src/prog.trn || fail "the source named by -MF was changed"
exit $failed
