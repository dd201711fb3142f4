#!/usr/bin/env bash
# run.sh - speed of tarn against the PAL assembler palbart on one large program
# Generates the program in both syntaxes, checks that both tapes load the same memory, times both.
#
# Usage: bash bench/run.sh
# Environment: BUILD (build directory, default build), RUNS (timed runs of each, default 5),
#              BENCH_DIR (scratch directory, default a fresh one under /tmp).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
BUILD=${BUILD:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
RUNS=${RUNS:-5}

die() { echo "bench: $*" >&2; exit 1; }

command -v palbart >/dev/null || die "palbart not found (Debian: apt-get install palbart)"
command -v g++ >/dev/null || die "g++ not found"

# The programs: build them when the build directory lacks them.
TARN="$BUILD/tarn"
TAPEROM="$BUILD/taperom"
if [ ! -x "$TARN" ] || [ ! -f "$TAPEROM" ] || [ ! -x "$TAPEROM" ]; then
    echo "bench: building tarn and taperom in $BUILD" >&2
    cmake -S "$ROOT" -B "$BUILD" >/dev/null
    cmake --build "$BUILD" -j --target tarn taperom >/dev/null
fi
[ -x "$TARN" ] || die "no tarn in $BUILD"
[ -f "$TAPEROM" ] && [ -x "$TAPEROM" ] || die "no taperom in $BUILD"
# The compiler flags the assembler was built with, for the record.
FLAGS=$(sed -n 's/^CXX_FLAGS = //p' "$BUILD/tarn-build/CMakeFiles/tarnlib.dir/flags.make" 2>/dev/null | awk '{ print $1 }' || true)

WORK=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/tarn-bench.XXXXXX")}
mkdir -p "$WORK/tarn" "$WORK/pal" "$WORK/rom"
TOOL="$WORK/benchtool"
g++ -O2 -std=c++17 -Wall -Wextra -o "$TOOL" "$ROOT/bench/benchtool.cpp"

# --- Generate and assemble ------------------------------------------------
"$TOOL" gen "$WORK"
LINES=$(wc -l < "$WORK/tarn/prog.trn")

(cd "$WORK/tarn" && "$TARN" prog.trn 2> console.txt) ||
    die "tarn failed; see $WORK/tarn/console.txt"
grep -q "No errors detected" "$WORK/tarn/console.txt" || {
    sed -n '1,20p' "$WORK/tarn/console.txt" >&2
    die "tarn reported errors; console in $WORK/tarn/console.txt, listing in $WORK/tarn/prog.lst"
}
(cd "$WORK/pal" && palbart prog.pal > console.txt 2>&1) ||
    die "palbart failed; see $WORK/pal/console.txt"
if [ -s "$WORK/pal/prog.err" ]; then
    sed -n '1,20p' "$WORK/pal/prog.err" >&2
    die "palbart reported errors"
fi
grep -q "No links generated" "$WORK/pal/prog.lst" || die "palbart generated links"

# --- Same memory from both tapes -------------------------------------------
# Two independent readings: the decoder here (which also sees which words were
# loaded, so a word of 0000 that one tape left out does not pass) and taperom's
# raw ROM images of all 32768 words.
for side in tarn pal; do
    n=$("$TOOL" load "$WORK/$side/prog.bin" "$WORK/$side/memory.img" 2> "$WORK/$side/load.txt") ||
        die "$side tape does not decode; see $WORK/$side/load.txt"
    [ "$n" -eq 32768 ] || die "$side tape loads $n words, not 32768"
done
cmp "$WORK/tarn/memory.img" "$WORK/pal/memory.img" || die "the two tapes load different memory"

# taperom refuses a single segment of 32768 words (its word count is 16 bits
# signed). If it does, it reads a copy of each tape cut into two segments at
# the field 4 setting, every frame of the body kept.
ROMTAPE=prog.bin
if ! "$TAPEROM" "$WORK/tarn/prog.bin" "$WORK/rom/low.bin" "$WORK/rom/high.bin" \
        2> "$WORK/rom/full-console.txt"; then
    echo "bench: taperom refuses the one-segment tape ($(head -1 "$WORK/rom/full-console.txt"));" \
         "using two-segment copies" >&2
    ROMTAPE=split.bin
    for side in tarn pal; do
        "$TOOL" split "$WORK/$side/prog.bin" "$WORK/$side/split.bin" || die "cannot split the $side tape"
    done
fi
for side in tarn pal; do
    "$TAPEROM" "$WORK/$side/$ROMTAPE" "$WORK/rom/$side-low.bin" "$WORK/rom/$side-high.bin" \
        2> "$WORK/rom/$side-console.txt" || die "taperom failed on the $side tape"
done
cmp "$WORK/rom/tarn-low.bin" "$WORK/rom/pal-low.bin" || die "low ROM images differ"
cmp "$WORK/rom/tarn-high.bin" "$WORK/rom/pal-high.bin" || die "high ROM images differ"
echo "bench: both tapes load the same 32768 words" >&2

# --- Timing -----------------------------------------------------------------
# Interleaved, so that a slow moment of the machine hits both; best of RUNS.
best() { # best-so-far new -> smaller
    awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'
}
tarn_best="" pal_best="" rom_best=""
tarn_cpu="" pal_cpu="" rom_cpu=""
for ((i = 1; i <= RUNS; i++)); do
    t=$(cd "$WORK/tarn" && "$TOOL" run "$TARN" prog.trn) || die "tarn failed while timed"
    read -r w c <<< "$t"
    tarn_best=$(best "$tarn_best" "$w"); tarn_cpu=$(best "$tarn_cpu" "$c")
    t=$(cd "$WORK/pal" && "$TOOL" run palbart prog.pal) || die "palbart failed while timed"
    read -r w c <<< "$t"
    pal_best=$(best "$pal_best" "$w"); pal_cpu=$(best "$pal_cpu" "$c")
    t=$("$TOOL" run "$TAPEROM" "$WORK/tarn/$ROMTAPE" "$WORK/rom/low.bin" "$WORK/rom/high.bin") ||
        die "taperom failed while timed"
    read -r w c <<< "$t"
    rom_best=$(best "$rom_best" "$w"); rom_cpu=$(best "$rom_cpu" "$c")
done

echo "Program: $LINES source lines, 768 labels, 8 fields x 4096 words"
echo "Build:   $BUILD (${FLAGS:-flags unknown})"
echo "Best of $RUNS runs, wall clock (CPU user+system):"
printf "  tarn     listing + tape    %8.4f s  (%.4f s)\n" "$tarn_best" "$tarn_cpu"
printf "  palbart  listing + binary  %8.4f s  (%.4f s)\n" "$pal_best" "$pal_cpu"
awk -v p="$pal_best" -v t="$tarn_best" 'BEGIN { printf "  ratio palbart / tarn      %8.2f  (goal: 2.00 or more)\n", p / t }'
printf "  taperom  full tape         %8.4f s  (%.4f s)  [%s]\n" "$rom_best" "$rom_cpu" "$ROMTAPE"
echo "Files in $WORK"
