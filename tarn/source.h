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
extern uint16_t nIncludeDepth;     // 0 in the main file, 1 in a file it includes, ...
extern uint64_t nSourceDigest;     // every byte read in this pass, hashed in order
extern uint16_t nSourceFileNumber; // the current file's number: 0 the main file,
                                   // 1, 2, ... included files as first met

constexpr int MAX_INCLUDE_DEPTH  = 16;    // included files open at once
constexpr int MAX_INPUT_FILES    = 255;   // different files included in a run
constexpr int MAX_INCLUDE_DIRS   = 32;    // -I directories

// What became of an .INCLUDE.
enum INCLUDE_RESULT : uint8_t {
    INCLUDE_OPENED,         // reading goes on in the included file
    INCLUDE_UNREADABLE,     // found nowhere, or not a readable plain file
    INCLUDE_CYCLE,          // the file is one of those including it
    INCLUDE_TOO_DEEP,       // MAX_INCLUDE_DEPTH files are open already
    INCLUDE_TOO_MANY,       // MAX_INPUT_FILES different files were included
    INCLUDE_FAILED,         // the host could not open it (no descriptor left): IncludeError says why
};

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
void ClearIncludeDirectories();
// No -I directories.
BOOLEAN AddIncludeDirectory(const char *pDirectory);
// One more directory searched for included files; false when full.
void GuardOutputs(const char *pListName, int fdList, const char *pBinaryName, int fdBinary);
// The open outputs no included file may be: each included file's descriptor
// is compared with theirs when it is opened.
INCLUDE_RESULT OpenInclude(const char *pName, char *pChain, size_t nChain);
const char *IncludeError();
// After INCLUDE_FAILED: the host's reason, as text.
// Finds and opens an included file; EnterInclude then reads on in it. A
// relative name is looked for beside the current file, then in each -I
// directory. After INCLUDE_CYCLE, pChain names the files from the one
// included again on. An included file that is an output ends the run.
void EnterInclude();
// Reads on in the file OpenInclude opened, from its first line.
void CloseInclude();
// Back to the file that included the current one, after its .INCLUDE line.
const char *CurrentFileName();
// The current file's name as it was found (the source as given for the main file).
uint16_t CountInputFiles();
// The files read in the run: the main file (0) and each included one.
const char *InputFileName(uint16_t nFile);
// The name as found of input file nFile.
