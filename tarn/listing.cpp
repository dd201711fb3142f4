// listing.cpp - placeholder until the listing lands.
#include "listing.h"
STRING szProgramTitle;
uint16_t nListPages, nLinesThisPage;
BOOLEAN fNewPage;
STRING szErrorFlags, szIgnoredErrors;
uint16_t nErrorCount;
uint8_t abBitMap[BITMAP_BYTES];
_TOC *pFirstTOC, *pLastTOC;
int Flag(char) { return 0; }
void List(const WORD *, const WORD *, const WORD *, BOOLEAN) {}
void ListLine(FILE *, const WORD *, const WORD *, const WORD *, BOOLEAN) {}
void NewPage() {}
void GetSystemDate(char *pText) { pText[0] = '\0'; }
void GetSystemTime(char *pText) { pText[0] = '\0'; }
void ClearBitMap() {}
void MarkBitMap(WORD, WORD) {}
uint16_t CountBitMapEmpty(uint16_t) { return 0; }
void ListBitMapLine(uint16_t) {}
void ListBitMap() {}
void ListSummary() {}
void ListSymbols() {}
void AddTOC(const char *) {}
void ListTOC() {}
