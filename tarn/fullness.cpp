// fullness.cpp - how full memory is, from the memory usage bits and the
// literal pool bits of the listing: the console lines of -m and the SVG
// picture of -s.
#include "fullness.h"

#include <cstring>

#include "listing.h"
#include "outfile.h"

constexpr unsigned PAGES_PER_FIELD = FIELD_SIZE / PAGE_SIZE;   // 32
constexpr unsigned CELL_WIDTH      = 32;   // a page's cell: 4 words a pixel
constexpr unsigned CELL_HEIGHT     = 28;
constexpr unsigned BAND_GAP        = 10;
constexpr unsigned PICTURE_LEFT    = 72;   // room for the band labels
constexpr unsigned PICTURE_TOP     = 56;   // room for the title and the axis
constexpr unsigned PICTURE_RIGHT   = 16;
constexpr unsigned LEGEND_HEIGHT   = 40;
constexpr unsigned NAME_SHOWN_MAX  = 80;   // characters of the program's name in the title

static_assert(PAGE_SIZE % CELL_WIDTH == 0, "a cell shows a whole number of words a pixel");

static const char szCodeColour[] = "#3b6ea5";
static const char szPoolColour[] = "#e0a030";
static const char szFreeColour[] = "#eeeeee";

static bool IsBitSet(const uint8_t *abMap, unsigned nIndex)
{
    return (abMap[nIndex / 8] >> (nIndex % 8)) & 1u;
}

static unsigned CountUsed(unsigned nFirst, unsigned nWords)
{
    unsigned c = 0;
    for (unsigned n = nFirst; n < nFirst + nWords; n++) {
        c += IsBitSet(abBitMap, n) ? 1u : 0u;
    }
    return c;
}

static unsigned CountPool(unsigned nFirst, unsigned nWords)
{
    unsigned c = 0;
    for (unsigned n = nFirst; n < nFirst + nWords; n++) {
        c += (IsBitSet(abBitMap, n) && IsBitSet(abPoolMap, n)) ? 1u : 0u;
    }
    return c;
}

// A count with a comma between each three digits, as "3,072".
static void Grouped(unsigned nValue, char *pText, size_t nSize)
{
    if (nValue >= 1000) {
        snprintf(pText, nSize, "%u,%03u", nValue / 1000, nValue % 1000);
    } else {
        snprintf(pText, nSize, "%u", nValue);
    }
}

void PrintFullness(FILE *pOut)
{
    for (unsigned nField = 0; nField < FIELD_COUNT; nField++) {
        const unsigned nBase = nField * FIELD_SIZE;
        const unsigned nUsed = CountUsed(nBase, FIELD_SIZE);
        if (nUsed == 0) {
            continue;
        }
        // The longest run of free words; the lowest of equal ones.
        unsigned nBestStart = 0, nBestLength = 0;
        for (unsigned n = nBase; n < nBase + FIELD_SIZE;) {
            if (IsBitSet(abBitMap, n)) {
                n++;
                continue;
            }
            const unsigned nStart = n;
            while (n < nBase + FIELD_SIZE && !IsBitSet(abBitMap, n)) {
                n++;
            }
            if (n - nStart > nBestLength) {
                nBestStart = nStart;
                nBestLength = n - nStart;
            }
        }
        char szUsed[16], szField[16];
        Grouped(nUsed, szUsed, sizeof szUsed);
        Grouped(FIELD_SIZE, szField, sizeof szField);
        if (nBestLength == 0) {
            fprintf(pOut, "field %u: %s of %s words used, no free word\n", nField, szUsed, szField);
        } else {
            fprintf(pOut, "field %u: %s of %s words used, largest free run %05o-%05o\n", nField, szUsed,
                    szField, nBestStart, nBestStart + nBestLength - 1);
        }
    }
}

