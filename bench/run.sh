#!/usr/bin/env bash
# run.sh - speed of tarn against the PAL assembler palbart on one large program,
# of pal2tarn converting the PAL form of it, and of taperom against srec_cat on
# the full tape it makes
# Generates the program in both syntaxes, checks that both tapes load the same memory, times both
# beside the floor (reading the source twice and writing outputs of the same sizes, nothing else)
# and pal2tarn on the PAL form; tarn on programs of many names spelled in sequence and at random;
# then times taperom writing the Intel HEX pair from the tape against srec_cat writing the
# same two files from the raw images, and taperom writing one whole-word image. Every program's
# instructions are counted by valgrind (callgrind), which gives the same count on every run.
#
# Usage: bash bench/run.sh
# Environment: BUILD (build directory, default build), RUNS (timed runs of each, default 5),
#              BENCH_DIR (scratch directory, default a fresh one under /tmp),
#              JOBS (compilers for a build of the programs, default every core),
#              TARN_STEPS ("dir ...": earlier builds of tarn and pal2tarn timed beside these),
#              ROM_STEPS ("dir ...": earlier builds of taperom timed beside this one).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
BUILD=${BUILD:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
RUNS=${RUNS:-5}

die() { echo "bench: $*" >&2; exit 1; }

command -v palbart >/dev/null || die "palbart not found (Debian: apt-get install palbart)"
command -v g++ >/dev/null || die "g++ not found"
SREC_CAT=$(command -v srec_cat) || die "srec_cat not found (Debian: apt-get install srecord)"

# The programs: build them when the build directory lacks them.
TARN="$BUILD/tarn"
TAPEROM="$BUILD/taperom"
PAL2TARN="$BUILD/pal2tarn"
if [ ! -x "$TARN" ] || [ ! -f "$TAPEROM" ] || [ ! -x "$TAPEROM" ] || [ ! -x "$PAL2TARN" ]; then
    echo "bench: building tarn, taperom and pal2tarn in $BUILD" >&2
    [ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DBUILD_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target tarn taperom pal2tarn >/dev/null
fi
[ -x "$TARN" ] || die "no tarn in $BUILD"
[ -f "$TAPEROM" ] && [ -x "$TAPEROM" ] || die "no taperom in $BUILD"
[ -x "$PAL2TARN" ] || die "no pal2tarn in $BUILD"
VALGRIND=$(command -v valgrind || true)
[ -n "$VALGRIND" ] || echo "bench: valgrind not found (Debian: apt-get install valgrind): no instruction counts" >&2
# The compiler flags the assembler was built with, for the record: the
# optimization that holds (the last -O) and link-time optimization.
FLAGS=$(sed -n 's/^CXX_FLAGS = //p' "$BUILD/tarn-build/CMakeFiles/tarnlib.dir/flags.make" 2>/dev/null |
    awk '{ o = ""; l = ""; for (i = 1; i <= NF; i++) { if ($i ~ /^-O/) o = $i; if ($i ~ /^-flto/) l = l " " $i }; print o l }' || true)

WORK=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/tarn-bench.XXXXXX")}
mkdir -p "$WORK/tarn" "$WORK/pal" "$WORK/rom" "$WORK/floor" "$WORK/p2t" "$WORK/names"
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
LIST_BYTES=$(stat -c %s "$WORK/tarn/prog.lst")
TAPE_BYTES=$(stat -c %s "$WORK/tarn/prog.bin")
FLOOR=("$TOOL" floor "$WORK/tarn/prog.trn" "$WORK/floor/prog.lst" "$LIST_BYTES" "$WORK/floor/prog.bin" "$TAPE_BYTES")
"${FLOOR[@]}" || die "the floor failed"

# pal2tarn on the PAL form; what it writes must assemble to the same memory.
cp "$WORK/pal/prog.pal" "$WORK/p2t/prog.pal"
(cd "$WORK/p2t" && "$PAL2TARN" prog.pal 2> console.txt) || die "pal2tarn failed; see $WORK/p2t/console.txt"
(cd "$WORK/p2t" && "$TARN" prog.trn 2> tarn-console.txt) || die "tarn failed on pal2tarn's source"
grep -q "No errors detected" "$WORK/p2t/tarn-console.txt" || die "pal2tarn's source has errors"

# Many names, spelled in sequence and at random.
NAMES=8000
for kind in seq random; do
    "$TOOL" names "$kind" "$NAMES" "$WORK/names/$kind.trn" || die "cannot write the $kind names program"
    (cd "$WORK/names" && "$TARN" "$kind.trn" 2> "$kind-console.txt") || die "tarn failed on $kind.trn"
    grep -q "No errors detected" "$WORK/names/$kind-console.txt" || die "tarn reported errors on $kind.trn"
done

# --- Same memory from both tapes -------------------------------------------
# Two independent readings: the decoder here (which also sees which words were
# loaded, so a word of 0000 that one tape left out does not pass) and taperom's
# raw ROM images of all 32768 words.
"$TOOL" load "$WORK/p2t/prog.bin" "$WORK/p2t/memory.img" >/dev/null 2> "$WORK/p2t/load.txt" ||
    die "the tape of pal2tarn's source does not decode"
for side in tarn pal; do
    n=$("$TOOL" load "$WORK/$side/prog.bin" "$WORK/$side/memory.img" 2> "$WORK/$side/load.txt") ||
        die "$side tape does not decode; see $WORK/$side/load.txt"
    [ "$n" -eq 32768 ] || die "$side tape loads $n words, not 32768"
done
cmp "$WORK/tarn/memory.img" "$WORK/pal/memory.img" || die "the two tapes load different memory"
cmp "$WORK/p2t/memory.img" "$WORK/pal/memory.img" || die "pal2tarn's source loads other memory than palbart's"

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

# srec_cat writes the HEX pair from the raw images, with 16-byte records and
# 16-bit addresses, so that its files are taperom's byte for byte.
SREC_ARGS=(-intel -address-length=2 -output_block_size=16)
"$TAPEROM" "$WORK/tarn/$ROMTAPE" "$WORK/rom/low.hex" "$WORK/rom/high.hex" 2>/dev/null ||
    die "taperom failed on the HEX pair"
for half in low high; do
    "$SREC_CAT" "$WORK/rom/tarn-$half.bin" -binary -o "$WORK/rom/srec-$half.hex" "${SREC_ARGS[@]}" ||
        die "srec_cat failed on the $half image"
    cmp "$WORK/rom/$half.hex" "$WORK/rom/srec-$half.hex" || die "srec_cat's $half HEX file differs"
done
echo "bench: srec_cat writes the same HEX pair" >&2
# Earlier builds of taperom to time beside this one (ROM_STEPS="dir ..."),
# each checked to write the same HEX pair first.
read -r -a steps <<< "${ROM_STEPS:-}"
for dir in "${steps[@]}"; do
    [ -x "$dir/taperom" ] || die "no taperom in $dir"
    "$dir/taperom" "$WORK/tarn/$ROMTAPE" "$WORK/rom/step-low.hex" "$WORK/rom/step-high.hex" 2>/dev/null ||
        die "$dir/taperom failed on the HEX pair"
    cmp "$WORK/rom/low.hex" "$WORK/rom/step-low.hex" && cmp "$WORK/rom/high.hex" "$WORK/rom/step-high.hex" ||
        die "$dir/taperom writes another HEX pair"
done
# Earlier builds of tarn and pal2tarn to time beside these (TARN_STEPS="dir ..."),
# each checked to write the same tape, the same listing but for its date and
# time, and the same conversion first.
read -r -a tsteps <<< "${TARN_STEPS:-}"
# undated LISTING DIR: the listing without its date, time and the folder it was made in
undated() {
    sed -E -e 's/[0-9]{2}-[A-Z]{3}-[0-9]{2} +[0-9]{2}:[0-9]{2}:[0-9]{2}//' -e "s|$2/||I" "$1" | sed -E 's/ +$//'
}
for ((s = 0; s < ${#tsteps[@]}; s++)); do
    dir=${tsteps[s]}
    [ -x "$dir/tarn" ] && [ -x "$dir/pal2tarn" ] || die "no tarn and pal2tarn in $dir"
    mkdir -p "$WORK/tst$s"
    cp "$WORK/tarn/prog.trn" "$WORK/pal/prog.pal" "$WORK/tst$s/"
    (cd "$WORK/tst$s" && "$dir/tarn" prog.trn 2>/dev/null && "$dir/pal2tarn" -o conv.trn prog.pal 2>/dev/null) ||
        die "$dir failed on the program"
    cmp -s "$WORK/tst$s/prog.bin" "$WORK/tarn/prog.bin" || die "$dir/tarn writes another tape"
    cmp -s <(undated "$WORK/tst$s/prog.lst" "$WORK/tst$s") <(undated "$WORK/tarn/prog.lst" "$WORK/tarn") || die "$dir/tarn writes another listing"
    cmp -s "$WORK/tst$s/conv.trn" "$WORK/p2t/prog.trn" || die "$dir/pal2tarn writes another conversion"
done
"$TAPEROM" -w "$WORK/tarn/$ROMTAPE" "$WORK/rom/words.mem" 2>/dev/null ||
    die "taperom -w failed on the .mem image"

# --- Timing -----------------------------------------------------------------
# Interleaved, so that a slow moment of the machine hits all; best of RUNS
# for the assemblers, best and median for the ROM writers.
best() { # best-so-far new -> smaller
    awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'
}
TIMES="$WORK/times"
rm -rf "$TIMES"; mkdir -p "$TIMES"
# timed NAME CMD ARGS...: one "wall cpu" line appended to $TIMES/NAME
timed() {
    local name=$1; shift
    "$TOOL" run "$@" >> "$TIMES/$name" || die "$name failed while timed"
}
tarn_best="" pal_best="" tarn_cpu="" pal_cpu=""
for ((i = 1; i <= RUNS; i++)); do
    t=$(cd "$WORK/tarn" && "$TOOL" run "$TARN" prog.trn) || die "tarn failed while timed"
    echo "$t" >> "$TIMES/tarn"
    read -r w c <<< "$t"
    tarn_best=$(best "$tarn_best" "$w"); tarn_cpu=$(best "$tarn_cpu" "$c")
    t=$(cd "$WORK/pal" && "$TOOL" run palbart prog.pal) || die "palbart failed while timed"
    echo "$t" >> "$TIMES/pal"
    read -r w c <<< "$t"
    pal_best=$(best "$pal_best" "$w"); pal_cpu=$(best "$pal_cpu" "$c")
    timed floor "${FLOOR[@]}"
    (cd "$WORK/p2t" && timed p2t "$PAL2TARN" prog.pal)
    (cd "$WORK/names" && timed seq "$TARN" seq.trn)
    (cd "$WORK/names" && timed random "$TARN" random.trn)
    for ((s = 0; s < ${#tsteps[@]}; s++)); do
        (cd "$WORK/tst$s" && timed "tst$s" "${tsteps[s]}/tarn" prog.trn)
        (cd "$WORK/tst$s" && timed "pstep$s" "${tsteps[s]}/pal2tarn" -o conv.trn prog.pal)
    done
    timed raw "$TAPEROM" "$WORK/tarn/$ROMTAPE" "$WORK/rom/low.bin" "$WORK/rom/high.bin"
    timed hex "$TAPEROM" "$WORK/tarn/$ROMTAPE" "$WORK/rom/low.hex" "$WORK/rom/high.hex"
    # The pair from srec_cat is two runs: their sum is one measurement.
    timed srec1 "$SREC_CAT" "$WORK/rom/tarn-low.bin" -binary -o "$WORK/rom/srec-low.hex" "${SREC_ARGS[@]}"
    timed srec2 "$SREC_CAT" "$WORK/rom/tarn-high.bin" -binary -o "$WORK/rom/srec-high.hex" "${SREC_ARGS[@]}"
    timed mem "$TAPEROM" -w "$WORK/tarn/$ROMTAPE" "$WORK/rom/words.mem"
    for ((s = 0; s < ${#steps[@]}; s++)); do
        timed "step$s" "${steps[s]}/taperom" "$WORK/tarn/$ROMTAPE" "$WORK/rom/step-low.hex" "$WORK/rom/step-high.hex"
    done
done
paste -d' ' "$TIMES/srec1" "$TIMES/srec2" |
    awk '{ printf "%.6f %.6f\n", $1 + $3, $2 + $4 }' > "$TIMES/srec"

# stats NAME: "best median cpu-best" of the measurements, in seconds
stats() {
    sort -g -k1,1 "$TIMES/$1" | awk -v c="$(sort -g -k2,2 "$TIMES/$1" | head -1 | cut -d' ' -f2)" '
        { w[NR] = $1 }
        END { m = NR % 2 ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2
              printf "%s %s %s\n", w[1], m, c }'
}
row() { # label NAME
    local b m c
    read -r b m c <<< "$(stats "$2")"
    printf "  %-34s %8.4f s  %8.4f s  (%.4f s)\n" "$1" "$b" "$m" "$c"
}

# pairs A B: the median of A's time over B's, run by run (the runs were
# interleaved, so each pair saw the same moment of the machine).
pairs() {
    paste -d' ' "$TIMES/$1" "$TIMES/$2" | awk '{ print $1 / $3 }' | sort -g |
        awk '{ r[NR] = $1 } END { print NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}
# count DIR CMD ARGS...: the instructions CMD executes, run in DIR ("-" without valgrind)
count() {
    local dir=$1; shift
    if [ -z "$VALGRIND" ]; then echo "-"; return; fi
    (cd "$dir" && "$VALGRIND" --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' |
        awk '{ printf "%.1f M\n", $1 / 1e6 } END { if (NR == 0) print "?" }'
}
TARN_I=$(count "$WORK/tarn" "$TARN" prog.trn)
PAL_I=$(count "$WORK/pal" palbart prog.pal)
P2T_I=$(count "$WORK/p2t" "$PAL2TARN" prog.pal)
SEQ_I=$(count "$WORK/names" "$TARN" seq.trn)
RANDOM_I=$(count "$WORK/names" "$TARN" random.trn)
FLOOR_I=$(count "$WORK" "${FLOOR[@]}")
HEX_I=$(count "$WORK" "$TAPEROM" "$WORK/tarn/$ROMTAPE" "$WORK/rom/low.hex" "$WORK/rom/high.hex")
SREC_I=$(count "$WORK" "$SREC_CAT" "$WORK/rom/tarn-low.bin" -binary -o "$WORK/rom/srec-low.hex" "${SREC_ARGS[@]}")

echo "Program: $LINES source lines, 768 labels, 8 fields x 4096 words"
echo "Build:   $BUILD (${FLAGS:-flags unknown})"
echo "$RUNS runs, interleaved: wall best, wall median (CPU best); instructions (callgrind):"
rowi() { # label NAME INSTRUCTIONS
    local b m c
    read -r b m c <<< "$(stats "$2")"
    printf "  %-34s %8.4f s  %8.4f s  (%.4f s)  %10s\n" "$1" "$b" "$m" "$c" "$3"
}
rowi "tarn, listing + tape" tarn "$TARN_I"
rowi "palbart, listing + binary" pal "$PAL_I"
rowi "floor: read twice, write the same" floor "$FLOOR_I"
rowi "pal2tarn, the PAL form" p2t "$P2T_I"
rowi "tarn, $NAMES names in sequence" seq "$SEQ_I"
rowi "tarn, $NAMES names at random" random "$RANDOM_I"
for ((s = 0; s < ${#tsteps[@]}; s++)); do
    rowi "${tsteps[s]}/tarn" "tst$s" "$(count "$WORK/tst$s" "${tsteps[s]}/tarn" prog.trn)"
    rowi "${tsteps[s]}/pal2tarn" "pstep$s" "$(count "$WORK/tst$s" "${tsteps[s]}/pal2tarn" -o conv.trn prog.pal)"
done
echo "Ratios, median of the pairs of one run each:"
printf "  tarn / palbart          %6.2f  (goal: 0.33 or less)\n" "$(pairs tarn pal)"
printf "  tarn / floor            %6.2f  (goal: 1.80 or less)\n" "$(pairs tarn floor)"
printf "  pal2tarn / palbart      %6.2f  (goal: 1.00 or less)\n" "$(pairs p2t pal)"
printf "  names in sequence / at random  %6.2f  (goal: about 1)\n" "$(pairs seq random)"
for ((s = 0; s < ${#tsteps[@]}; s++)); do
    printf "  %s: tarn / palbart %.2f, tarn / floor %.2f, pal2tarn / palbart %.2f\n" "${tsteps[s]}" \
        "$(pairs "tst$s" pal)" "$(pairs "tst$s" floor)" "$(pairs "pstep$s" pal)"
done
echo "ROM images from the full tape [$ROMTAPE], $RUNS runs: wall best, wall median (CPU best):"
row "taperom, raw binary pair" raw
rowi "taperom, Intel HEX pair" hex "$HEX_I"
rowi "srec_cat, raw to HEX (2 runs)" srec "2 x $SREC_I"
row "taperom -w, one .mem image" mem
for ((s = 0; s < ${#steps[@]}; s++)); do
    row "${steps[s]}/taperom, HEX" "step$s"
done
read -r hb hm _ <<< "$(stats hex)"
read -r sb sm _ <<< "$(stats srec)"
awk -v hb="$hb" -v hm="$hm" -v sb="$sb" -v sm="$sm" 'BEGIN {
    printf "  ratio taperom / srec_cat, HEX pair: %.2f best, %.2f median  (goal: 0.30 or less)\n", hb / sb, hm / sm }'
echo "Files in $WORK"
