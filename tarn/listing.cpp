// listing.cpp - the paged listing and its error letters, the memory usage
// bits, the memory map, and the summary, symbol and contents reports.
#include "listing.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host.h"
#include "messages.h"
#include "source.h"
#include "symbols.h"

FILE    *pListFile;
STRING   szProgramTitle;
uint16_t nListPages;
uint16_t nLinesThisPage;
BOOLEAN  fNewPage;
uint8_t  abBitMap[BITMAP_BYTES];
uint8_t  abPhasedMap[BITMAP_BYTES];
uint8_t  abPoolMap[BITMAP_BYTES];
uint32_t nLettersShown;
_TOC    *pFirstTOC;
_TOC    *pLastTOC;

// With -e every flagged row is followed on the console by one line per
// letter, in the form editors and make read: SOURCE:LINE: error X: TEXT.
// The source's name is set only then.
static STRING szErrorSource;

// Inside a phased block a row's address is where its word runs; the row
// shows where it is loaded first.
static BOOLEAN fRowsPhased;
static int32_t nRowDisplacement;

// A build's own date (SOURCE_DATE_EPOCH), in UTC, in place of the clock:
// two builds of one tree then give the same listing and tape.
static BOOLEAN fFixedClock;
static time_t  tFixedClock;

constexpr int  DATE_TIME_SIZE   = 10;      // "DD-MON-YY" or "HH:MM:SS" and terminator
constexpr size_t FILE_BUFFER_SIZE = 262144;  // listing stream buffer: 9 writes for a 2.3 MB listing
constexpr int  MAP_LINE_WORDS   = 0100;    // words on one line of the map
constexpr int  MAP_PAGES        = 32;      // memory pages in a field
constexpr int  REFS_PER_LINE    = 8;       // references on a continuation line
constexpr int  SYMBOL_INDENT    = 20;      // width of name and value columns
constexpr uint32_t SYMBOL_PREFETCH_RECORD = 8;   // names ahead whose record is asked for
constexpr uint32_t SYMBOL_PREFETCH_REFS   = 4;   // names ahead whose references are asked for
constexpr int  TOC_LEADER_END   = 64;      // dot leaders stop here
constexpr int  TOC_TITLE_MAX    = TOC_TEXT_SIZE - 2;  // room for the odd-length space

static const char *const aszMonths[12] = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
};

// ---- The listing file --------------------------------------------------

// Rows for the listing are formed in place here (BeginRow) and handed to
// the stream a block at a time: a call of the stream per row cost a quarter of a
// row. Held rows belong to the stream they were formed for; whatever else
// writes the listing (ListStream) hands them over first, so that the file
// keeps the order of the writes.
constexpr size_t HELD_ROWS_SIZE = 65536;
static char   achHeldRows[HELD_ROWS_SIZE];
static size_t nHeldRows;
static FILE  *pHeldRowsFile;

static void DropHeldRows()
{
    nHeldRows = 0;
    pHeldRowsFile = nullptr;
}

void FlushListing()
{
    // Rows of a stream since replaced have nowhere to go.
    if (nHeldRows > 0 && pHeldRowsFile == pListFile && pListFile != nullptr) {
        fwrite_unlocked(achHeldRows, 1, nHeldRows, pListFile);
    }
    DropHeldRows();
}

// The listing stream, every held row handed to it: for the writers of
// the listing that do not form rows in place.
static FILE *ListStream()
{
    if (nHeldRows > 0) {
        FlushListing();
    }
    return pListFile;
}

BOOLEAN OpenListing(int fd)
{
    pListFile = fdopen(fd, "w");
    if (pListFile == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        return FALSE;
    }
    // The listing is several times the size of the source: a large buffer
    // saves most of its system calls. The buffer is given, since the
    // library sizes one of its own by the disk's block (4096 bytes),
    // whatever size is asked for.
    static char achListBuffer[FILE_BUFFER_SIZE];
    setvbuf(pListFile, achListBuffer, _IOFBF, sizeof achListBuffer);
    // A run that ends early (a fatal error) still hands its held rows to
    // the stream, which the library empties at the exit: a listing on a
    // device or a pipe shows every row made before the end.
    static bool fFlushAtExit = false;
    if (!fFlushAtExit) {
        fFlushAtExit = atexit(FlushListing) == 0;
    }
    return TRUE;
}

// A listing cut short by a full disk must not pass as a finished
// assembly. With fClose the stream is closed as well.
static void CheckListFile(bool fClose)
{
    FlushListing();
    bool fFailed = ferror(pListFile) != 0;
    if (fClose) {
        fFailed = (fclose(pListFile) != 0) || fFailed;
        pListFile = nullptr;
    }
    if (fFailed) {
        FatalError("Error writing listing file. Assembly aborted.\n");
    }
}

void EmptyListing()
{
    // Opened without emptying: until pass 1 has met every included file,
    // the listing might still be one of them.
    FlushListing();
    if (!HostEmptyOutput(fileno(pListFile))) {
        FatalError("Error writing listing file. Assembly aborted.\n");
    }
}

void CheckListing()
{
    CheckListFile(false);
}

void CloseListing()
{
    CheckListFile(true);
}

void ResetListing()
{
    DropHeldRows();
    szErrorSource[0] = '\0';
    szProgramTitle[0] = '\0';
    fFixedClock = FALSE;
    nListPages = 0;
    nLinesThisPage = 0;
    fNewPage = TRUE;
    ClearBitMap();
    // The entries of an earlier run in the same process are left to the
    // process's end, as every other record of the assembler.
    pFirstTOC = nullptr;
    pLastTOC = nullptr;
}

void ResetListingPass()
{
    fNewPage = TRUE;
    fRowsPhased = FALSE;
    nRowDisplacement = 0;
    nLettersShown = 0;
}

void AskNewPage()
{
    fNewPage = TRUE;
}

