// tarnwriter.h - the tarn source built from the converted program: the
// equates tarn needs first, the statements in the program's own layout,
// and the pool words that are written out by name.
#pragma once

#include <string>

// ---- Data --------------------------------------------------------------
extern int nStatementsWritten;   // statements (not comments) in the tarn source

// ---- Code --------------------------------------------------------------
#include <cstddef>

// Where the text goes: a block at a time, false when it could not be written.
using TARN_SINK = bool (*)(const char *pText, size_t cbText);

bool WriteTarnSource(const std::string &sourceName, TARN_SINK pSink);
// The whole tarn source text, host line ends, handed to pSink in blocks of
// whole lines (the text is never held whole); false when pSink failed.
