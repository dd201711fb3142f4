// depends.h - the dependency file for make: the outputs' rule naming every
// file the run read, each name written as make reads it.
#pragma once

#include <cstddef>

#include "tarn.h"

// ---- Data -------------------------------------------------------------

constexpr int MAX_DEPEND_TARGETS = 2;      // the tape and the listing

// ---- Code -------------------------------------------------------------

size_t EscapeMakeName(const char *pName, char *pOut, size_t nOut);
// The name as make reads it in a rule: a blank, a tab or "#" after a
// backslash (with the backslashes before it doubled), "$" as "$$". Returns
// the length the whole text needs; pOut holds what fits, terminated.
void WriteDependencies(const char *pFileName, const char *const *apTargets, int nTargets,
                       BOOLEAN fPhony);
// Writes "TARGETS: SOURCE INCLUDED..." for every file read, and with
// fPhony an empty rule for each included file, so that make goes on when
// one is deleted. The file is replaced whole, or the run ends.