// ---- Pages and lines ---------------------------------------------------

void SetFixedClock(int64_t nSeconds)
{
    fFixedClock = TRUE;
    tFixedClock = static_cast<time_t>(nSeconds);
}

// Reads the local clock; a failure leaves a zeroed time rather than garbage.
// The conversion is kept for the second it was made in: a long listing
// starts many pages within one second.
static struct tm LocalNow()
{
    static time_t tLast = static_cast<time_t>(-1);
    static struct tm tmLast;
    if (fFixedClock) {
        struct tm tmFixed;
        memset(&tmFixed, 0, sizeof tmFixed);
        if (gmtime_r(&tFixedClock, &tmFixed) == nullptr) {
            tmFixed.tm_mday = 1;
        }
        return tmFixed;
    }
    time_t tNow = time(nullptr);
    if (tNow != tLast || tNow == static_cast<time_t>(-1)) {
        memset(&tmLast, 0, sizeof tmLast);
        if (localtime_r(&tNow, &tmLast) == nullptr) {
            memset(&tmLast, 0, sizeof tmLast);
            tmLast.tm_mday = 1;
        }
        tLast = tNow;
    }
    return tmLast;
}

void GetSystemDate(char *pText)
{
    struct tm tmNow = LocalNow();
    unsigned nMonth = static_cast<unsigned>(tmNow.tm_mon) % 12u;
    int nDay = static_cast<int>(static_cast<unsigned>(tmNow.tm_mday) % 100u);
    int nYear = static_cast<int>(static_cast<unsigned>(tmNow.tm_year + 1900) % 100u);
    // "%02d-%3s-%02d", formed by hand: every page header asks for it.
    static_assert(DATE_TIME_SIZE >= 10, "the date takes 9 characters and its end");
    const char *pMonth = aszMonths[nMonth];
    char achDate[10] = {static_cast<char>('0' + nDay / 10), static_cast<char>('0' + nDay % 10), '-',
                        pMonth[0], pMonth[1], pMonth[2], '-',
                        static_cast<char>('0' + nYear / 10), static_cast<char>('0' + nYear % 10), '\0'};
    memcpy(pText, achDate, sizeof achDate);
}

void GetSystemTime(char *pText)
{
    struct tm tmNow = LocalNow();
    int nHour = static_cast<int>(static_cast<unsigned>(tmNow.tm_hour) % 100u);
    int nMinute = static_cast<int>(static_cast<unsigned>(tmNow.tm_min) % 100u);
    int nSecond = static_cast<int>(static_cast<unsigned>(tmNow.tm_sec) % 100u);
    // "%02d:%02d:%02d", formed by hand as the date is.
    static_assert(DATE_TIME_SIZE >= 9, "the time takes 8 characters and its end");
    char achTime[9] = {static_cast<char>('0' + nHour / 10), static_cast<char>('0' + nHour % 10), ':',
                       static_cast<char>('0' + nMinute / 10), static_cast<char>('0' + nMinute % 10), ':',
                       static_cast<char>('0' + nSecond / 10), static_cast<char>('0' + nSecond % 10), '\0'};
    memcpy(pText, achTime, sizeof achTime);
}

// Rows are built in a buffer and written with one call: a large program's
// listing is mostly such rows, and formatted writes per column cost more
// than everything else the assembler does.
constexpr size_t ROW_SIZE = 2 * STRING_SIZE + 64;   // flags and source at most 255 each

// A row is formed either in its own room or straight in the rows held for
// the listing (see BeginRow); ach points to where it is formed.
struct ROW {
    char  *ach;
    size_t n;
    char   achOwn[ROW_SIZE];
};

// A row for hFile: rows of the listing are formed among the held rows
// (room for the longest row made first), any other in the row's own room.
static inline void BeginRow(ROW *pRow, FILE *hFile)
{
    pRow->n = 0;
    if (hFile == nullptr || hFile != pListFile) {
        pRow->ach = pRow->achOwn;
        return;
    }
    if (pHeldRowsFile != hFile || HELD_ROWS_SIZE - nHeldRows < ROW_SIZE) {
        FlushListing();
        pHeldRowsFile = hFile;
    }
    pRow->ach = achHeldRows + nHeldRows;
}

static void RowChars(ROW *pRow, const char *p, size_t nLength)
{
    size_t nRoom = ROW_SIZE - pRow->n;
    if (nLength > nRoom) {
        nLength = nRoom;
    }
    memcpy(pRow->ach + pRow->n, p, nLength);
    pRow->n += nLength;
}

static void RowChar(ROW *pRow, char ch)
{
    RowChars(pRow, &ch, 1);
}

static void RowSpaces(ROW *pRow, size_t nCount)
{
    if (nCount > ROW_SIZE - pRow->n) {
        nCount = ROW_SIZE - pRow->n;
    }
    memset(pRow->ach + pRow->n, ' ', nCount);
    pRow->n += nCount;
}

// N blanks, N known where the row is formed: one store, no call of memset.
template <size_t N>
static void RowBlanks(ROW *pRow)
{
    static_assert(N <= 8, "a few blanks at a time");
    if (ROW_SIZE - pRow->n < N) {
        RowSpaces(pRow, N);
        return;
    }
    memcpy(pRow->ach + pRow->n, "        ", N);
    pRow->n += N;
}

// A string left-aligned in nWidth columns, as "%-Ns": never cut.
static void RowPadded(ROW *pRow, const char *p, size_t nWidth)
{
    size_t nLength = strlen(p);
    RowChars(pRow, p, nLength);
    if (nLength < nWidth) {
        RowSpaces(pRow, nWidth - nLength);
    }
}

