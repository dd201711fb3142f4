// tarnwriter.h - the tarn source built from the converted program: the
// equates tarn needs first, the statements in the program's own layout,
// and the pool words that are written out by name.
#pragma once

#include <string>

// ---- Data --------------------------------------------------------------
extern int nStatementsWritten;   // statements (not comments) in the tarn source

// ---- Code --------------------------------------------------------------
std::string WriteTarnSource(const std::string &sourceName);
// The whole tarn source text, host line ends.
