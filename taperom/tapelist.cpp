// tapelist.cpp - the listing of what a tape loads: its segments with their
// checksums and address runs, the loaded words of each field, the words
// loaded more than once; or every loaded word, one a line.
#include "tapelist.h"

#include <cstring>

constexpr unsigned FIELD_COUNT = MEMORY_WORDS / FIELD_WORDS;

static const char *Plural(uint32_t c)
{
    return c == 1 ? "" : "s";
}

// A range of load addresses as five-digit field-and-address numbers, and
// its count of words, on a line of its own.
static void PrintRange(FILE *pOut, uint32_t nFirst, uint32_t nLast)
{
    char szRange[16];
    if (nFirst == nLast) {
        snprintf(szRange, sizeof szRange, "%05o", static_cast<unsigned>(nFirst));
    } else {
        snprintf(szRange, sizeof szRange, "%05o-%05o", static_cast<unsigned>(nFirst),
                 static_cast<unsigned>(nLast));
    }
    const uint32_t cw = nLast - nFirst + 1;
    fprintf(pOut, "  %-11s %5u word%s\n", szRange, static_cast<unsigned>(cw), Plural(cw));
}

// The runs of addresses in [nFrom, nTo) whose flag is set, each on a line.
static void PrintFlaggedRuns(FILE *pOut, const BYTE *abFlags, uint32_t nFrom, uint32_t nTo)
{
    uint32_t n = nFrom;
    while (n < nTo) {
        if (!abFlags[n]) {
            n++;
            continue;
        }
        const uint32_t nFirst = n;
        while (n < nTo && abFlags[n]) {
            n++;
        }
        PrintRange(pOut, nFirst, n - 1);
    }
}

static uint32_t CountFlags(const BYTE *abFlags, uint32_t nFrom, uint32_t nTo)
{
    uint32_t c = 0;
    for (uint32_t n = nFrom; n < nTo; n++) {
        c += abFlags[n] ? 1 : 0;
    }
    return c;
}

// A run of stored words, split where it runs from one field into the
// next, so that every line lies in one field.
static void PrintRun(FILE *pOut, const TAPE_RUN &run)
{
    uint32_t nFirst = run.nStart;
    const uint32_t nEnd = run.nStart + run.cwWords;
    while (nFirst < nEnd) {
        const uint32_t nFieldEnd = (nFirst / FIELD_WORDS + 1) * FIELD_WORDS;
        const uint32_t nLast = (nEnd < nFieldEnd ? nEnd : nFieldEnd) - 1;
        PrintRange(pOut, nFirst, nLast);
        nFirst = nLast + 1;
    }
}

static void ListForPerson(FILE *pOut, const char *lpszTapeName, const BYTE *hpbLoaded,
                          const TAPE_LAYOUT &layout)
{
    const uint32_t cSegments = static_cast<uint32_t>(layout.vecChecksums.size());
    uint32_t cwStored = 0;
    for (const TAPE_RUN &run : layout.vecRuns) {
        cwStored += run.cwWords;
    }
    const uint32_t cwLoaded = CountFlags(hpbLoaded, 0, static_cast<uint32_t>(MEMORY_WORDS));
    fprintf(pOut, "tape %s: %u segment%s, %u word%s stored, %u word%s loaded\n", lpszTapeName,
            static_cast<unsigned>(cSegments), Plural(cSegments), static_cast<unsigned>(cwStored),
            Plural(cwStored), static_cast<unsigned>(cwLoaded), Plural(cwLoaded));

    // Every word a tape stores counts once per store: a word stored twice
    // holds the later value, and the overlap is shown below.
    static BYTE abStores[MEMORY_WORDS];
    memset(abStores, 0, sizeof abStores);
    size_t iRun = 0;
    for (uint32_t nSegment = 1; nSegment <= cSegments; nSegment++) {
        uint32_t cwSegment = 0;
        size_t iEnd = iRun;
        while (iEnd < layout.vecRuns.size() && layout.vecRuns[iEnd].nSegment == nSegment) {
            cwSegment += layout.vecRuns[iEnd].cwWords;
            iEnd++;
        }
        fprintf(pOut, "segment %u: %u word%s, checksum %04o\n", static_cast<unsigned>(nSegment),
                static_cast<unsigned>(cwSegment), Plural(cwSegment), layout.vecChecksums[nSegment - 1]);
        for (; iRun < iEnd; iRun++) {
            const TAPE_RUN &run = layout.vecRuns[iRun];
            PrintRun(pOut, run);
            for (uint32_t n = run.nStart; n < run.nStart + run.cwWords && n < MEMORY_WORDS; n++) {
                if (abStores[n] < 2) {
                    abStores[n]++;
                }
            }
        }
    }

    for (uint32_t nField = 0; nField < FIELD_COUNT; nField++) {
        const uint32_t nBase = nField * FIELD_WORDS;
        const uint32_t cw = CountFlags(hpbLoaded, nBase, nBase + FIELD_WORDS);
        if (cw == 0) {
            continue;
        }
        fprintf(pOut, "field %u: %u word%s loaded\n", static_cast<unsigned>(nField),
                static_cast<unsigned>(cw), Plural(cw));
        PrintFlaggedRuns(pOut, hpbLoaded, nBase, nBase + FIELD_WORDS);
    }

    for (uint32_t n = 0; n < MEMORY_WORDS; n++) {
        abStores[n] = abStores[n] > 1 ? 1 : 0;
    }
    const uint32_t cwAgain = CountFlags(abStores, 0, static_cast<uint32_t>(MEMORY_WORDS));
    if (cwAgain > 0) {
        fprintf(pOut, "stored more than once: %u word%s, the last store kept\n",
                static_cast<unsigned>(cwAgain), Plural(cwAgain));
        PrintFlaggedRuns(pOut, abStores, 0, static_cast<uint32_t>(MEMORY_WORDS));
    }
}

BOOL ListTape(FILE *pOut, const char *lpszTapeName, const WORD *hpwMemory,
              const BYTE *hpbLoaded, const TAPE_LAYOUT &layout, BOOL fAllWords)
{
    if (fAllWords) {
        for (uint32_t n = 0; n < MEMORY_WORDS; n++) {
            if (hpbLoaded[n]) {
                fprintf(pOut, "%05o %04o\n", static_cast<unsigned>(n), hpwMemory[n] & 07777u);
            }
        }
    } else {
        ListForPerson(pOut, lpszTapeName, hpbLoaded, layout);
    }
    return (fflush(pOut) == 0 && !ferror(pOut)) ? TRUE : FALSE;
}
