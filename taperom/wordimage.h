// wordimage.h - whole-word memory images for FPGA and emulator memories.
// Writes a window of the 12-bit memory as one file, its format chosen by extension.
#pragma once

#include "romtypes.h"

// ---- Code -------------------------------------------------------------

BOOL CheckWordImageName(const char *lpszName);
// Whether the extension names a format (.mem, .mif, .coe or .bin, in any
// letter case); FALSE after saying which ones there are.
BOOL DumpWordImage(const char *lpszName, const WORD *hpwWindow, const BYTE *hpbLoaded,
                   LONG cwWindow, LONG nFirstWord, const char *lpszTape);
// Writes cwWindow words at file addresses from 0; hpbLoaded says which of
// them the tape loaded (.mem holds only those); nFirstWord and the tape's
// name without its directory go into the comment line. FALSE after a
// failure it has reported.
