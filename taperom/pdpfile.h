// pdpfile.h - the binary loader tape image reader.
// Loads every segment of a tape image into a word memory.
#pragma once

#include "romtypes.h"

// ---- Code -------------------------------------------------------------

BOOL LoadPDP(const char *lpszFileName, HPWORD hpwMemory, UINT cwMemory);
// Loads every segment of the tape; FALSE after a failure it has reported,
// also when the file holds no segment at all.