// Text for the picture: XML's five special characters as entities, and
// every byte that is not printable ASCII as "?", so that the file stays
// well-formed whatever the name holds.
static void AddEscaped(OUTPUT_TEXT *pText, const char *p, size_t nMax)
{
    for (size_t i = 0; p[i] != '\0' && i < nMax; i++) {
        const unsigned char ch = static_cast<unsigned char>(p[i]);
        switch (ch) {
        case '&':  AddString(pText, "&amp;");  break;
        case '<':  AddString(pText, "&lt;");   break;
        case '>':  AddString(pText, "&gt;");   break;
        case '"':  AddString(pText, "&quot;"); break;
        case '\'': AddString(pText, "&apos;"); break;
        default: {
            const char chShown = (ch >= 040 && ch < 0177) ? static_cast<char>(ch) : '?';
            AddText(pText, &chShown, 1);
            break;
        }
        }
    }
}

// A width in pixels of a number of words of a page's cell, exactly.
static void AddWidth(OUTPUT_TEXT *pText, unsigned nWords)
{
    constexpr unsigned WORDS_PER_PIXEL = PAGE_SIZE / CELL_WIDTH;   // 4
    AddFormat(pText, "%u.%02u", nWords / WORDS_PER_PIXEL, (nWords % WORDS_PER_PIXEL) * 100 / WORDS_PER_PIXEL);
}

// One page's cell: the free words as its ground, then the code and data
// words from its left edge and the pool words after them. The counts are
// also attributes, so that the picture can be read back by a program.
static void AddPageCell(OUTPUT_TEXT *pText, unsigned nField, unsigned nPage, unsigned nX, unsigned nY)
{
    const unsigned nFirst = nField * FIELD_SIZE + nPage * PAGE_SIZE;
    const unsigned nUsed = CountUsed(nFirst, PAGE_SIZE);
    const unsigned nPool = CountPool(nFirst, PAGE_SIZE);
    const unsigned nCode = nUsed - nPool;
    const unsigned nFree = PAGE_SIZE - nUsed;
    AddFormat(pText,
              "<g class=\"page\" data-field=\"%u\" data-page=\"%o\" data-first=\"%05o\" "
              "data-code=\"%u\" data-pool=\"%u\" data-free=\"%u\">"
              "<title>%05o-%05o: %u code and data, %u literal pool, %u free</title>\n",
              nField, nPage, nFirst, nCode, nPool, nFree, nFirst, nFirst + PAGE_SIZE - 1, nCode, nPool, nFree);
    AddFormat(pText, "  <rect class=\"free\" x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\" fill=\"%s\" stroke=\"#999999\"/>\n",
              nX, nY, CELL_WIDTH, CELL_HEIGHT, szFreeColour);
    if (nCode > 0) {
        AddFormat(pText, "  <rect class=\"code\" x=\"%u\" y=\"%u\" width=\"", nX, nY);
        AddWidth(pText, nCode);
        AddFormat(pText, "\" height=\"%u\" fill=\"%s\"/>\n", CELL_HEIGHT, szCodeColour);
    }
    if (nPool > 0) {
        AddString(pText, "  <rect class=\"pool\" x=\"");
        // The pool's cell starts where the code's ends: nX plus its width.
        AddWidth(pText, nX * (PAGE_SIZE / CELL_WIDTH) + nCode);
        AddFormat(pText, "\" y=\"%u\" width=\"", nY);
        AddWidth(pText, nPool);
        AddFormat(pText, "\" height=\"%u\" fill=\"%s\"/>\n", CELL_HEIGHT, szPoolColour);
    }
    AddString(pText, "</g>\n");
}

