// driver.h - command line and files, the two passes, statement
// classification, the location counter, word output and the literal pool.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

constexpr WORD LITERAL_SLOTS = 0200;     // one pool per page

extern uint16_t nPass;             // 1 or 2 (0 before pass 1)
extern STRING   szSourceFile;      // full path of the source, upper case
extern STRING   szListFile;        // listing name, completed
extern STRING   szBinaryFile;      // tape image name, completed
extern FILE    *pSourceFile;       // the open source
extern FILE    *pListFile;         // the open listing
extern STRING   szSourceText;      // current line, with its line end
extern uint16_t nSourceLine;       // number of the current line
extern WORD     nPC;               // location counter within the field
extern WORD     nField;            // current field 0-7
extern WORD     nLiteralBase;      // lowest word of the current pool
extern WORD     anLiteralData[LITERAL_SLOTS];  // pool values by address & 0177

// ---- Code -------------------------------------------------------------

int RunTarn(int argc, char *argv[]);
// The whole run; returns the exit status (fatal errors exit directly).
[[noreturn]] void FatalError(const char *pFormat, ...) __attribute__((format(printf, 1, 2)));
// Prints one line on the console and ends the run with status 1.
BOOLEAN ParseOptions(int argc, char *argv[]);
// Fills the three file names from the command line.
BOOLEAN DefaultFile(char *pFileName, const char *pRelatedName, const char *pDefaultType);
// Completes a name in place; false when the result would not fit.
void OpenFiles();
// Completes and opens source, listing and tape image, or ends the run.
void ResetSourceReader();
// Forgets buffered source text: after a rewind, or before another file.
BOOLEAN ReadSourceLine(FILE *pFile, char *pLine, int nMax);
// One line of at most nMax-1 characters; CR LF is one line end, Ctrl-Z ends.
void ResetPass();
// The per-pass reset of every global the passes share (no message).
void Assemble();
// One pass over the source.
void CheckFormFeed();
// Removes form feeds from the line and asks for a new listing page.
BOOLEAN CheckDefinition();
// name = expression.
BOOLEAN CheckLabel(char **pText);
// name: ... (any number).
BOOLEAN CheckPseudoOp(char **pText);
// .name and its handler.
BOOLEAN SetPC(WORD nNew);
// Moves the location counter; places the pool when the page changes.
BOOLEAN CarryEmptyPool();
// Moves an empty pool left behind onto the page nPC has reached; true when
// nPC has instead run into literals of its page.
void OutputCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource);
// Puts one word at nPC (listing, tape, map) and advances nPC.
void DumpLiterals();
// Places the current page's literal pool.
BOOLEAN EvaluateLiteral(char **pText, WORD *pValue);
// [expression]: the address of the literal in the current pool.
