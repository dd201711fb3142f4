// console.cpp - the progress lines of the image builder and the switch
// that silences them.
#include "console.h"

#include <cstdarg>
#include <cstdio>

BOOL fQuiet = FALSE;

void SetQuiet(BOOL fOn)
{
    fQuiet = fOn;
}

void Progress(const char *lpszFormat, ...)
{
    if (fQuiet) {
        return;
    }
    va_list args;
    va_start(args, lpszFormat);
    vfprintf(stderr, lpszFormat, args);
    va_end(args);
}