BOOLEAN WriteMemoryPicture(const char *pFileName, const char *pProgramName)
{
    unsigned anFields[FIELD_COUNT];
    unsigned nBands = 0;
    for (unsigned nField = 0; nField < FIELD_COUNT; nField++) {
        if (CountUsed(nField * FIELD_SIZE, FIELD_SIZE) > 0) {
            anFields[nBands++] = nField;
        }
    }
    const unsigned nWidth = PICTURE_LEFT + PAGES_PER_FIELD * CELL_WIDTH + PICTURE_RIGHT;
    const unsigned nBandsHeight = (nBands > 0 ? nBands : 1) * (CELL_HEIGHT + BAND_GAP);
    const unsigned nHeight = PICTURE_TOP + nBandsHeight + LEGEND_HEIGHT;
    char szDate[16], szTime[16];
    GetSystemDate(szDate);
    GetSystemTime(szTime);

    OUTPUT_TEXT text;
    StartText(&text);
    AddString(&text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    AddFormat(&text,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%u\" height=\"%u\" viewBox=\"0 0 %u %u\" "
              "font-family=\"monospace\" font-size=\"11\">\n",
              nWidth, nHeight, nWidth, nHeight);
    AddString(&text, "<title>");
    AddEscaped(&text, pProgramName, NAME_SHOWN_MAX);
    AddFormat(&text, ": memory used, %s %s</title>\n", szDate, szTime);
    AddFormat(&text, "<text class=\"title\" x=\"%u\" y=\"20\" font-size=\"14\">", PICTURE_LEFT);
    AddEscaped(&text, pProgramName, NAME_SHOWN_MAX);
    AddFormat(&text, ": memory used, %s %s</text>\n", szDate, szTime);

    // The axis: each page's number, octal, over its column.
    AddFormat(&text, "<text x=\"8\" y=\"%u\">page</text>\n", PICTURE_TOP - 8);
    for (unsigned nPage = 0; nPage < PAGES_PER_FIELD; nPage++) {
        AddFormat(&text, "<text class=\"axis\" x=\"%u\" y=\"%u\" text-anchor=\"middle\">%o</text>\n",
                  PICTURE_LEFT + nPage * CELL_WIDTH + CELL_WIDTH / 2, PICTURE_TOP - 8, nPage);
    }

    for (unsigned nBand = 0; nBand < nBands; nBand++) {
        const unsigned nField = anFields[nBand];
        const unsigned nY = PICTURE_TOP + nBand * (CELL_HEIGHT + BAND_GAP);
        AddFormat(&text, "<g class=\"field\" data-field=\"%u\" data-used=\"%u\">\n", nField,
                  CountUsed(nField * FIELD_SIZE, FIELD_SIZE));
        AddFormat(&text, "<text x=\"8\" y=\"%u\">field %u</text>\n", nY + CELL_HEIGHT / 2 + 4, nField);
        for (unsigned nPage = 0; nPage < PAGES_PER_FIELD; nPage++) {
            AddPageCell(&text, nField, nPage, PICTURE_LEFT + nPage * CELL_WIDTH, nY);
        }
        AddString(&text, "</g>\n");
    }
    if (nBands == 0) {
        AddFormat(&text, "<text x=\"%u\" y=\"%u\">no word used</text>\n", PICTURE_LEFT,
                  PICTURE_TOP + CELL_HEIGHT / 2 + 4);
    }

    const unsigned nLegendY = PICTURE_TOP + nBandsHeight + 8;
    const struct {
        const char *pColour;
        const char *pText;
    } aLegend[] = {
        {szCodeColour, "code and data"},
        {szPoolColour, "literal pool"},
        {szFreeColour, "free"},
    };
    unsigned nX = PICTURE_LEFT;
    for (const auto &entry : aLegend) {
        AddFormat(&text, "<rect x=\"%u\" y=\"%u\" width=\"12\" height=\"12\" fill=\"%s\" stroke=\"#999999\"/>"
                         "<text x=\"%u\" y=\"%u\">%s</text>\n",
                  nX, nLegendY, entry.pColour, nX + 18, nLegendY + 10, entry.pText);
        nX += 150;
    }
    AddString(&text, "</svg>\n");

    BOOLEAN fWritten = WriteWholeFile(pFileName, &text);
    FreeText(&text);
    return fWritten;
}
