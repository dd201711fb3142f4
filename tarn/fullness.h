// fullness.h - how full memory is: a console line per field used (-m)
// and a picture of memory in SVG beside the listing (-s).
#pragma once

#include <cstdio>

#include "tarn.h"

// ---- Code -------------------------------------------------------------

void PrintFullness(FILE *pOut);
// One line per field with a used word: words used of 4096 and the largest
// run of free words.
BOOLEAN WriteMemoryPicture(const char *pFileName, const char *pProgramName);
// The picture: one band per field used, one cell per page, split in
// proportion into code and data, literal pool words and free words. FALSE
// when the file cannot be written.
