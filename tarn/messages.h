// messages.h - source error letters and fatal messages: every error the
// assembler reports starts here. Depends on nothing but the shared types.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

struct ERROR_LETTER {
    char        chLetter;    // as shown in the listing's flag column
    const char *pMeaning;    // what the letter stands for
};

extern const ERROR_LETTER aErrorLetters[];   // every letter Flag accepts
extern const int nErrorLetters;              // entries of aErrorLetters

extern STRING   szErrorFlags;      // letters raised since the last listing line
extern STRING   szIgnoredErrors;   // letters suppressed by .NOWARN
extern uint32_t nErrorCount;       // letters recorded in this pass

// ---- Code -------------------------------------------------------------

int Flag(char ch);
// Records an error letter for the next listing line; always 0.
BOOLEAN IsErrorLetter(char ch);
// True for a letter of aErrorLetters (upper case only).
void ClearErrorFlags();
// Forgets the letters shown on the line just listed.
void ClearIgnoredErrors();
// Ends every suppression (a .NOWARN starts afresh).
void IgnoreError(char ch);
// Adds one character to the suppressed letters.
void ResetMessages();
// Per-pass reset: no letters raised, none suppressed, none counted.
[[noreturn]] void FatalError(const char *pFormat, ...) __attribute__((format(printf, 1, 2)));
// Prints one line on the console and ends the run with status 1.
[[noreturn]] void OutOfMemory();
// The fatal message of a failed allocation.