// The digits of nValue in base BASE.
template <unsigned BASE>
static size_t DigitCount(unsigned nValue)
{
    if (BASE == 10 && nValue < 100000) {
        // Line numbers: counted by comparison, no multiplication.
        return nValue < 10 ? 1 : nValue < 100 ? 2 : nValue < 1000 ? 3 : nValue < 10000 ? 4 : 5;
    }
    size_t nDigits = 1;
    for (uint64_t nPower = BASE; nPower <= nValue; nPower *= BASE) {
        nDigits++;
    }
    return nDigits;
}

// The digit pairs of a base, "00" up to the highest: a number is formed
// two digits a step (decimal line numbers, octal words).
template <unsigned BASE>
struct DIGIT_PAIRS {
    char ach[2 * BASE * BASE];
};

template <unsigned BASE>
constexpr DIGIT_PAIRS<BASE> MakeDigitPairs()
{
    DIGIT_PAIRS<BASE> pairs{};
    for (unsigned i = 0; i < BASE * BASE; i++) {
        pairs.ach[2 * i] = static_cast<char>('0' + i / BASE);
        pairs.ach[2 * i + 1] = static_cast<char>('0' + i % BASE);
    }
    return pairs;
}

static constexpr DIGIT_PAIRS<10> digitPairs = MakeDigitPairs<10>();
static constexpr DIGIT_PAIRS<8> octalPairs = MakeDigitPairs<8>();

// Writes the digits of nValue in base BASE right to left, ending before p.
template <unsigned BASE>
static void DigitsBefore(char *p, unsigned nValue)
{
    if (BASE == 10) {
        while (nValue >= 100) {
            p -= 2;
            memcpy(p, &digitPairs.ach[2 * (nValue % 100)], 2);
            nValue /= 100;
        }
        if (nValue >= 10) {
            memcpy(p - 2, &digitPairs.ach[2 * nValue], 2);
            return;
        }
        p[-1] = static_cast<char>('0' + nValue);
        return;
    }
    do {
        *--p = static_cast<char>('0' + nValue % BASE);
        nValue /= BASE;
    } while (nValue != 0);
}

// A number right-aligned in nWidth columns, padded with chPad, as "%Nd",
// "%0No" and the like: a wider number widens the column. Every listing
// row has several of these, so the digits are written straight into the
// row, right to left.
template <unsigned BASE>
static void RowNumber(ROW *pRow, unsigned nValue, size_t nWidth, char chPad)
{
    constexpr size_t SHORT_WIDTH = 8;
    if (BASE == 10 && chPad == ' ' && nWidth <= SHORT_WIDTH && nValue < 100000 &&
        ROW_SIZE - pRow->n >= SHORT_WIDTH) {
        // Line numbers and references, on every row: the column is blanked
        // in one store (its tail is written over by what follows) and the
        // digits are written into it.
        size_t nDigits = DigitCount<10>(nValue);
        size_t nTotal = (nDigits > nWidth) ? nDigits : nWidth;
        char *pStart = pRow->ach + pRow->n;
        memcpy(pStart, "        ", SHORT_WIDTH);
        DigitsBefore<10>(pStart + nTotal, nValue);
        pRow->n += nTotal;
        return;
    }
    size_t nDigits = DigitCount<BASE>(nValue);
    size_t nTotal = (nDigits > nWidth) ? nDigits : nWidth;
    if (nTotal > ROW_SIZE - pRow->n) {
        return;                     // rows are sized for their longest form
    }
    char *pStart = pRow->ach + pRow->n;
    memset(pStart, chPad, nTotal - nDigits);
    DigitsBefore<BASE>(pStart + nTotal, nValue);
    pRow->n += nTotal;
}

// A word in WIDTH octal digits with leading zeros, as "%0No": the listing's
// address and code columns. A value too wide for them takes the general way.
template <size_t WIDTH>
static void RowOctal(ROW *pRow, unsigned nValue)
{
    static_assert(WIDTH > 0 && WIDTH <= 10, "an unsigned holds at most 10 whole octal digits");
    if ((nValue >> (3 * WIDTH)) != 0 || ROW_SIZE - pRow->n < WIDTH) {
        RowNumber<8>(pRow, nValue, WIDTH, '0');
        return;
    }
    char *p = pRow->ach + pRow->n;
    size_t i = WIDTH;
    for (; i >= 2; i -= 2) {
        memcpy(p + i - 2, &octalPairs.ach[2 * (nValue & 077u)], 2);   // two digits a step
        nValue >>= 6;
    }
    if (i == 1) {
        p[0] = static_cast<char>('0' + (nValue & 7u));
    }
    pRow->n += WIDTH;
}

// A string right-aligned in nWidth columns, as "%Ns": never cut.
static void RowRight(ROW *pRow, const char *p, size_t nWidth)
{
    size_t nLength = strlen(p);
    if (nLength < nWidth) {
        RowSpaces(pRow, nWidth - nLength);
    }
    RowChars(pRow, p, nLength);
}

// A line as the listing and the cross-references name it, right-aligned in
// nWidth columns: its number alone in the main file, "F:LINE" in included
// file F.
static void RowLineNumber(ROW *pRow, uint16_t nFile, uint32_t nLine, size_t nWidth)
{
    if (nFile == 0) {
        RowNumber<10>(pRow, nLine, nWidth, ' ');
        return;
    }
    char szName[24];
    snprintf(szName, sizeof szName, "%u:%u", static_cast<unsigned>(nFile), static_cast<unsigned>(nLine));
    RowRight(pRow, szName, nWidth);
}

// The rows of the main file come in the order of their lines: the digits
// of the last one shown are kept, right-aligned in blanks, and counted up
// for the next, so that most rows form their number without a division.
// The room past the digits lets a row take SHORT_COLUMN characters at once.
constexpr size_t LINE_DIGITS = 10;          // every 32-bit line number
constexpr size_t SHORT_COLUMN = 8;
struct LINE_TEXT {
    uint32_t nLine;
    size_t   nDigits;
    char     ach[LINE_DIGITS + SHORT_COLUMN];
};
static LINE_TEXT lastLine = {0, 1, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '0',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};

