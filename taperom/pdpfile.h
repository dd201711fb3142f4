// pdpfile.h - the binary loader tape image reader.
// Loads every segment of a tape image into a word memory.
#pragma once

#include <vector>

#include "romtypes.h"

// ---- Data -------------------------------------------------------------

// Where the segments of a tape stored their words, for a listing of the
// tape: each run is a stretch of consecutive load addresses (field * 4096
// + address) that one segment stored word after word.
struct TAPE_RUN {
    uint32_t nSegment;     // 1 for the first segment of the file
    uint32_t nStart;       // first load address
    uint32_t cwWords;      // words stored
};
struct TAPE_LAYOUT {
    std::vector<TAPE_RUN> vecRuns;       // in the order the tape stores them
    std::vector<WORD>     vecChecksums;  // each loaded segment's checksum
};

// ---- Code -------------------------------------------------------------

BOOL LoadPDP(const char *lpszFileName, HPWORD hpwMemory, UINT cwMemory);
// Loads every segment of the tape; FALSE after a failure it has reported,
// also when the file holds no segment at all.
void RecordTapeLayout(TAPE_LAYOUT *pLayout);
// The next loads also note their runs and checksums in *pLayout (emptied
// first by each load); null stops it.
