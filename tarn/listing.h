// listing.h - listing pages and lines, error flags, the memory usage bits,
// the memory map and the end-of-assembly reports.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

constexpr int PAGE_LINES   = 65;                 // counted lines per page
constexpr int BITMAP_BYTES = FIELD_COUNT * FIELD_SIZE / 8;  // 4096
constexpr int TOC_TEXT_SIZE = 80;                // contents entry text

struct _TOC {
    char    *pTitle;     // own copy of the title
    uint16_t nPage;      // page on which the section begins
    _TOC    *pNext;
};

extern FILE    *pListFile;         // the open listing
extern STRING   szProgramTitle;    // title in every page header
extern uint16_t nListPages;        // pages started so far
extern uint16_t nLinesThisPage;    // lines counted on the current page
extern BOOLEAN  fNewPage;          // a new page is wanted before the next line
extern uint8_t  abBitMap[BITMAP_BYTES];  // one bit per word of 32K
extern uint8_t  abPhasedMap[BITMAP_BYTES];  // of those, the words loaded by phased blocks
extern uint32_t nLettersShown;     // error letters shown on rows this pass
extern _TOC    *pFirstTOC;         // table of contents, in order made
extern _TOC    *pLastTOC;

// ---- Code -------------------------------------------------------------

BOOLEAN OpenListing(int fd);
// Takes the listing on an open descriptor (its file already emptied);
// false when it cannot.
void EmptyListing();
// Empties the listing before pass 2 writes it: it is taken unemptied, since
// until pass 1 has met every included file it might still be one of them.
void CheckListing();
// Ends the run when a write to the listing has failed.
void CloseListing();
// Closes the listing; a failed write or close ends the run.
void ResetListing();
// Per-run reset: no page, no title, no contents, every word free.
void ResetListingPass();
// Per-pass reset: the first line listed opens a page.
void AskNewPage();
// A new page before the next listing line.
void EnableErrorLines(const char *pSourceName);
// Each flagged row is followed on the console by a line per error letter.
void List(const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource);
// Pass 2: writes one listing line (echoed to the console when flagged).
void ListMarked(const char *pMark, const char *pText, BOOLEAN fSource);
// Pass 2: a row with pMark where field, address and word stand, then the
// current source line (fSource) or pText; echoed to the console when flagged.
void ListLine(FILE *hList, const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource);
// Formats one listing line to a stream.
void NewPage();
// Writes a page header and starts counting lines afresh.
void GetSystemDate(char *pText);
// Local date as DD-MON-YY (at least 10 bytes).
void GetSystemTime(char *pText);
// Local time as HH:MM:SS (at least 10 bytes).
void ClearBitMap();
// Marks every word free.
void MarkBitMap(WORD nField, WORD nAddress);
// Marks one word used.
BOOLEAN IsMarked(WORD nField, WORD nAddress);
// True when the word is marked used.
void MarkPhasedWord(WORD nField, WORD nAddress);
// Marks a loaded word as one of a phased block (its load address).
BOOLEAN IsPhasedWord(WORD nField, WORD nAddress);
// True for a word loaded by a phased block.
void SetListPhase(BOOLEAN fOn, int32_t nDisplacement);
// Rows with an address show it as the run address of a phased block,
// after the load address (run address + nDisplacement), while fOn.
uint16_t CountBitMapEmpty(uint16_t nStart);
// Free words from nStart on, in whole bytes of the map.
void ListBitMapLine(uint16_t nStart);
// One 64-word line of the memory map.
void ListBitMap();
// The memory map report.
void ListSummary(WORD nBreakField, WORD nBreakPC);
// Program break and error count, to the listing and the console.
void ListSymbols();
// The symbol table with cross-references.
void AddTOC(const char *pTitle);
// Adds a table-of-contents entry for the section about to be listed.
void ListTOC();
// The table of contents.
