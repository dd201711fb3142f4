// pal2tarn.h - the converter's run: command line, conversion, output file
// and the summary line.
#pragma once

// ---- Code --------------------------------------------------------------
int RunPal2Tarn(int argc, char **argv);
// The whole program; returns the exit status.
