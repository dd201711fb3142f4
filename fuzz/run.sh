#!/usr/bin/env bash
# Builds the fuzzers with clang++ and runs each for SECONDS (default 60)
# from a seed corpus of the examples and the test fixtures. Findings are
# written to fuzz/findings/; any crash makes the script fail.
#   fuzz/run.sh [SECONDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD:-$top/build-fuzz}
findings=$top/fuzz/findings
command -v clang++ >/dev/null || { echo "clang++ is needed (Debian packages clang, libclang-rt-14-dev)"; exit 1; }
cmake -S "$top/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

corpus=$build/corpus
rm -rf "$corpus"
mkdir -p "$corpus/tarn" "$corpus/tape" "$corpus/hex" "$corpus/pal2tarn" "$findings"
cp "$top"/examples/*.trn "$corpus/tarn/" 2>/dev/null || true
for f in "$top"/tests/tarn/golden/*/input.trn; do cp "$f" "$corpus/tarn/$(basename "$(dirname "$f")").trn"; done
for f in "$top"/tests/tarn/golden/*/expected.bin; do cp "$f" "$corpus/tape/$(basename "$(dirname "$f")").bin"; done
cp "$top"/tests/taperom/fixtures/*.bin "$corpus/tape/" 2>/dev/null || true
cp "$top"/tests/taperom/fixtures/*.hex "$corpus/hex/" 2>/dev/null || true
[[ -n $(ls "$corpus/hex") ]] || printf ':020000000102FB\n:00000001FF\n' >"$corpus/hex/seed.hex"
cp "$top"/examples/*.pal "$top"/tests/pal2tarn/programs/*.pal "$corpus/pal2tarn/" 2>/dev/null || true
[[ -n $(ls "$corpus/pal2tarn") ]] || printf '*200\nA, TAD (5)\n JMP A\n$\n' >"$corpus/pal2tarn/seed.pal"
cp "$top"/fuzz/regressions/pal2tarn/* "$corpus/pal2tarn/" 2>/dev/null || true
cp "$top"/fuzz/regressions/tarn/* "$corpus/tarn/" 2>/dev/null || true
cp "$top"/fuzz/regressions/tape/* "$corpus/tape/" 2>/dev/null || true
cp "$top"/fuzz/regressions/hex/* "$corpus/hex/" 2>/dev/null || true

export ASAN_OPTIONS=detect_leaks=0
status=0
# Each fuzzer removes its scratch file or folder when its time is up; they
# make them in a directory of this run's own, which must end empty.
export TMPDIR=$build/scratch
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
pids=()
for target in tarn tape hex pal2tarn; do
  max_len=4096
  [[ $target == tarn || $target == pal2tarn ]] && max_len=1500
  ( cd "$build" && ./fuzz_$target "$corpus/$target" -max_total_time="$seconds" -max_len=$max_len \
      -close_fd_mask=3 -artifact_prefix="$findings/$target-" >"$build/$target.log" 2>&1 ) &
  pids+=($!)
done
for i in 0 1 2 3; do
  if ! wait "${pids[$i]}"; then status=1; fi
done
left=$(ls -A "$TMPDIR")
if [[ -n $left ]]; then
  echo "scratch files left behind:"; echo "$left"; status=1
fi
for target in tarn tape hex pal2tarn; do
  echo "fuzz_$target: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$build/$target.log" | tail -1)"
  # (libFuzzer's and the sanitizers' reports; not a dictionary word such
  # as tarn's ".ERROR" in the progress lines)
  grep -E '^==[0-9]+== ?ERROR|ERROR: libFuzzer|Test unit written' "$build/$target.log" && status=1
done
exit $status
