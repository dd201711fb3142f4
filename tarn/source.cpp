// source.cpp - the source file and the pass over it: opening, the full
// path shown in the listing, block reading cut into lines, line counting.
#include "source.h"

#include <sys/stat.h>

#include <cstring>

#include "host.h"
#include "messages.h"

uint16_t nPass;
STRING   szSourceFile;
STRING   szSourcePath;
FILE    *pSourceFile;
STRING   szSourceText;
uint32_t nSourceLine;
uint8_t  nLineMarks;

// The source as named, for the message of a failed read.
static STRING szReadName;

void OpenSource(const char *pName)
{
    // The source is read twice, and an endless device or a fifo (which
    // would also hold up the run until a writer comes) cannot be: only a
    // plain file is a source. Nothing is opened for it, input or output.
    struct stat st;
    if (stat(pName, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        FatalError("%s - source file %s is not a regular file\n", szProgramName, pName);
    }
    pSourceFile = fopen(pName, "rb");
    // A directory opens on this host and reads as empty: it is no source.
    if (pSourceFile != nullptr && (fstat(fileno(pSourceFile), &st) != 0 || !S_ISREG(st.st_mode))) {
        fclose(pSourceFile);
        pSourceFile = nullptr;
    }
    if (pSourceFile == nullptr) {
        FatalError("%s - unable to read %s\n", szProgramName, pName);
    }
    snprintf(szReadName, sizeof szReadName, "%s", pName);
    ResetSourceReader();

    // The shown path is the name's text folded against the current
    // directory, in upper case; it may name no existing directory on this
    // host. The outputs go beside the source as the file system finds it
    // (through links), in the path's own case. A path that cannot be
    // formed (or does not fit) keeps the name as typed.
    STRING szShown;
    if (!HostFoldPath(pName, szShown, sizeof szShown)) {
        snprintf(szShown, sizeof szShown, "%s", pName);
    }
    for (int i = 0; i < STRING_SIZE; i++) {
        szSourceFile[i] = ToUpper(szShown[i]);
        if (szShown[i] == '\0') {
            break;
        }
    }
    if (!HostResolvePath(pName, szSourcePath, sizeof szSourcePath)) {
        snprintf(szSourcePath, sizeof szSourcePath, "%s", szShown);
    }
}

void SetPass(uint16_t nNewPass)
{
    nPass = nNewPass;
}

void ResetSourcePass()
{
    nSourceLine = 0;
}

void RewindSource()
{
    if (fseek(pSourceFile, 0, SEEK_SET) != 0) {
        FatalError("%s - error rewinding source file\n", szProgramName);
    }
    clearerr(pSourceFile);
    ResetSourceReader();
}

void CloseSource()
{
    if (pSourceFile != nullptr) {
        fclose(pSourceFile);
        pSourceFile = nullptr;
    }
}

// ---- Lines ---------------------------------------------------------------

// The source is read in large blocks and cut into lines here: both passes
// read every line, and a library call per line cost more than the rest.
constexpr size_t SOURCE_BLOCK = 65536;

// The bytes that decide how a line is read or taken apart: CR and Ctrl-Z
// end a run of plain text (BYTE_STOP), the others give the line a mark.
// They are rare, so the reader keeps where each next occurs in the block
// instead of looking at every byte of every line for them.
constexpr uint8_t BYTE_STOP = 0200;

struct WATCHED_BYTE {
    char    ch;
    uint8_t nMark;
};

static constexpr WATCHED_BYTE aWatched[] = {
    {'\r', BYTE_STOP},
    {CH_CTRL_Z, BYTE_STOP},
    {CH_FORM_FEED, MARK_FORM_FEED},
    {'=', MARK_EQUALS},
    {':', MARK_COLON},
};
constexpr size_t WATCHED_COUNT = sizeof aWatched / sizeof aWatched[0];

static struct {
    size_t nPos;                 // next byte of ab to hand out
    size_t nLength;              // valid bytes in ab
    // Per watched byte: an offset below nPos (already handed out), or the
    // first occurrence at or after nPos (nLength when there is none).
    size_t anNext[WATCHED_COUNT];
    size_t nFirstWatched;        // the least of anNext
    char   ab[SOURCE_BLOCK];
} source;

void ResetSourceReader()
{
    source.nPos = 0;
    source.nLength = 0;
}

// Where watched byte k next occurs at or after nFrom; nLength when nowhere.
static size_t FindWatched(size_t k, size_t nFrom)
{
    const void *p = memchr(source.ab + nFrom, aWatched[k].ch, source.nLength - nFrom);
    return (p != nullptr) ? static_cast<size_t>(static_cast<const char *>(p) - source.ab) : source.nLength;
}

// True when a byte is waiting in the block, reading the next block if needed.
static bool SourceAvailable(FILE *pFile)
{
    if (source.nPos < source.nLength) {
        return true;
    }
    source.nPos = 0;
    // A failed read is no end of file: a program cut short at it would
    // assemble without a word of warning.
    ptrdiff_t cbRead = HostRead(fileno(pFile), source.ab, sizeof source.ab);
    if (cbRead < 0) {
        FatalError("%s - error reading %s\n", szProgramName, szReadName);
    }
    source.nLength = static_cast<size_t>(cbRead);
    source.nFirstWatched = source.nLength;
    for (size_t k = 0; k < WATCHED_COUNT; k++) {
        source.anNext[k] = FindWatched(k, 0);
        if (source.anNext[k] < source.nFirstWatched) {
            source.nFirstWatched = source.anNext[k];
        }
    }
    return source.nLength > 0;
}

// Of the next nScan bytes: how many come before the first CR or Ctrl-Z
// (nScan when neither is among them), and the marks of those bytes.
static size_t ScanAhead(size_t nScan, uint8_t *pMarks)
{
    size_t nEnd = source.nPos + nScan;
    *pMarks = 0;
    if (source.nFirstWatched >= nEnd) {
        return nScan;               // most lines: none of them
    }
    source.nFirstWatched = source.nLength;
    for (size_t k = 0; k < WATCHED_COUNT; k++) {
        if (source.anNext[k] < source.nPos) {
            source.anNext[k] = FindWatched(k, source.nPos);
        }
        if (source.anNext[k] < source.nFirstWatched) {
            source.nFirstWatched = source.anNext[k];
        }
        if ((aWatched[k].nMark & BYTE_STOP) != 0 && source.anNext[k] < nEnd) {
            nEnd = source.anNext[k];
        }
    }
    uint8_t nMarks = 0;
    for (size_t k = 0; k < WATCHED_COUNT; k++) {
        if ((aWatched[k].nMark & BYTE_STOP) == 0 && source.anNext[k] < nEnd) {
            nMarks = static_cast<uint8_t>(nMarks | aWatched[k].nMark);
        }
    }
    *pMarks = nMarks;
    return nEnd - source.nPos;
}

// The line last read had a form feed in the part that was dropped.
static bool fTailFormFeed;

BOOLEAN ReadSourceLine(FILE *pFile, char *pLine, int nMax, BOOLEAN *pfCut)
{
    *pfCut = FALSE;
    size_t nStored = 0;
    size_t nLimit = (nMax > 0) ? static_cast<size_t>(nMax - 1) : 0;
    uint8_t nMarks = 0;
    while (nStored < nLimit && SourceAvailable(pFile)) {
        // A plain run up to the line end is copied as it is; a CR or
        // Ctrl-Z in it is handled below.
        const char *p = source.ab + source.nPos;
        size_t nRun = source.nLength - source.nPos;
        if (nRun > nLimit - nStored) {
            nRun = nLimit - nStored;
        }
        const char *pEnd = static_cast<const char *>(memchr(p, '\n', nRun));
        size_t nScan = (pEnd != nullptr) ? static_cast<size_t>(pEnd - p) + 1 : nRun;
        uint8_t nRunMarks = 0;
        size_t i = ScanAhead(nScan, &nRunMarks);
        memcpy(pLine + nStored, p, i);
        nStored += i;
        source.nPos += i;
        nMarks = static_cast<uint8_t>(nMarks | nRunMarks);
        if (i == nScan) {
            // Plain text, up to and including a line end if there is one.
            if (pEnd != nullptr) {
                break;
            }
            continue;               // the block or the room is used up
        }
        char ch = p[i];
        if (ch == CH_CTRL_Z) {
            break;                  // left in place: every later read ends here too
        }
        // CR LF is one line end; a lone CR is an ordinary character.
        source.nPos++;
        if (!SourceAvailable(pFile) || source.ab[source.nPos] != '\n') {
            pLine[nStored++] = '\r';
            continue;
        }
        source.nPos++;
        pLine[nStored++] = '\n';
        break;
    }
    if (nMax > 0) {
        pLine[nStored] = '\0';
    }
    // A line longer than the room is one line all the same: the rest of it,
    // up to its line end, is read and dropped, so that no tail of a long
    // comment is ever taken for a statement and line numbers stay those of
    // the user's editor. A line that only just fits keeps its number too.
    // A form feed in the dropped part still asks for the new page.
    fTailFormFeed = false;
    if (nLimit > 0 && nStored == nLimit && pLine[nStored - 1] != '\n') {
        while (SourceAvailable(pFile)) {
            char ch = source.ab[source.nPos];
            if (ch == CH_CTRL_Z) {
                break;
            }
            source.nPos++;
            if (ch == '\n') {
                break;
            }
            if (ch == CH_FORM_FEED) {
                fTailFormFeed = true;
                nMarks = static_cast<uint8_t>(nMarks | MARK_FORM_FEED);
            }
            if (ch == '\r' && SourceAvailable(pFile) && source.ab[source.nPos] == '\n') {
                source.nPos++;
                break;
            }
            *pfCut = TRUE;
        }
    }
    nLineMarks = nMarks;
    return (nStored > 0) ? TRUE : FALSE;
}

BOOLEAN NextSourceLine()
{
    BOOLEAN fCut = FALSE;
    if (!ReadSourceLine(pSourceFile, szSourceText, STRING_SIZE, &fCut)) {
        return FALSE;
    }
    nSourceLine++;
    if (fCut) {
        FlagText(ET_LINE_TOO_LONG);     // the characters past the room are not assembled
    }
    return TRUE;
}

BOOLEAN CheckFormFeed()
{
    BOOLEAN fFound = fTailFormFeed ? TRUE : FALSE;
    char *pOut = szSourceText;
    for (const char *p = szSourceText; *p != '\0'; p++) {
        if (*p != CH_FORM_FEED) {
            *pOut++ = *p;
        } else {
            fFound = TRUE;
        }
    }
    *pOut = '\0';
    return fFound;
}
