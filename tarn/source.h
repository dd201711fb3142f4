// source.h - the source file and the pass over it: which pass runs, the
// current line and its number, and the host's path and line conventions.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

extern uint16_t nPass;             // 1 or 2 (0 before pass 1)
extern STRING   szSourceFile;      // full path of the source, upper case (shown only)
extern STRING   szSourcePath;      // the source as the file system finds it (names outputs)
extern FILE    *pSourceFile;       // the open source
extern STRING   szSourceText;      // current line, with its line end
extern uint32_t nSourceLine;       // number of the current line
extern uint8_t  nLineMarks;        // MARK_ bits of the line last read

// The characters that decide how a line is taken apart, noted while the
// line is read so that a line without them is not searched for them again.
constexpr uint8_t MARK_FORM_FEED = 001;   // the line asks for a new page
constexpr uint8_t MARK_EQUALS    = 002;   // it may be a definition
constexpr uint8_t MARK_COLON     = 004;   // it may hold labels

// ---- Code -------------------------------------------------------------

void OpenSource(const char *pName);
// Opens the source (a completed name, a plain file) and forms its paths,
// or ends the run.
void SetPass(uint16_t nNewPass);
// Starts counting pass nNewPass.
void ResetSourcePass();
// Per-pass reset: no line read yet.
void RewindSource();
// Back to the first line for the next pass, or ends the run.
void CloseSource();
// Closes the source after the last pass.
void ResetSourceReader();
// Forgets buffered source text: after a rewind, or before another file.
BOOLEAN ReadSourceLine(FILE *pFile, char *pLine, int nMax, BOOLEAN *pfCut);
// One line, its first nMax-1 characters kept and the rest dropped (*pfCut
// then true); CR LF is one line end, Ctrl-Z ends the file. A failed read
// ends the run.
// Sets nLineMarks for the characters stored.
BOOLEAN NextSourceLine();
// Reads the next line into szSourceText and counts it, 'X' when it was cut;
// false at the end.
BOOLEAN CheckFormFeed();
// Removes form feeds from the current line; true when there were any.
