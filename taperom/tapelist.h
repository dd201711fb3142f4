// tapelist.h - what a tape loads, listed on a stream: for a person
// (segments, fields, address ranges, checksums) or word by word for diff.
#pragma once

#include <cstdio>

#include "pdpfile.h"
#include "romtypes.h"

// ---- Code -------------------------------------------------------------

BOOL ListTape(FILE *pOut, const char *lpszTapeName, const WORD *hpwMemory,
              const BYTE *hpbLoaded, const TAPE_LAYOUT &layout, BOOL fAllWords);
// The listing of a loaded tape; with fAllWords only "FAAAA WWWW" for every
// loaded word in address order. FALSE when a write failed.
