#!/usr/bin/env bash
# Builds the fuzzers with clang++ and runs each for SECONDS (default 60)
# from a seed corpus of the examples and the golden tests' inputs and images. Findings are
# written to fuzz/findings/; any crash makes the script fail. JOBS
# (default: every core) is how many compilers build them and how many
# fuzzers run at once; each runs its full SECONDS whatever JOBS is.
#   fuzz/run.sh [SECONDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a number of jobs, not '$jobs'"; exit 1; }
build=${FUZZ_BUILD:-$top/build-fuzz}
findings=$top/fuzz/findings
command -v clang++ >/dev/null || { echo "clang++ is needed (Debian packages clang, libclang-rt-14-dev)"; exit 1; }
cmake -S "$top/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

corpus=$build/corpus
targets=(tarn tape hex taperom pal2tarn)
rm -rf "$corpus"
for target in "${targets[@]}"; do mkdir -p "$corpus/$target"; done
mkdir -p "$findings"
# Every seed folder named here is there: a glob that finds nothing is an
# error, not a fuzzer started from nothing.
shopt -s nullglob
seed() {
  local into=$1; shift
  (($# > 0)) || { echo "no seeds for $into"; exit 1; }
  cp "$@" "$corpus/$into/"
}
seed tarn "$top"/examples/*.trn
for f in "$top"/tests/tarn/golden/*/input.trn; do cp "$f" "$corpus/tarn/$(basename "$(dirname "$f")").trn"; done
for f in "$top"/tests/tarn/golden/*/expected.bin; do cp "$f" "$corpus/tape/$(basename "$(dirname "$f")").bin"; done
# The HEX images of the golden folders, each under its folder's name.
hex=("$top"/tests/taperom/golden/*/images/*.hex)
((${#hex[@]} > 0)) || { echo "no HEX seeds"; exit 1; }
for f in "${hex[@]}"; do cp "$f" "$corpus/hex/$(basename "$(dirname "$(dirname "$f")")")-$(basename "$f")"; done
# The whole ROM build: seven bytes of settings (window, -c, -r/-p, the
# image format) before each golden tape, one of each format.
n=0
for f in "$top"/tests/tarn/golden/*/expected.bin; do
  for settings in '\000\000\000\100\000\000\000' '\000\000\377\377\001\003\021' \
                  '\000\200\000\020\002\001\040' '\001\000\020\000\003\000\000' \
                  '\000\000\010\000\004\001\377' '\160\000\017\377\005\005\001'; do
    { printf "$settings"; cat "$f"; } >"$corpus/taperom/$n.bin"; n=$((n + 1))
  done
done
seed pal2tarn "$top"/examples/*.pal "$top"/tests/pal2tarn/programs/*.pal "$top"/tests/pal2tarn/programs/*/*.pal
# Inputs kept from earlier findings, when there are any.
for target in "${targets[@]}"; do
  [[ -d $top/fuzz/regressions/$target ]] && seed "$target" "$top"/fuzz/regressions/"$target"/*
done
for target in "${targets[@]}"; do
  [[ -n $(ls "$corpus/$target") ]] || { echo "empty corpus for $target"; exit 1; }
done
shopt -u nullglob

export ASAN_OPTIONS=detect_leaks=0
status=0
# Each fuzzer removes its scratch file or folder when its time is up; they
# make them in a directory of this run's own, which must end empty.
export TMPDIR=$build/scratch
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
# At most JOBS fuzzers at once: the next starts when one ends.
running=0
for target in "${targets[@]}"; do
  if (( running >= jobs )); then
    wait -n || status=1
    running=$((running - 1))
  fi
  max_len=4096
  [[ $target == tarn || $target == pal2tarn ]] && max_len=1500
  ( cd "$build" && ./fuzz_$target "$corpus/$target" -max_total_time="$seconds" -max_len=$max_len \
      -close_fd_mask=3 -artifact_prefix="$findings/$target-" >"$build/$target.log" 2>&1 ) &
  running=$((running + 1))
done
while (( running > 0 )); do
  wait -n || status=1
  running=$((running - 1))
done
left=$(ls -A "$TMPDIR")
if [[ -n $left ]]; then
  echo "scratch files left behind:"; echo "$left"; status=1
fi
for target in "${targets[@]}"; do
  echo "fuzz_$target: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$build/$target.log" | tail -1)"
  # (libFuzzer's and the sanitizers' reports; not a dictionary word such
  # as tarn's ".ERROR" in the progress lines)
  grep -E '^==[0-9]+== ?ERROR|ERROR: libFuzzer|Test unit written' "$build/$target.log" && status=1
done
exit $status
