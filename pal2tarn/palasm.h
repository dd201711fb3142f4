// palasm.h - the PAL program read as palbart reads it: two passes over the
// source, every word at its field and address, and beside each statement
// the tarn text that gives the same word.
#pragma once

#include "palplace.h"
#include "palreader.h"

// What the conversion did, for the summary line.
struct PalCounts {
    int nSourceLines = 0;        // lines read
    int nLinksMade = 0;          // off-page references given a link
    int nPageZeroLiterals = 0;   // page-zero literal words placed
    int nRenamed = 0;            // names tarn gets under another name
    int nPageZeroBitWords = 0;   // words on page 0 whose current-page bit tarn leaves clear
    bool fNoEndMark = false;     // the source has no "$" at its end
};

// ---- Data --------------------------------------------------------------
extern PalCounts palCounts;

// ---- Code --------------------------------------------------------------
void ConvertPal(const std::string &source);
// Reads the PAL program in two passes and fills the tables of the modules
// below (errors in palReader.vecErrors, the tarn source's items in palOutput).
