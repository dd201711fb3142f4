#!/usr/bin/env bash
# Assembles every example program into BUILD/examples (listing and tape),
# turns the HM6120 monitor into its EPROM pair, and runs the examples that
# the PDP-8 simulator can run, comparing their console output.
#
#   examples.sh [BUILD]       BUILD defaults to "build"
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
fail() { echo "examples: $*" >&2; exit 1; }

[[ -d $build ]] || fail "no build directory $build"
build=$(cd "$build" && pwd)
tarn=$build/tarn taperom=$build/taperom
[[ -x $tarn ]] || fail "$tarn is missing: build first"
[[ -x $taperom ]] || fail "$taperom is missing: build first"
out=$build/examples
mkdir -p "$out"

# Every example must assemble without a single error letter.
status=0
for src in "$root"/examples/*.trn; do
  name=$(basename "$src" .trn)
  if ! "$tarn" -l "$out/$name.lst" -b "$out/$name.bin" "$src" 2>"$out/$name.err"; then
    echo "FAIL: $name: tarn stopped" >&2; cat "$out/$name.err" >&2; status=1; continue
  fi
  if ! grep -q -- '- No errors detected$' "$out/$name.err"; then
    echo "FAIL: $name: source errors" >&2; cat "$out/$name.err" >&2; status=1; continue
  fi
  echo "assembled $name: $out/$name.lst $out/$name.bin"
done
(( status == 0 )) || exit 1

# The HM6120 monitor goes into a pair of EPROMs, each field sealed with a
# checksum word at 7777. That is also where .VECTOR puts the reset jump:
# the program carries a balancing word so that the checksum equals the
# jump, and this checks that it still does.
low=$out/hm6120-low.hex high=$out/hm6120-high.hex
if ! "$taperom" -c7777 "$out/hm6120.bin" "$low" "$high" 2>"$out/hm6120-rom.err"; then
  echo "FAIL: hm6120: taperom failed" >&2; cat "$out/hm6120-rom.err" >&2; exit 1
fi
for hex in "$low" "$high"; do
  [[ $(tail -n 1 "$hex") == ":00000001FF" ]] || fail "$hex does not end with the end record"
done
vector=$(grep -E '^.{8}07777    [0-7]{4}' "$out/hm6120.lst" | cut -c18-21)
checksum=$(sed -n 's/^TAPEROM: field 0 checksum = \([0-7]\{4\}\)$/\1/p' "$out/hm6120-rom.err")
[[ -n $vector ]] || fail "hm6120: no reset vector at 07777 in the listing"
if [[ $checksum != "$vector" ]]; then
  fail "hm6120: field 0 checksum $checksum would replace the reset jump $vector at 7777;" \
       "correct BALANCE by the difference"
fi
echo "ROM pair: $low $high (reset jump $vector kept at 7777)"

# One monitor source for two boards, their equates and console driver
# shared in examples/include: a tape and a ROM pair (one field, 4096
# words) for each board.
for board in full reduced; do
  name=monitor-$board
  define=FULL; [[ $board == reduced ]] && define=REDUCED
  if ! "$tarn" -D "$define" -I "$root/examples/include" -l "$out/$name.lst" -b "$out/$name.bin" \
       "$root/examples/monitor/monitor.trn" 2>"$out/$name.err" ||
     ! grep -q -- '- No errors detected$' "$out/$name.err"; then
    echo "FAIL: $name: source errors" >&2; cat "$out/$name.err" >&2; exit 1
  fi
  if ! "$taperom" -s10000 "$out/$name.bin" "$out/$name-low.hex" "$out/$name-high.hex" 2>"$out/$name-rom.err"; then
    echo "FAIL: $name: taperom failed" >&2; cat "$out/$name-rom.err" >&2; exit 1
  fi
  echo "assembled $name: $out/$name.bin, ROM pair $out/$name-low.hex $out/$name-high.hex"
done
# The two builds differ where the boards do, and only there.
grep -q '^ *[0-9:]*    skipped .*WRITE1' "$out/monitor-full.lst" ||
  fail "monitor-full: the reduced board's console lines are not skipped"
cmp -s "$out/monitor-full.bin" "$out/monitor-reduced.bin" && fail "the two monitor tapes are the same"

# The tests are registered when the build is configured, from the
# examples with an expected console output beside them: configure again so
# that a new example is not missed.
cmake -S "$root" -B "$build" >/dev/null || fail "cmake could not configure $build"
for expected in "$root"/examples/*.out "$root"/examples/monitor/*.out; do
  name=$(basename "$expected" .out)
  ctest --test-dir "$build" -N -R "^sim/$name\$" | grep -q "sim/$name\$" ||
    fail "no test sim/$name in $build: configure it with -DBUILD_TESTS=ON"
done
ctest --test-dir "$build" -R sim/ --output-on-failure
