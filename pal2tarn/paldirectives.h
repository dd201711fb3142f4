// paldirectives.h - palbart's directives: their table (handed to the
// symbol table by the pass driver) and the numbers DUBL and FLTG leave
// to follow.
#pragma once

#include "palsymbols.h"

#include <string>

struct PalDirectives {
    int nNumberMode = 0;   // 0, or 'D' after DUBL, 'F' after FLTG: statements that begin with a number are more of them
};

// ---- Data --------------------------------------------------------------
extern PalDirectives palDirectives;
extern const PalDirective aPalDirectives[];
extern const size_t nPalDirectives;

// ---- Code --------------------------------------------------------------
void PalResetDirectivesPass();
// The start of a pass: no number mode.
bool PalNumberStatement(size_t nStart);
// In a number mode, a statement that begins with a number is one more
// (true: it was read); another statement ends the mode.
void PalEndNumbers();
// An origin: the numbers end.
