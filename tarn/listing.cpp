// listing.cpp - the paged listing and its error letters, the memory usage
// bits, the memory map, and the summary, symbol and contents reports.
#include "listing.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "driver.h"
#include "symbols.h"

STRING   szProgramTitle;
uint16_t nListPages;
uint16_t nLinesThisPage;
BOOLEAN  fNewPage;
STRING   szErrorFlags;
STRING   szIgnoredErrors;
uint16_t nErrorCount;
uint8_t  abBitMap[BITMAP_BYTES];
_TOC    *pFirstTOC;
_TOC    *pLastTOC;

constexpr int  DATE_TIME_SIZE   = 10;      // "DD-MON-YY" or "HH:MM:SS" and terminator
constexpr int  MAX_FLAGS        = STRING_SIZE - 1;
constexpr char CH_FORM_FEED     = '\f';
constexpr int  MAP_LINE_WORDS   = 0100;    // words on one line of the map
constexpr int  MAP_PAGES        = 32;      // memory pages in a field
constexpr int  REFS_PER_LINE    = 8;       // references on a continuation line
constexpr int  SYMBOL_INDENT    = 20;      // width of name and value columns
constexpr int  TOC_LEADER_END   = 64;      // dot leaders stop here
constexpr int  TOC_TITLE_MAX    = TOC_TEXT_SIZE - 2;  // room for the odd-length space

static const char *const aszMonths[12] = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
};

// ---- Error letters -----------------------------------------------------

int Flag(char ch)
{
    // A terminator is no letter (strchr would find it in every string).
    if (ch == '\0') {
        return 0;
    }
    if (strchr(szIgnoredErrors, ch) != nullptr) {
        return 0;
    }
    if (strchr(szErrorFlags, ch) != nullptr) {
        return 0;
    }
    size_t nFlags = strnlen(szErrorFlags, sizeof szErrorFlags);
    if (nFlags < static_cast<size_t>(MAX_FLAGS)) {
        szErrorFlags[nFlags] = ch;
        szErrorFlags[nFlags + 1] = '\0';
    }
    nErrorCount++;
    return 0;
}

// ---- Pages and lines ---------------------------------------------------

// Reads the local clock; a failure leaves a zeroed time rather than garbage.
static struct tm LocalNow()
{
    struct tm tmNow;
    memset(&tmNow, 0, sizeof tmNow);
    time_t tNow = time(nullptr);
    if (localtime_r(&tNow, &tmNow) == nullptr) {
        memset(&tmNow, 0, sizeof tmNow);
        tmNow.tm_mday = 1;
    }
    return tmNow;
}

void GetSystemDate(char *pText)
{
    struct tm tmNow = LocalNow();
    unsigned nMonth = static_cast<unsigned>(tmNow.tm_mon) % 12u;
    int nDay = static_cast<int>(static_cast<unsigned>(tmNow.tm_mday) % 100u);
    int nYear = static_cast<int>(static_cast<unsigned>(tmNow.tm_year + 1900) % 100u);
    snprintf(pText, DATE_TIME_SIZE, "%02d-%3s-%02d", nDay, aszMonths[nMonth], nYear);
}

void GetSystemTime(char *pText)
{
    struct tm tmNow = LocalNow();
    int nHour = static_cast<int>(static_cast<unsigned>(tmNow.tm_hour) % 100u);
    int nMinute = static_cast<int>(static_cast<unsigned>(tmNow.tm_min) % 100u);
    int nSecond = static_cast<int>(static_cast<unsigned>(tmNow.tm_sec) % 100u);
    snprintf(pText, DATE_TIME_SIZE, "%02d:%02d:%02d", nHour, nMinute, nSecond);
}

void NewPage()
{
    char szDate[DATE_TIME_SIZE];
    char szTime[DATE_TIME_SIZE];
    GetSystemDate(szDate);
    GetSystemTime(szTime);

    // The first page of the file opens with its empty line only.
    if (nListPages > 0) {
        fputc(CH_FORM_FEED, pListFile);
    }
    nListPages++;
    fprintf(pListFile, "\n%s - %s V%d.%02d GKW %30s%10s%7s%4d\n",
            szProgramName, szLanguageName, VERSION_MAJOR, VERSION_MINOR,
            szDate, szTime, "Page", nListPages);
    fprintf(pListFile, "%-60s%40s\n", szProgramTitle, szSourceFile);
    fputs("\n\n", pListFile);
    nLinesThisPage = 1;
    fNewPage = FALSE;
}

