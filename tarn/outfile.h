// outfile.h - outputs written whole: a text formed in memory, then put in
// place of the old file at once (the dependency file, the memory picture).
#pragma once

#include <cstddef>

#include "tarn.h"

// ---- Data -------------------------------------------------------------

// A text being formed; it grows as it is added to.
struct OUTPUT_TEXT {
    char  *p;
    size_t n;          // characters so far
    size_t nRoom;      // characters allocated
    size_t nColumn;    // characters on its last line
};

// ---- Code -------------------------------------------------------------

void StartText(OUTPUT_TEXT *pText);
// An empty text; the run ends when there is no memory for it.
void AddText(OUTPUT_TEXT *pText, const char *p, size_t nLength);
// Appends characters, growing the text (or ending the run without memory).
void AddString(OUTPUT_TEXT *pText, const char *p);
// Appends a string.
void AddFormat(OUTPUT_TEXT *pText, const char *pFormat, ...) __attribute__((format(printf, 2, 3)));
// Appends formatted text.
void FreeText(OUTPUT_TEXT *pText);
// Gives the text's memory back.
BOOLEAN WriteWholeFile(const char *pFileName, const OUTPUT_TEXT *pText);
// The text as the file's whole contents, an output of the run: an ordinary
// file takes its name at the run's successful end (HostCommitOutputs), a
// device is written as it stands. FALSE when it cannot be written.
