// inputs.h - which source lines are assembled: included files and
// conditional assembly, the same choices in both passes.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

constexpr int MAX_CONDITIONS = 64;     // conditionals open at once

// What a pass read: every line of every file, and how many of them were
// not assembled. Pass 2 must read what pass 1 read.
struct PASS_TRACE {
    uint32_t nLines;      // lines read, in all files
    uint32_t nSkipped;    // of them, lines not assembled
    uint32_t nDigest;     // the files and line numbers, in order
};

extern PASS_TRACE passTrace;   // of the pass running (or last run)

// ---- Code -------------------------------------------------------------

void ResetInputs();
// Per-run reset: no choices recorded.
void ResetInputsPass();
// Per-pass reset: no conditional open; pass 1 records its choices afresh,
// pass 2 reads them back.
BOOLEAN IsSourceDirective(const char *pKey);
// True for the key of .INCLUDE, .IF, .IFDEF, .IFNDEF, .ELSE, .ENDIF.
BOOLEAN CheckSourceDirective(char *pFirst);
// For every line, pFirst its first character that is no blank: true when
// it was a line not assembled or one of the directives above, handled and
// listed; false for a line to assemble.
BOOLEAN EndOfSourceFile();
// At the end of a file: conditionals it left open are closed with Z; an
// included file's end is listed and reading goes back to its includer
// (true); false at the end of the main file.