void ListLine(FILE *hList, const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource)
{
    if (fSource) {
        fprintf(hList, "%4d%-4s", nSourceLine, szErrorFlags);
    } else {
        fprintf(hList, "    %-4s", szErrorFlags);
    }
    if (pField != nullptr && pAddress != nullptr) {
        fprintf(hList, "%01o%04o", static_cast<unsigned>(*pField), static_cast<unsigned>(*pAddress));
    } else {
        fputs("     ", hList);
    }
    fputs("    ", hList);
    if (pCode != nullptr) {
        fprintf(hList, "%04o", static_cast<unsigned>(*pCode));
    } else {
        fputs("    ", hList);
    }
    if (fSource) {
        fputc('\t', hList);
        fputs(szSourceText, hList);
        // A piece of an overlong line, or a last line without a line end,
        // still closes its own row so the next row starts on a line of its own.
        size_t nLength = strnlen(szSourceText, sizeof szSourceText);
        if (nLength == 0 || szSourceText[nLength - 1] != '\n') {
            fputc('\n', hList);
        }
    } else {
        fputc('\n', hList);
    }
}

void List(const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource)
{
    nLinesThisPage++;
    if (nLinesThisPage > PAGE_LINES || fNewPage) {
        NewPage();
    }
    ListLine(pListFile, pField, pAddress, pCode, fSource);
    if (szErrorFlags[0] != '\0') {
        ListLine(stderr, pField, pAddress, pCode, fSource);
    }
    szErrorFlags[0] = '\0';
}

// Counts one more line of a report, starting a new page past the limit.
static void CountReportLine()
{
    nLinesThisPage++;
    if (nLinesThisPage > PAGE_LINES) {
        NewPage();
    }
}

// ---- Memory usage bits -------------------------------------------------

void ClearBitMap()
{
    memset(abBitMap, 0, sizeof abBitMap);
}

void MarkBitMap(WORD nFieldNumber, WORD nAddress)
{
    // A location counter run past 07777 at the end of a field (or a field
    // number above 7) names no word of the machine: such a word is not
    // mapped, so no mark can fall outside the map.
    if (nFieldNumber >= FIELD_COUNT || nAddress >= FIELD_SIZE) {
        return;
    }
    unsigned n = static_cast<unsigned>(nFieldNumber) * FIELD_SIZE + nAddress;
    abBitMap[n / 8] = static_cast<uint8_t>(abBitMap[n / 8] | (1u << (nAddress % 8)));
}

// ---- Memory map --------------------------------------------------------

uint16_t CountBitMapEmpty(uint16_t nStart)
{
    unsigned nByte = nStart / 8u;
    unsigned nEmpty = 0;
    while (nByte < static_cast<unsigned>(BITMAP_BYTES) && abBitMap[nByte] == 0) {
        nEmpty++;
        nByte++;
    }
    // A whole empty map is 32768 words, which still fits 16 bits.
    return static_cast<uint16_t>(nEmpty * 8u);
}

void ListBitMapLine(uint16_t nStart)
{
    fprintf(pListFile, "%05o/", static_cast<unsigned>(nStart));
    unsigned nFirst = nStart / 8u;
    for (unsigned i = 0; i < MAP_LINE_WORDS / 8 && nFirst + i < static_cast<unsigned>(BITMAP_BYTES); i++) {
        uint8_t nBits = abBitMap[nFirst + i];
        fputc(' ', pListFile);
        for (int nBit = 0; nBit < 8; nBit++) {
            fprintf(pListFile, "%1d", (nBits >> nBit) & 1);
        }
    }
    fputc('\n', pListFile);
}

void ListBitMap()
{
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", "Memory Map");
    fNewPage = TRUE;
    AddTOC(szProgramTitle);
    for (unsigned nFieldNumber = 0; nFieldNumber < FIELD_COUNT; nFieldNumber++) {
        uint16_t nFieldStart = static_cast<uint16_t>(nFieldNumber * FIELD_SIZE);
        if (CountBitMapEmpty(nFieldStart) >= FIELD_SIZE) {
            continue;
        }
        // Each field takes two listing pages: addresses 0000-3777 and 4000-7777.
        for (unsigned nPage = 0; nPage < MAP_PAGES; nPage++) {
            if (nPage == 0 || nPage == MAP_PAGES / 2) {
                NewPage();
            }
            uint16_t nLine = static_cast<uint16_t>(nFieldStart + nPage * PAGE_SIZE);
            ListBitMapLine(nLine);
            ListBitMapLine(static_cast<uint16_t>(nLine + MAP_LINE_WORDS));
            fputc('\n', pListFile);
        }
    }
    fputc('\n', pListFile);
}

// ---- Summary and symbol table -----------------------------------------

void ListSummary()
{
    nLinesThisPage = static_cast<uint16_t>(nLinesThisPage + 5);
    if (nLinesThisPage > PAGE_LINES) {
        NewPage();
    }
    fputs("\n\n\n", pListFile);
    unsigned nBreak = static_cast<uint16_t>(nField * FIELD_SIZE + nPC);
    fprintf(pListFile, "%s - Program break is %05o\n", szProgramName, nBreak);
    fprintf(stderr, "%s - Program break is %05o\n", szProgramName, nBreak);
    if (nErrorCount > 0) {
        fprintf(pListFile, "%s - %d errors detected\n", szProgramName, nErrorCount);
        fprintf(stderr, "%s - %d errors detected\n", szProgramName, nErrorCount);
    } else {
        fprintf(pListFile, "%s - No errors detected\n", szProgramName);
        fprintf(stderr, "%s - No errors detected\n", szProgramName);
    }
}