static void FormLineText(uint32_t nLine)
{
    if (nLine == lastLine.nLine + 1 && nLine != 0) {
        // Below 9999999999 every carry stops inside the ten places.
        size_t i = LINE_DIGITS - 1;
        while (lastLine.ach[i] == '9') {
            lastLine.ach[i--] = '0';
        }
        lastLine.ach[i] = (lastLine.ach[i] == ' ') ? '1' : static_cast<char>(lastLine.ach[i] + 1);
        if (LINE_DIGITS - i > lastLine.nDigits) {
            lastLine.nDigits = LINE_DIGITS - i;
        }
    } else {
        memset(lastLine.ach, ' ', LINE_DIGITS);
        DigitsBefore<10>(lastLine.ach + LINE_DIGITS, nLine);
        lastLine.nDigits = DigitCount<10>(nLine);
    }
    lastLine.nLine = nLine;
}

// A main-file line number right-aligned in nWidth columns, as "%Nu".
static inline void RowMainLine(ROW *pRow, uint32_t nLine, size_t nWidth)
{
    if (nLine != lastLine.nLine) {
        FormLineText(nLine);
    }
    size_t nTotal = (lastLine.nDigits > nWidth) ? lastLine.nDigits : nWidth;
    if (nTotal <= SHORT_COLUMN && ROW_SIZE - pRow->n >= SHORT_COLUMN) {
        // One store of the column and some blanks past it, written over next.
        memcpy(pRow->ach + pRow->n, lastLine.ach + LINE_DIGITS - nTotal, SHORT_COLUMN);
        pRow->n += nTotal;
        return;
    }
    RowNumber<10>(pRow, nLine, nWidth, ' ');
}

// A row formed among the held rows joins them; any other is written out
// (after the held rows, when it goes to the listing). Either way the row
// starts again in its own room.
static inline void WriteRow(FILE *hFile, ROW *pRow)
{
    if (pRow->ach != pRow->achOwn) {
        nHeldRows += pRow->n;
    } else {
        if (hFile == pListFile) {
            hFile = ListStream();
        }
        fwrite_unlocked(pRow->ach, 1, pRow->n, hFile);
    }
    pRow->ach = pRow->achOwn;
    pRow->n = 0;
}

// A page header but its page number, kept as formed: a long listing
// starts many pages within one second and under one title, so it is
// formed again only when its date, time, title or source have changed.
struct PAGE_HEADER {
    bool   fFormed;
    char   szDate[DATE_TIME_SIZE];
    char   szTime[DATE_TIME_SIZE];
    STRING szTitle;
    STRING szSource;
    char   achFirst[ROW_SIZE];      // the first line up to its page number
    size_t nFirst;
    char   achSecond[ROW_SIZE];     // the title line and the blank lines after it
    size_t nSecond;
};
static PAGE_HEADER pageHeader;

static void FormPageHeader(const char *pDate, const char *pTime)
{
    PAGE_HEADER *pHeader = &pageHeader;
    memcpy(pHeader->szDate, pDate, DATE_TIME_SIZE);
    memcpy(pHeader->szTime, pTime, DATE_TIME_SIZE);
    memcpy(pHeader->szTitle, szProgramTitle, sizeof pHeader->szTitle);
    memcpy(pHeader->szSource, szSourceFile, sizeof pHeader->szSource);
    // The header is "\n%s - %s V%d.%02d GKW %30s%10s%7s%4d\n" (program,
    // language, version, date, time, "Page", number) and "%-60s%40s\n"
    // (title, source).
    ROW row;
    BeginRow(&row, nullptr);
    RowChar(&row, '\n');
    RowPadded(&row, szProgramName, 0);
    RowChars(&row, " - ", 3);
    RowPadded(&row, szLanguageName, 0);
    RowChars(&row, " V", 2);
    RowNumber<10>(&row, VERSION_MAJOR, 1, '0');
    RowChar(&row, '.');
    RowNumber<10>(&row, VERSION_MINOR, 2, '0');
    RowChars(&row, " GKW ", 5);
    RowRight(&row, pDate, 30);
    RowRight(&row, pTime, 10);
    RowRight(&row, "Page", 7);
    memcpy(pHeader->achFirst, row.ach, row.n);
    pHeader->nFirst = row.n;
    BeginRow(&row, nullptr);
    RowPadded(&row, szProgramTitle, 60);
    RowRight(&row, szSourceFile, 40);
    RowChars(&row, "\n\n\n", 3);
    memcpy(pHeader->achSecond, row.ach, row.n);
    pHeader->nSecond = row.n;
    pHeader->fFormed = true;
}

void NewPage()
{
    char szDate[DATE_TIME_SIZE] = {};      // compared whole with the kept ones
    char szTime[DATE_TIME_SIZE] = {};
    GetSystemDate(szDate);
    GetSystemTime(szTime);
    if (!pageHeader.fFormed || memcmp(szDate, pageHeader.szDate, DATE_TIME_SIZE) != 0 ||
        memcmp(szTime, pageHeader.szTime, DATE_TIME_SIZE) != 0 || strcmp(szProgramTitle, pageHeader.szTitle) != 0 ||
        strcmp(szSourceFile, pageHeader.szSource) != 0) {
        FormPageHeader(szDate, szTime);
    }

    // The first page of the file opens with its empty line only.
    ROW row;
    BeginRow(&row, nullptr);
    if (nListPages > 0) {
        RowChar(&row, CH_FORM_FEED);
    }
    nListPages++;
    RowChars(&row, pageHeader.achFirst, pageHeader.nFirst);
    RowNumber<10>(&row, nListPages, 4, ' ');
    RowChar(&row, '\n');
    WriteRow(pListFile, &row);
    RowChars(&row, pageHeader.achSecond, pageHeader.nSecond);
    WriteRow(pListFile, &row);
    nLinesThisPage = 1;
    fNewPage = FALSE;
}

