// driver.h - the assembler's run: command line and file names, the two
// passes with their resets, and the classification of each source line.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

extern STRING szSourceName;      // source name as given, completed with .trn
extern STRING szListFile;        // listing name, completed
extern STRING szBinaryFile;      // tape image name, completed

// ---- Code -------------------------------------------------------------

int RunTarn(int argc, char *argv[]);
// The whole run; returns the exit status (fatal errors exit directly).
BOOLEAN ParseOptions(int argc, char *argv[]);
// Fills the three file names from the command line.
BOOLEAN DefaultFile(char *pFileName, const char *pRelatedName, const char *pDefaultType);
// Completes a name in place; false when the result would not fit.
void OpenFiles();
// Completes and opens source, listing and tape image, or ends the run.
void ResetRun();
// Every owner's per-run reset: symbols, listing, tape, no pass.
void ResetPass();
// Every owner's per-pass reset (no message).
void Assemble();
// One pass over the source.
BOOLEAN CheckDefinition();
// name = expression.
BOOLEAN CheckLabel(char **pText);
// name: ... (any number).
BOOLEAN CheckPseudoOp(char **pText);
// .name and its handler.
