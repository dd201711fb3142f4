// console.h - what the image builder reports on the console as it goes:
// the progress lines, which -q silences. Warnings and errors are printed
// by their modules directly and are never silenced.
#pragma once

#include "romtypes.h"

extern BOOL fQuiet;   // -q: no progress lines

void SetQuiet(BOOL fOn);
// Silences the progress lines (or lets them through again).
void Progress(const char *lpszFormat, ...) __attribute__((format(printf, 1, 2)));
// One progress line on the console, unless -q is given.