// A listing row begins with the line's number (its file's too, for an
// included file), or blanks for a row no line stands on.
static inline void StartRow(ROW *pRow, FILE *hFile, BOOLEAN fSource)
{
    BeginRow(pRow, hFile);
    if (fSource) {
        if (nSourceFileNumber == 0) {
            RowMainLine(pRow, nSourceLine, 4);
        } else {
            RowLineNumber(pRow, nSourceFileNumber, nSourceLine, 4);
        }
    } else {
        RowBlanks<4>(pRow);
    }
}

// The columns after the line number of a row without letters: letters 4,
// field and address 5, blanks 4, code 4.
constexpr size_t PLAIN_COLUMNS = 17;
constexpr size_t PLAIN_ROOM = PLAIN_COLUMNS + 1 + STRING_SIZE + 1;   // tab, text, line end

// Four octal digits of a 12-bit word, two a step.
static void Octal4(char *p, unsigned nValue)
{
    memcpy(p, &octalPairs.ach[2 * ((nValue >> 6) & 077u)], 2);
    memcpy(p + 2, &octalPairs.ach[2 * (nValue & 077u)], 2);
}

// The field, address and word columns of a plain row, each word known to
// fit its column; a row without an address gets blanks there.
static inline char *PlainColumns(char *p, const WORD *pField, const WORD *pAddress, const WORD *pCode)
{
    memcpy(p, "                 ", PLAIN_COLUMNS);
    if (pField != nullptr) {
        p[4] = static_cast<char>('0' + *pField);
        Octal4(p + 5, *pAddress);
    }
    if (pCode != nullptr) {
        Octal4(p + 13, *pCode);
    }
    return p + PLAIN_COLUMNS;
}

// Most rows: no letters, outside a phased block, every word within its
// column. Their room is known to hold them, so their columns are stored
// without a check each; false leaves the row to the general way.
static bool PlainRow(ROW *pRow, const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource)
{
    bool fWhere = pField != nullptr && pAddress != nullptr;
    if (szErrorFlags[0] != '\0' || fRowsPhased || (fWhere && (*pField > 7 || *pAddress > WORD_MASK)) ||
        (pCode != nullptr && *pCode > WORD_MASK) || ROW_SIZE - pRow->n < PLAIN_ROOM) {
        return false;
    }
    char *p = pRow->ach + pRow->n;
    p = PlainColumns(p, fWhere ? pField : nullptr, pAddress, pCode);
    if (fSource) {
        *p++ = '\t';
        size_t nLength = strnlen(szSourceText, sizeof szSourceText);
        memcpy(p, szSourceText, nLength);
        p += nLength;
        if (nLength == 0 || szSourceText[nLength - 1] != '\n') {
            *p++ = '\n';
        }
    } else {
        *p++ = '\n';
    }
    pRow->n = static_cast<size_t>(p - pRow->ach);
    return true;
}

// Copies the current line to p, which has room for the whole buffer, and
// returns its length: the text up to its terminator, taken 16 bytes a
// step where the host has such loads (the bytes past it are written over
// by the rows that follow).
static inline size_t CopySourceText(char *p)
{
#if defined(__SSE2__)
    constexpr size_t STEP = 16;
    static_assert(sizeof szSourceText % STEP == 0, "the line's buffer is whole steps");
    const __m128i vZero = _mm_setzero_si128();
    for (size_t nOff = 0; nOff < sizeof szSourceText; nOff += STEP) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(szSourceText + nOff));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + nOff), v);
        unsigned nFound = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vZero)));
        if (nFound != 0) {
            return nOff + static_cast<size_t>(__builtin_ctz(nFound));
        }
    }
    return sizeof szSourceText;
#else
    size_t nLength = strnlen(szSourceText, sizeof szSourceText);
    memcpy(p, szSourceText, nLength);
    return nLength;
#endif
}

// Most rows of all: a plain row of the main file (or of no line) for the
// listing, with room among the held rows. It is formed there straight,
// without a row of its own or a check of room per column; false leaves
// the row to the general way.
static inline bool QuickRow(FILE *hList, const WORD *pField, const WORD *pAddress, const WORD *pCode,
                            BOOLEAN fSource)
{
    if (hList != pListFile || hList == nullptr || pHeldRowsFile != hList || HELD_ROWS_SIZE - nHeldRows < ROW_SIZE ||
        szErrorFlags[0] != '\0' || fRowsPhased || (fSource && nSourceFileNumber != 0)) {
        return false;
    }
    bool fWhere = pField != nullptr && pAddress != nullptr;
    if ((fWhere && (*pField > 7 || *pAddress > WORD_MASK)) || (pCode != nullptr && *pCode > WORD_MASK)) {
        return false;
    }
    char *p = achHeldRows + nHeldRows;
    if (fSource) {
        char *pLast = &lastLine.ach[LINE_DIGITS - 1];
        if (nSourceLine == lastLine.nLine + 1 && nSourceLine != 0 && *pLast >= '0' && *pLast < '9') {
            ++*pLast;               // the next line, no carry
            lastLine.nLine = nSourceLine;
        } else if (nSourceLine != lastLine.nLine) {
            FormLineText(nSourceLine);
        }
        size_t nTotal = (lastLine.nDigits > 4) ? lastLine.nDigits : 4;
        if (nTotal > SHORT_COLUMN) {
            return false;
        }
        // The column and some blanks past it, written over next.
        memcpy(p, lastLine.ach + LINE_DIGITS - nTotal, SHORT_COLUMN);
        p += nTotal;
    } else {
        memcpy(p, "    ", 4);
        p += 4;
    }
    p = PlainColumns(p, fWhere ? pField : nullptr, pAddress, pCode);
    if (fSource) {
        *p++ = '\t';
        size_t nLength = CopySourceText(p);
        p += nLength;
        if (nLength == 0 || szSourceText[nLength - 1] != '\n') {
            *p++ = '\n';
        }
    } else {
        *p++ = '\n';
    }
    nHeldRows = static_cast<size_t>(p - achHeldRows);
    return true;
}