// Writes the name and value columns of a symbol's first line; false when
// the symbol stays out of the report (predefined names never used).
static bool ListSymbolStart(const _SYMBOL *pSym)
{
    const char *pName = (pSym->Name != nullptr) ? pSym->Name : "";
    unsigned nValue = static_cast<unsigned>(pSym->Value) & 0xFFFFu;
    switch (pSym->Type) {
    case SYMBOL_UNDEFINED:
        fprintf(pListFile, "%-10s -UDF-    ", pName);
        return true;
    case SYMBOL_LABEL:
        fprintf(pListFile, "%-10s %05o    ", pName, nValue);
        return true;
    case SYMBOL_MULTIPLE:
        fprintf(pListFile, "%-10s -MDF-    ", pName);
        return true;
    case SYMBOL_PSEUDO:
        if (pSym->pFirstRef == nullptr) {
            return false;
        }
        fprintf(pListFile, "%-10s -POP-    ", pName);
        return true;
    case SYMBOL_EQUATE:
    case SYMBOL_OPDEF:
    case SYMBOL_MRI:
    case SYMBOL_OPR:
    case SYMBOL_IOT:
    case SYMBOL_PIE:
    case SYMBOL_PIO:
    case SYMBOL_FIELD:
        if (pSym->pFirstRef == nullptr) {
            return false;
        }
        fprintf(pListFile, "%-10s  %04o    ", pName, nValue);
        return true;
    default:
        return false;
    }
}

void ListSymbols()
{
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", "Symbol Table");
    NewPage();
    AddTOC(szProgramTitle);
    for (int nSlot = 0; nSlot < SYMBOL_SLOTS; nSlot++) {
        const _SYMBOL *pSym = Symbols[nSlot];
        if (pSym == nullptr || !ListSymbolStart(pSym)) {
            continue;
        }
        // The first line holds 7 references, each continuation line 8.
        unsigned nCount = 0;
        for (const _CREF *pRef = pSym->pFirstRef; pRef != nullptr; pRef = pRef->pNext) {
            nCount++;
            if (nCount % REFS_PER_LINE == 0) {
                fputc('\n', pListFile);
                CountReportLine();
                fprintf(pListFile, "%*s", SYMBOL_INDENT, "");
            }
            fprintf(pListFile, "%6d%c", pRef->nLine, pRef->fDefinition ? '*' : ' ');
        }
        fputc('\n', pListFile);
        CountReportLine();
    }
}

// ---- Table of contents -------------------------------------------------

void AddTOC(const char *pTitle)
{
    _TOC *pEntry = static_cast<_TOC *>(calloc(1, sizeof(_TOC)));
    size_t nLength = strlen(pTitle);
    char *pCopy = static_cast<char *>(malloc(nLength + 1));
    if (pEntry == nullptr || pCopy == nullptr) {
        FatalError("%s - Unable to allocate memory.  Assembly aborted.\n", szProgramName);
    }
    memcpy(pCopy, pTitle, nLength + 1);
    pEntry->pTitle = pCopy;
    pEntry->nPage = fNewPage ? static_cast<uint16_t>(nListPages + 1) : nListPages;
    pEntry->pNext = nullptr;
    if (pFirstTOC == nullptr) {
        pFirstTOC = pEntry;
    } else {
        pLastTOC->pNext = pEntry;
    }
    pLastTOC = pEntry;
}

void ListTOC()
{
    // The table of contents begins on an odd page: pad with an empty page.
    if (nListPages % 2 != 0) {
        szProgramTitle[0] = '\0';
        NewPage();
    }
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", "Table of Contents");
    NewPage();
    for (const _TOC *pEntry = pFirstTOC; pEntry != nullptr; pEntry = pEntry->pNext) {
        // A title longer than 78 characters is cut there, leaving room in
        // the entry text for the space that evens an odd length.
        char szText[TOC_TEXT_SIZE];
        snprintf(szText, sizeof szText, "%.*s", TOC_TITLE_MAX, pEntry->pTitle);
        size_t nLength = strlen(szText);
        if (nLength % 2 != 0) {
            szText[nLength++] = ' ';
            szText[nLength] = '\0';
        }
        while (nLength < static_cast<size_t>(TOC_LEADER_END)) {
            szText[nLength++] = ' ';
            szText[nLength++] = '.';
            szText[nLength] = '\0';
        }
        CountReportLine();
        fprintf(pListFile, "\t%s%4d\n", szText, pEntry->nPage);
    }
}
