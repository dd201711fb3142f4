#!/usr/bin/env bash
# Assembles the bundled example and shows where its outputs went;
# turns the tape into a ROM pair and runs it on the simulator when present.
set -eu
build=${1:-build}
out=$build/demo
mkdir -p "$out"
"$build/tarn" -l "$out/hello.lst" -b "$out/hello.bin" examples/hello.trn
echo
echo "Listing:    $out/hello.lst"
echo "Tape image: $out/hello.bin"
if [[ -x $build/taperom ]]; then
  "$build/taperom" -s10000 "$out/hello.bin" "$out/hello-low.hex" "$out/hello-high.hex"
  echo "ROM images: $out/hello-low.hex $out/hello-high.hex"
fi
if command -v pdp8 >/dev/null 2>&1; then
  printf 'set tto 7b\nload %s\nrun 200\nquit\n' "$out/hello.bin" >"$out/hello.sim"
  echo "Running the tape on the PDP-8 simulator (pdp8 $out/hello.sim), which prints:"
  # All of it, the simulator's own banner and halt message included, as
  # a run of your own will show it.
  timeout 10 pdp8 "$out/hello.sim" 2>&1 | tr -d '\r' | sed 's/^/    /'
fi
echo
echo "The programs are $build/tarn, $build/taperom and $build/pal2tarn. To use them from anywhere:"
echo "    export PATH=\"$(pwd)/$build:\$PATH\"       (this shell only), or"
echo "    make install PREFIX=\$HOME/.local        (programs and manual pages)"
echo "Read a manual before installing: man -l docs/tarn.1, man -l docs/taperom.1, man -l docs/pal2tarn.1"