static void GeneralRow(FILE *hList, const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource);

void ListLine(FILE *hList, const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource)
{
    if (!QuickRow(hList, pField, pAddress, pCode, fSource)) {
        GeneralRow(hList, pField, pAddress, pCode, fSource);
    }
}

// Any row: its own room when it is not for the listing, its letters, a
// phased block's two addresses, a line of an included file.
static __attribute__((noinline)) void GeneralRow(FILE *hList, const WORD *pField, const WORD *pAddress,
                                                 const WORD *pCode, BOOLEAN fSource)
{
    ROW row;
    StartRow(&row, hList, fSource);
    if (PlainRow(&row, pField, pAddress, pCode, fSource)) {
        WriteRow(hList, &row);
        return;
    }
    if (szErrorFlags[0] == '\0') {
        RowBlanks<4>(&row);         // most rows: no letters
    } else {
        RowPadded(&row, szErrorFlags, 4);
    }
    if (pField != nullptr && pAddress != nullptr && fRowsPhased) {
        // Load, then run address: "00400 6000 7300", the source at its tab.
        int32_t nLoad = static_cast<int32_t>(*pAddress) + nRowDisplacement;
        RowOctal<1>(&row, *pField);
        RowOctal<4>(&row, (nLoad < 0) ? 0u : static_cast<unsigned>(nLoad));
        RowChar(&row, ' ');
        RowOctal<4>(&row, *pAddress);
        RowChar(&row, ' ');
    } else if (pField != nullptr && pAddress != nullptr) {
        RowOctal<1>(&row, *pField);
        RowOctal<4>(&row, *pAddress);
        RowBlanks<4>(&row);
    } else {
        RowBlanks<5>(&row);
        RowBlanks<4>(&row);
    }
    if (pCode != nullptr) {
        RowOctal<4>(&row, *pCode);
    } else {
        RowBlanks<4>(&row);
    }
    if (fSource) {
        RowChar(&row, '\t');
        size_t nLength = strnlen(szSourceText, sizeof szSourceText);
        RowChars(&row, szSourceText, nLength);
        // A piece of an overlong line, or a last line without a line end,
        // still closes its own row so the next row starts on a line of its own.
        if (nLength == 0 || szSourceText[nLength - 1] != '\n') {
            RowChar(&row, '\n');
        }
    } else {
        RowChar(&row, '\n');
    }
    WriteRow(hList, &row);
}

void EnableErrorLines(const char *pSourceName)
{
    snprintf(szErrorSource, sizeof szErrorSource, "%s", pSourceName);
}

// A line of an included file is named by that file as it was found.
static const char *ErrorLineSource()
{
    return (nIncludeDepth > 0) ? CurrentFileName() : szErrorSource;
}

static void ListErrorLines()
{
    for (int i = 0; i < CountRaised(); i++) {
        HostPrintErrorLine(stderr, ErrorLineSource(), nSourceLine, RaisedLetter(i), RaisedText(i));
    }
}

// After a flagged row on the console: its letters are counted as shown,
// and with -e each gets its line.
static void ExplainLetters()
{
    nLettersShown += static_cast<uint32_t>(strlen(szErrorFlags));
    if (szErrorSource[0] != '\0') {
        ListErrorLines();
    }
}

// Counts the row about to be listed, starting a page when one is due.
static void CountListRow()
{
    nLinesThisPage++;
    if (nLinesThisPage > PAGE_LINES || fNewPage) {
        NewPage();
    }
}

// After a row: a flagged one goes to the console too, with its -e lines.
static void EchoFlaggedRow(ROW *pRow)
{
    if (szErrorFlags[0] != '\0') {
        fwrite(pRow->ach, 1, pRow->n, stderr);
        ExplainLetters();
    }
    ClearErrorFlags();
}

static void ListWarningLines()
{
    for (int i = 0; i < CountWarnings(); i++) {
        HostPrintWarningLine(stderr, ErrorLineSource(), nSourceLine, WarningText(i));
    }
}

static void ListOther(const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource);

void List(const WORD *pField, const WORD *pAddress, const WORD *pCode, BOOLEAN fSource)
{
    // Only pass 2 lists; the letters of pass 1 are dropped with its reset.
    if (nPass != 2) {
        return;
    }
    CountListRow();
    // Most rows: a quick row has no letters, so nothing of it goes to the
    // console but -e's warning lines.
    if (QuickRow(pListFile, pField, pAddress, pCode, fSource)) {
        if (szErrorSource[0] != '\0' && CountWarnings() > 0) {
            ListWarningLines();
        }
        ClearErrorFlags();
        return;
    }
    ListOther(pField, pAddress, pCode, fSource);
}

// Any other row, and its letters and warnings on the console.
static __attribute__((noinline)) void ListOther(const WORD *pField, const WORD *pAddress, const WORD *pCode,
                                                BOOLEAN fSource)
{
    GeneralRow(pListFile, pField, pAddress, pCode, fSource);
    if (szErrorFlags[0] != '\0') {
        ListLine(stderr, pField, pAddress, pCode, fSource);
        ExplainLetters();
    }
    // Warnings only with -e: without it the console stays as it was.
    if (szErrorSource[0] != '\0' && CountWarnings() > 0) {
        ListWarningLines();
    }
    ClearErrorFlags();
}

void ListMarked(const char *pMark, const char *pText, BOOLEAN fSource)
{
    if (nPass != 2) {
        return;
    }
    CountListRow();
    ROW row;
    StartRow(&row, nullptr, fSource);
    RowPadded(&row, szErrorFlags, 4);
    RowPadded(&row, pMark, 13);
    RowChar(&row, '\t');
    const char *pShown = fSource ? szSourceText : pText;
    size_t nLength = strnlen(pShown, STRING_SIZE);
    RowChars(&row, pShown, nLength);
    if (nLength == 0 || pShown[nLength - 1] != '\n') {
        RowChar(&row, '\n');
    }
    fwrite_unlocked(row.ach, 1, row.n, ListStream());
    EchoFlaggedRow(&row);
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
    memset(abPhasedMap, 0, sizeof abPhasedMap);
    memset(abPoolMap, 0, sizeof abPoolMap);
}

void SetListPhase(BOOLEAN fOn, int32_t nDisplacement)
{
    fRowsPhased = fOn;
    nRowDisplacement = fOn ? nDisplacement : 0;
}

// The byte of the map that holds a word, or null when the word is none of
// the machine's: a location counter run past 07777 at the end of a field
// (or a field number above 7) names no word, so no mark falls outside.
static uint8_t *MapByte(WORD nFieldNumber, WORD nAddress)
{
    if (nFieldNumber >= FIELD_COUNT || nAddress >= FIELD_SIZE) {
        return nullptr;
    }
    return &abBitMap[(static_cast<unsigned>(nFieldNumber) * FIELD_SIZE + nAddress) / 8];
}

void MarkBitMap(WORD nFieldNumber, WORD nAddress)
{
    uint8_t *pByte = MapByte(nFieldNumber, nAddress);
    if (pByte != nullptr) {
        *pByte = static_cast<uint8_t>(*pByte | (1u << (nAddress % 8)));
    }
}

void MarkPoolWord(WORD nFieldNumber, WORD nAddress)
{
    MarkBitMap(nFieldNumber, nAddress);
    if (MapByte(nFieldNumber, nAddress) != nullptr) {
        uint8_t *pByte = &abPoolMap[(static_cast<unsigned>(nFieldNumber) * FIELD_SIZE + nAddress) / 8];
        *pByte = static_cast<uint8_t>(*pByte | (1u << (nAddress % 8)));
    }
}

BOOLEAN IsMarked(WORD nFieldNumber, WORD nAddress)
{
    const uint8_t *pByte = MapByte(nFieldNumber, nAddress);
    return (pByte != nullptr && (*pByte & (1u << (nAddress % 8))) != 0) ? TRUE : FALSE;
}

void MarkPhasedWord(WORD nFieldNumber, WORD nAddress)
{
    const uint8_t *pByte = MapByte(nFieldNumber, nAddress);
    if (pByte != nullptr) {
        uint8_t *pPhased = &abPhasedMap[pByte - abBitMap];
        *pPhased = static_cast<uint8_t>(*pPhased | (1u << (nAddress % 8)));
    }
}

BOOLEAN IsPhasedWord(WORD nFieldNumber, WORD nAddress)
{
    const uint8_t *pByte = MapByte(nFieldNumber, nAddress);
    return (pByte != nullptr && (abPhasedMap[pByte - abBitMap] & (1u << (nAddress % 8))) != 0) ? TRUE : FALSE;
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

// A byte of the map as the report shows it: a blank, then its eight bits
// from the lowest word's on, "0" or "1".
constexpr size_t MAP_BYTE_COLUMN = 9;
struct MAP_BITS {
    char ach[256][MAP_BYTE_COLUMN];
};

static constexpr MAP_BITS MakeMapBits()
{
    MAP_BITS bits{};
    for (unsigned n = 0; n < 256; n++) {
        bits.ach[n][0] = ' ';
        for (unsigned nBit = 0; nBit < 8; nBit++) {
            bits.ach[n][1 + nBit] = static_cast<char>('0' + ((n >> nBit) & 1));
        }
    }
    return bits;
}

static constexpr MAP_BITS mapBits = MakeMapBits();

void ListBitMapLine(uint16_t nStart)
{
    ROW row;
    BeginRow(&row, nullptr);
    RowNumber<8>(&row, nStart, 5, '0');
    RowChar(&row, '/');
    unsigned nFirst = nStart / 8u;
    for (unsigned i = 0; i < MAP_LINE_WORDS / 8 && nFirst + i < static_cast<unsigned>(BITMAP_BYTES); i++) {
        RowChars(&row, mapBits.ach[abBitMap[nFirst + i]], MAP_BYTE_COLUMN);
    }
    RowChar(&row, '\n');
    WriteRow(pListFile, &row);
}

void ListBitMap()
{
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", "Memory Map");
    AskNewPage();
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
            fputc('\n', ListStream());
        }
    }
    fputc('\n', ListStream());
}

// ---- Summary and symbol table -----------------------------------------

// One line of the summary, to the listing and then to the console, unless
// the run is quiet and the line reports nothing wrong.
static void SummaryLine(const char *pText, bool fWrong)
{
    fputs(pText, ListStream());
    if (!fQuiet || fWrong) {
        fputs(pText, stderr);
    }
}

void ListSummary(WORD nBreakField, WORD nBreakPC)
{
    nLinesThisPage = static_cast<uint16_t>(nLinesThisPage + 5);
    if (nLinesThisPage > PAGE_LINES) {
        NewPage();
    }
    fputs("\n\n\n", ListStream());
    char szLine[STRING_SIZE];
    unsigned nBreak = static_cast<uint16_t>(nBreakField * FIELD_SIZE + nBreakPC);
    snprintf(szLine, sizeof szLine, "%s - Program break is %05o\n", szProgramName, nBreak);
    SummaryLine(szLine, false);
    if (nErrorCount > 0) {
        snprintf(szLine, sizeof szLine, "%s - %u errors detected\n", szProgramName, static_cast<unsigned>(nErrorCount));
    } else {
        snprintf(szLine, sizeof szLine, "%s - No errors detected\n", szProgramName);
    }
    SummaryLine(szLine, nErrorCount > 0);
}

// Puts the name and value columns of a symbol's first line in the row; false
// when the symbol stays out of the report. Labels, undefined and multiply
// defined names are always listed; the other kinds only when referenced, so
// predefined names the program never uses stay out.
static bool ListSymbolStart(ROW *pRow, const _SYMBOL *pSym)
{
    const char *pName = (pSym->Name != nullptr) ? pSym->Name : "";
    unsigned nValue = static_cast<unsigned>(pSym->Value) & 0xFFFFu;
    switch (pSym->Type) {
    case SYMBOL_UNDEFINED:
    case SYMBOL_LABEL:
    case SYMBOL_MULTIPLE:
        break;
    case SYMBOL_PSEUDO:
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
        break;
    default:
        return false;
    }

    RowPadded(pRow, pName, 10);
    switch (pSym->Type) {
    case SYMBOL_UNDEFINED:
        RowChars(pRow, " -UDF-    ", 10);
        break;
    case SYMBOL_MULTIPLE:
        RowChars(pRow, " -MDF-    ", 10);
        break;
    case SYMBOL_PSEUDO:
        RowChars(pRow, " -POP-    ", 10);
        break;
    case SYMBOL_LABEL:          // field and address
        RowChar(pRow, ' ');
        RowNumber<8>(pRow, nValue, 5, '0');
        RowSpaces(pRow, 4);
        break;
    default:                    // a value or an instruction word
        RowSpaces(pRow, 2);
        RowNumber<8>(pRow, nValue, 4, '0');
        RowSpaces(pRow, 4);
        break;
    }
    return true;
}

// The numbers 0 to 999 in three columns, with leading zeros and right-
// aligned in blanks: a reference's line is formed three digits a step.
struct DIGIT_TRIPLES {
    char achZero[1000][3];
    char achBlank[1000][3];
};

static constexpr DIGIT_TRIPLES MakeDigitTriples()
{
    DIGIT_TRIPLES triples{};
    for (unsigned n = 0; n < 1000; n++) {
        char ach[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                       static_cast<char>('0' + n % 10)};
        for (unsigned i = 0; i < 3; i++) {
            triples.achZero[n][i] = ach[i];
            triples.achBlank[n][i] = ach[i];
        }
        if (n < 100) {
            triples.achBlank[n][0] = ' ';
        }
        if (n < 10) {
            triples.achBlank[n][1] = ' ';
        }
    }
    return triples;
}

static constexpr DIGIT_TRIPLES digitTriples = MakeDigitTriples();

// One reference of the report: its line right-aligned in six columns and
// "*" for a definition. Most are lines of the main file below 1000000,
// whose digits are written straight into the row, three a step.
static void ReferenceColumn(ROW *pRow, const _CREF *pRef)
{
    constexpr size_t REF_WIDTH = 6;
    unsigned nLine = pRef->nLine;
    if (pRef->nFile != 0 || nLine >= 1000000 || ROW_SIZE - pRow->n < SHORT_COLUMN) {
        RowLineNumber(pRow, pRef->nFile, pRef->nLine, REF_WIDTH);
        RowChar(pRow, pRef->fDefinition ? '*' : ' ');
        return;
    }
    char *p = pRow->ach + pRow->n;
    memcpy(p, "        ", SHORT_COLUMN);
    char *q = p + REF_WIDTH - 3;
    if (nLine < 1000) {
        memcpy(q, digitTriples.achBlank[nLine], 3);
    } else {
        unsigned nHigh = nLine / 1000;
        memcpy(q, digitTriples.achZero[nLine - nHigh * 1000], 3);
        memcpy(q - 3, digitTriples.achBlank[nHigh], 3);
    }
    p[REF_WIDTH] = pRef->fDefinition ? '*' : ' ';
    pRow->n += REF_WIDTH + 1;
}

void ListSymbols()
{
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", "Symbol Table");
    NewPage();
    AddTOC(szProgramTitle);
    for (uint32_t nSlot = 0; nSlot < nSymbolSlots; nSlot++) {
        const _SYMBOL *pSym = Symbols[nSlot];
        // In name order the records lie anywhere in memory: ask for the
        // ones a few names ahead, and their references, before they are
        // needed, or every name waits for memory (a quarter of the time
        // of a program of many names spelled at random).
        if (nSlot + SYMBOL_PREFETCH_RECORD < nSymbolSlots && Symbols[nSlot + SYMBOL_PREFETCH_RECORD] != nullptr) {
            const char *pAhead = reinterpret_cast<const char *>(Symbols[nSlot + SYMBOL_PREFETCH_RECORD]);
            __builtin_prefetch(pAhead);
            __builtin_prefetch(pAhead + sizeof(_SYMBOL) - 1);
        }
        if (nSlot + SYMBOL_PREFETCH_REFS < nSymbolSlots && Symbols[nSlot + SYMBOL_PREFETCH_REFS] != nullptr) {
            __builtin_prefetch(Symbols[nSlot + SYMBOL_PREFETCH_REFS]->pFirstRef);
        }
        ROW row;
        BeginRow(&row, nullptr);
        if (pSym == nullptr || !ListSymbolStart(&row, pSym)) {
            continue;
        }
        // The first line holds 7 references, each continuation line 8.
        unsigned nCount = 0;
        const _CREF *pEnd = EndOfReferences(pSym);
        for (const _CREF *pRef = pSym->pFirstRef; pRef != pEnd; pRef++) {
            nCount++;
            if (nCount % REFS_PER_LINE == 0) {
                RowChar(&row, '\n');
                WriteRow(pListFile, &row);
                CountReportLine();
                RowSpaces(&row, SYMBOL_INDENT);
            }
            ReferenceColumn(&row, pRef);
        }
        RowChar(&row, '\n');
        WriteRow(pListFile, &row);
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
        OutOfMemory();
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
        fprintf(ListStream(), "\t%s%4d\n", szText, pEntry->nPage);
    }
}
