// source.cpp - the source file and the pass over it: opening, the full
// path shown in the listing, block reading cut into lines, line counting.
#include "source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host.h"
#include "messages.h"

uint16_t nPass;
STRING   szSourceFile;
STRING   szSourcePath;
FILE    *pSourceFile;
STRING   szSourceText;
uint32_t nSourceLine;
uint8_t  nLineMarks;
uint16_t nIncludeDepth;
uint64_t nSourceDigest;
uint16_t nSourceFileNumber;

// Every file read in the run, the main file first: the name as found
// (for -e lines and the listing's marks) and its identity (to number a file
// included again, and to see an .INCLUDE circle).
struct INPUT_FILE {
    STRING szName;
    dev_t  nDevice;
    ino_t  nInode;
};
static INPUT_FILE aInputFiles[MAX_INPUT_FILES + 1];
static uint16_t nInputFiles;

// The open files, the main file at level 0: while a file is included, its
// includer's line number waits here.
struct INPUT_LEVEL {
    FILE    *pFile;        // level 0 reads pSourceFile
    uint32_t nLine;        // the file's line number while a deeper one is read
    uint16_t nFile;        // its entry in aInputFiles
};
static INPUT_LEVEL aLevels[MAX_INCLUDE_DEPTH + 1];

static STRING aszIncludeDirs[MAX_INCLUDE_DIRS];
static int nIncludeDirs;
static STRING szGuardList;
static FILE *pPendingFile;       // opened by OpenInclude, read from EnterInclude on
static uint16_t nPendingFile;
static STRING szGuardBinary;
static int fdGuardList = -1;     // the open outputs, which no included file may be
static int fdGuardBinary = -1;

static void ResetDigest();


void OpenSource(const char *pName)
{
    // The source is read twice, and an endless device or a fifo (which
    // would also hold up the run until a writer comes) cannot be: only a
    // plain file is a source. Nothing is opened for it, input or output.
    struct stat st;
    if (stat(pName, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        FatalError("%s - source file %s is not a regular file\n", szProgramName, HostEscapedName(pName));
    }
    // Opened without waiting, in case it became a fifo since.
    int fd = HostOpenInput(pName);
    bool fPlain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    pSourceFile = fPlain ? fdopen(fd, "rb") : nullptr;
    // A directory opens on this host and reads as empty: it is no source.
    if (pSourceFile == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        FatalError("%s - unable to read %s\n", szProgramName, HostEscapedName(pName));
    }
    ResetSourceReader();
    nIncludeDepth = 0;
    nSourceFileNumber = 0;
    snprintf(aInputFiles[0].szName, sizeof aInputFiles[0].szName, "%s", pName);
    aInputFiles[0].nDevice = st.st_dev;
    aInputFiles[0].nInode = st.st_ino;
    nInputFiles = 1;
    aLevels[0].nFile = 0;
    fdGuardList = -1;
    fdGuardBinary = -1;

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
    while (nIncludeDepth > 0) {
        CloseInclude();
    }
    nSourceLine = 0;
    nSourceDigest = 0;
    ResetDigest();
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

struct READER {
    size_t nPos;                 // next byte of ab to hand out
    size_t nLength;              // valid bytes in ab
    // Per watched byte: an offset below nPos (already handed out), or the
    // first occurrence at or after nPos (nLength when there is none).
    size_t anNext[WATCHED_COUNT];
    size_t nFirstWatched;        // the least of anNext
    char   ab[SOURCE_BLOCK];
};

// One reader per open file: the including file's block and its place in it
// wait under the included one's.
static READER aReaders[MAX_INCLUDE_DEPTH + 1];
static READER *pReader = aReaders;

void ResetSourceReader()
{
    pReader->nPos = 0;
    pReader->nLength = 0;
}

// Where watched byte k next occurs at or after nFrom; nLength when nowhere.
static size_t FindWatched(size_t k, size_t nFrom)
{
    const void *p = memchr(pReader->ab + nFrom, aWatched[k].ch, pReader->nLength - nFrom);
    return (p != nullptr) ? static_cast<size_t>(static_cast<const char *>(p) - pReader->ab) : pReader->nLength;
}

// The digest of the bytes a pass reads, in the order read: the FNV-1a
// step (xor, then multiply by its prime) taken eight bytes at a time, each
// word then rotated so that its high bits reach the low ones of the next
// step, the words alternating between two lanes so that one lane's
// multiplication need not wait for the other's. Every step is a bijection
// of its lane, so any one changed byte changes the digest. Bytes short of
// a word wait for the next block; the digest so far is folded into
// nSourceDigest after every block.
constexpr uint64_t FNV_PRIME = 0x100000001B3ull;
constexpr unsigned DIGEST_ROTATION = 29;
constexpr unsigned WORD_BYTES = 8;
static uint64_t nDigestLaneA;
static uint64_t nDigestLaneB;
static bool     fDigestLaneB;           // the next whole word goes to lane B
static uint64_t nDigestPartial;         // bytes of the next word, the first lowest
static unsigned nDigestPartialBytes;

static void ResetDigest()
{
    nDigestLaneA = 0;
    nDigestLaneB = 0;
    fDigestLaneB = false;
    nDigestPartial = 0;
    nDigestPartialBytes = 0;
}

static uint64_t DigestStep(uint64_t nLane, uint64_t nWord)
{
    uint64_t n = (nLane ^ nWord) * FNV_PRIME;
    return (n << DIGEST_ROTATION) | (n >> (64 - DIGEST_ROTATION));
}

// The eight bytes at p as one word, the first lowest, on any host.
static uint64_t DigestWord(const uint8_t *p)
{
    uint64_t n = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(&n, p, sizeof n);            // the same word, in one load
#else
    for (unsigned k = 0; k < WORD_BYTES; k++) {
        n |= static_cast<uint64_t>(p[k]) << (8 * k);
    }
#endif
    return n;
}

static void DigestWholeWord(uint64_t nWord)
{
    if (fDigestLaneB) {
        nDigestLaneB = DigestStep(nDigestLaneB, nWord);
    } else {
        nDigestLaneA = DigestStep(nDigestLaneA, nWord);
    }
    fDigestLaneB = !fDigestLaneB;
}

static void DigestBytes(const char *p, size_t n)
{
    const uint8_t *pByte = reinterpret_cast<const uint8_t *>(p);
    size_t i = 0;
    for (; i < n && nDigestPartialBytes != 0; i++) {
        nDigestPartial |= static_cast<uint64_t>(pByte[i]) << (8 * nDigestPartialBytes);
        if (++nDigestPartialBytes == WORD_BYTES) {
            DigestWholeWord(nDigestPartial);
            nDigestPartial = 0;
            nDigestPartialBytes = 0;
        }
    }
    if (fDigestLaneB && n - i >= WORD_BYTES) {
        DigestWholeWord(DigestWord(pByte + i));
        i += WORD_BYTES;
    }
    if (!fDigestLaneB) {
        uint64_t a = nDigestLaneA, b = nDigestLaneB;
        for (; n - i >= 2 * WORD_BYTES; i += 2 * WORD_BYTES) {
            a = DigestStep(a, DigestWord(pByte + i));
            b = DigestStep(b, DigestWord(pByte + i + WORD_BYTES));
        }
        nDigestLaneA = a;
        nDigestLaneB = b;
    }
    if (n - i >= WORD_BYTES) {
        DigestWholeWord(DigestWord(pByte + i));
        i += WORD_BYTES;
    }
    for (; i < n; i++) {
        nDigestPartial |= static_cast<uint64_t>(pByte[i]) << (8 * nDigestPartialBytes);
        nDigestPartialBytes++;
    }
    nSourceDigest = DigestStep(DigestStep(DigestStep(nDigestLaneA, nDigestLaneB), nDigestPartial),
                               nDigestPartialBytes);
}

// True when a byte is waiting in the block, reading the next block if needed.
static bool SourceAvailable(FILE *pFile)
{
    if (pReader->nPos < pReader->nLength) {
        return true;
    }
    pReader->nPos = 0;
    // A failed read is no end of file: a program cut short at it would
    // assemble without a word of warning.
    ptrdiff_t cbRead = HostRead(fileno(pFile), pReader->ab, sizeof pReader->ab);
    if (cbRead < 0) {
        FatalError("%s - error reading %s\n", szProgramName, HostEscapedName(CurrentFileName()));
    }
    pReader->nLength = static_cast<size_t>(cbRead);
    // What the pass read, so that pass 2 can tell it read the same text.
    DigestBytes(pReader->ab, pReader->nLength);
    pReader->nFirstWatched = pReader->nLength;
    for (size_t k = 0; k < WATCHED_COUNT; k++) {
        pReader->anNext[k] = FindWatched(k, 0);
        if (pReader->anNext[k] < pReader->nFirstWatched) {
            pReader->nFirstWatched = pReader->anNext[k];
        }
    }
    return pReader->nLength > 0;
}

// Of the next nScan bytes: how many come before the first CR or Ctrl-Z
// (nScan when neither is among them), and the marks of those bytes.
static size_t ScanAhead(size_t nScan, uint8_t *pMarks)
{
    size_t nEnd = pReader->nPos + nScan;
    *pMarks = 0;
    if (pReader->nFirstWatched >= nEnd) {
        return nScan;               // most lines: none of them
    }
    pReader->nFirstWatched = pReader->nLength;
    for (size_t k = 0; k < WATCHED_COUNT; k++) {
        if (pReader->anNext[k] < pReader->nPos) {
            pReader->anNext[k] = FindWatched(k, pReader->nPos);
        }
        if (pReader->anNext[k] < pReader->nFirstWatched) {
            pReader->nFirstWatched = pReader->anNext[k];
        }
        if ((aWatched[k].nMark & BYTE_STOP) != 0 && pReader->anNext[k] < nEnd) {
            nEnd = pReader->anNext[k];
        }
    }
    uint8_t nMarks = 0;
    for (size_t k = 0; k < WATCHED_COUNT; k++) {
        if ((aWatched[k].nMark & BYTE_STOP) == 0 && pReader->anNext[k] < nEnd) {
            nMarks = static_cast<uint8_t>(nMarks | aWatched[k].nMark);
        }
    }
    *pMarks = nMarks;
    return nEnd - pReader->nPos;
}

// The line last read had a form feed in the part that was dropped.
static bool fTailFormFeed;

// Where the line at p ends: the bytes up to and including its first line
// feed when that lies among the first nRun, else 0. The bytes are copied
// to pLine (room nMax) as they are searched, 16 at a time where the host
// has such loads; SIZE_MAX when the search would read past the block's
// room (nAvail) or write past pLine's, and the caller searches itself.
static inline size_t CopyToLineEnd(const char *p, size_t nRun, size_t nAvail, char *pLine, size_t nMax)
{
#if defined(__SSE2__)
    constexpr size_t STEP = 16;
    const __m128i vLineFeed = _mm_set1_epi8('\n');
    for (size_t nOff = 0; nOff + STEP <= nAvail && nOff + STEP <= nMax; nOff += STEP) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + nOff));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pLine + nOff), v);
        unsigned nFound = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vLineFeed)));
        if (nFound != 0) {
            size_t nEnd = nOff + static_cast<size_t>(__builtin_ctz(nFound));
            return (nEnd < nRun) ? nEnd + 1 : 0;
        }
        if (nOff + STEP >= nRun) {
            return 0;
        }
    }
#else
    (void)p; (void)nRun; (void)nAvail; (void)pLine; (void)nMax;
#endif
    return SIZE_MAX;
}

// Most lines: whole in the block, within the room, and without a watched
// byte: one search for the line end and one copy. False leaves the line
// to the careful way, nothing of the block taken.
static inline bool QuickLine(char *pLine, int nMax)
{
    if (nMax > 1 && pReader->nPos < pReader->nLength) {
        const char *p = pReader->ab + pReader->nPos;
        size_t nRun = pReader->nLength - pReader->nPos;
        if (nRun > static_cast<size_t>(nMax - 1)) {
            nRun = static_cast<size_t>(nMax - 1);
        }
        size_t nScan = CopyToLineEnd(p, nRun, SOURCE_BLOCK - pReader->nPos, pLine, static_cast<size_t>(nMax));
        if (nScan == SIZE_MAX) {
            const char *pEnd = static_cast<const char *>(memchr(p, '\n', nRun));
            nScan = (pEnd != nullptr) ? static_cast<size_t>(pEnd - p) + 1 : 0;
            if (nScan != 0) {
                memcpy(pLine, p, nScan);
            }
        }
        if (nScan != 0) {
            if (pReader->nFirstWatched >= pReader->nPos + nScan) {
                pLine[nScan] = '\0';
                pReader->nPos += nScan;
                fTailFormFeed = false;
                nLineMarks = 0;
                return true;
            }
        }
    }
    return false;
}

// Any line, byte run by byte run: the watched bytes handled as they come,
// the block read on as it runs out, a long line's tail dropped.
static BOOLEAN ReadCarefully(FILE *pFile, char *pLine, int nMax, BOOLEAN *pfCut)
{
    *pfCut = FALSE;
    size_t nStored = 0;
    size_t nLimit = (nMax > 0) ? static_cast<size_t>(nMax - 1) : 0;
    uint8_t nMarks = 0;
    while (nStored < nLimit && SourceAvailable(pFile)) {
        // A plain run up to the line end is copied as it is; a CR or
        // Ctrl-Z in it is handled below.
        const char *p = pReader->ab + pReader->nPos;
        size_t nRun = pReader->nLength - pReader->nPos;
        if (nRun > nLimit - nStored) {
            nRun = nLimit - nStored;
        }
        const char *pEnd = static_cast<const char *>(memchr(p, '\n', nRun));
        size_t nScan = (pEnd != nullptr) ? static_cast<size_t>(pEnd - p) + 1 : nRun;
        uint8_t nRunMarks = 0;
        size_t i = ScanAhead(nScan, &nRunMarks);
        memcpy(pLine + nStored, p, i);
        nStored += i;
        pReader->nPos += i;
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
        pReader->nPos++;
        if (!SourceAvailable(pFile) || pReader->ab[pReader->nPos] != '\n') {
            pLine[nStored++] = '\r';
            continue;
        }
        pReader->nPos++;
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
            char ch = pReader->ab[pReader->nPos];
            if (ch == CH_CTRL_Z) {
                break;
            }
            pReader->nPos++;
            if (ch == '\n') {
                break;
            }
            if (ch == CH_FORM_FEED) {
                fTailFormFeed = true;
                nMarks = static_cast<uint8_t>(nMarks | MARK_FORM_FEED);
            }
            if (ch == '\r' && SourceAvailable(pFile) && pReader->ab[pReader->nPos] == '\n') {
                pReader->nPos++;
                break;
            }
            *pfCut = TRUE;
        }
    }
    nLineMarks = nMarks;
    return (nStored > 0) ? TRUE : FALSE;
}

BOOLEAN ReadSourceLine(FILE *pFile, char *pLine, int nMax, BOOLEAN *pfCut)
{
    if (QuickLine(pLine, nMax)) {
        *pfCut = FALSE;
        return TRUE;
    }
    return ReadCarefully(pFile, pLine, nMax, pfCut);
}

BOOLEAN NextSourceLine()
{
    if (QuickLine(szSourceText, STRING_SIZE)) {
        nSourceLine++;
        return TRUE;
    }
    BOOLEAN fCut = FALSE;
    FILE *pFile = (nIncludeDepth == 0) ? pSourceFile : aLevels[nIncludeDepth].pFile;
    if (!ReadCarefully(pFile, szSourceText, STRING_SIZE, &fCut)) {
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

// ---- Included files --------------------------------------------------------

void ClearIncludeDirectories()
{
    nIncludeDirs = 0;
}

BOOLEAN AddIncludeDirectory(const char *pDirectory)
{
    if (nIncludeDirs >= MAX_INCLUDE_DIRS) {
        return FALSE;
    }
    snprintf(aszIncludeDirs[nIncludeDirs++], STRING_SIZE, "%s", pDirectory);
    return TRUE;
}

void GuardOutputs(const char *pListName, int fdList, const char *pBinaryName, int fdBinary)
{
    snprintf(szGuardList, sizeof szGuardList, "%s", pListName);
    snprintf(szGuardBinary, sizeof szGuardBinary, "%s", pBinaryName);
    fdGuardList = fdList;
    fdGuardBinary = fdBinary;
}

const char *CurrentFileName()
{
    return aInputFiles[nSourceFileNumber].szName;
}

uint16_t CountInputFiles()
{
    return nInputFiles;
}

const char *InputFileName(uint16_t nFile)
{
    return (nFile < nInputFiles) ? aInputFiles[nFile].szName : "";
}

// Why the host could not open a candidate that is there, when that is no
// matter of the file (no descriptor or memory left); 0 otherwise.
static int nIncludeError;

const char *IncludeError()
{
    return strerror(nIncludeError);
}

// Opens a candidate for an included file: a plain file that can be read.
// A fifo or a device is judged before anything waits for it.
static FILE *OpenCandidate(const char *pPath, struct stat *pStat)
{
    int fd = HostOpenInput(pPath);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
            nIncludeError = errno;
        }
        return nullptr;
    }
    FILE *pFile = nullptr;
    if (fstat(fd, pStat) == 0 && S_ISREG(pStat->st_mode)) {
        pFile = fdopen(fd, "rb");
        if (pFile == nullptr) {
            nIncludeError = errno;
        }
    }
    if (pFile == nullptr) {
        close(fd);
    }
    return pFile;
}

// Joins a directory and a name into pOut; false when it does not fit.
static bool JoinPath(const char *pDirectory, size_t nDirectory, const char *pName, char *pOut)
{
    const char *pSlash = (nDirectory > 0 && pDirectory[nDirectory - 1] != '/') ? "/" : "";
    int nLength = snprintf(pOut, STRING_SIZE, "%.*s%s%s", static_cast<int>(nDirectory), pDirectory, pSlash, pName);
    return nLength >= 0 && nLength < STRING_SIZE;
}

// Appends a text to a chain of names, cut where it is full.
static void AppendChain(char *pChain, size_t nChain, const char *pText)
{
    size_t nLength = strnlen(pChain, nChain);
    if (nLength + 1 < nChain) {
        snprintf(pChain + nLength, nChain - nLength, "%s", pText);
    }
}

INCLUDE_RESULT OpenInclude(const char *pName, char *pChain, size_t nChain)
{
    if (nChain > 0) {
        pChain[0] = '\0';
    }
    nIncludeError = 0;
    STRING szFound;
    struct stat st;
    FILE *pFile = nullptr;
    if (pName[0] == '/') {
        if (strlen(pName) < sizeof szFound) {
            snprintf(szFound, sizeof szFound, "%s", pName);
            pFile = OpenCandidate(szFound, &st);
        }
    } else {
        // Beside the file that includes it, as that file was found; then in
        // each -I directory in the order given.
        const char *pIncluder = CurrentFileName();
        const char *pSlash = strrchr(pIncluder, '/');
        size_t nDirectory = (pSlash != nullptr) ? static_cast<size_t>(pSlash - pIncluder) + 1 : 0;
        if (JoinPath(pIncluder, nDirectory, pName, szFound)) {
            pFile = OpenCandidate(szFound, &st);
        }
        for (int i = 0; pFile == nullptr && i < nIncludeDirs; i++) {
            if (JoinPath(aszIncludeDirs[i], strlen(aszIncludeDirs[i]), pName, szFound)) {
                pFile = OpenCandidate(szFound, &st);
            }
        }
    }
    if (pFile == nullptr) {
        return (nIncludeError != 0) ? INCLUDE_FAILED : INCLUDE_UNREADABLE;
    }

    for (int nLevel = 0; nLevel <= nIncludeDepth; nLevel++) {
        const INPUT_FILE *pOpen = &aInputFiles[aLevels[nLevel].nFile];
        if (pOpen->nDevice == st.st_dev && pOpen->nInode == st.st_ino) {
            for (int i = nLevel; i <= nIncludeDepth; i++) {
                AppendChain(pChain, nChain, aInputFiles[aLevels[i].nFile].szName);
                AppendChain(pChain, nChain, " > ");
            }
            AppendChain(pChain, nChain, szFound);
            fclose(pFile);
            return INCLUDE_CYCLE;
        }
    }
    if (nIncludeDepth >= MAX_INCLUDE_DEPTH) {
        fclose(pFile);
        return INCLUDE_TOO_DEEP;
    }
    // An output replaces its file (or is emptied) before the run ends: no
    // included file may be one, as the source may not.
    if (fdGuardList >= 0 && HostOutputClash(fdGuardList, fileno(pFile))) {
        FatalError("%s - listing file %s is the source file\n", szProgramName, HostEscapedName(szGuardList));
    }
    if (fdGuardBinary >= 0 && HostOutputClash(fdGuardBinary, fileno(pFile))) {
        FatalError("%s - binary file %s is the source file\n", szProgramName, HostEscapedName(szGuardBinary));
    }

    uint16_t nFile = 1;
    while (nFile < nInputFiles && (aInputFiles[nFile].nDevice != st.st_dev || aInputFiles[nFile].nInode != st.st_ino)) {
        nFile++;
    }
    if (nFile == nInputFiles) {
        if (nInputFiles > MAX_INPUT_FILES) {
            fclose(pFile);
            return INCLUDE_TOO_MANY;
        }
        snprintf(aInputFiles[nFile].szName, sizeof aInputFiles[nFile].szName, "%s", szFound);
        aInputFiles[nFile].nDevice = st.st_dev;
        aInputFiles[nFile].nInode = st.st_ino;
        nInputFiles++;
    }

    pPendingFile = pFile;
    nPendingFile = nFile;
    return INCLUDE_OPENED;
}

void EnterInclude()
{
    if (pPendingFile == nullptr) {
        return;
    }
    aLevels[nIncludeDepth].nLine = nSourceLine;
    nIncludeDepth++;
    aLevels[nIncludeDepth].pFile = pPendingFile;
    aLevels[nIncludeDepth].nLine = 0;
    aLevels[nIncludeDepth].nFile = nPendingFile;
    pPendingFile = nullptr;
    pReader = &aReaders[nIncludeDepth];
    ResetSourceReader();
    nSourceLine = 0;
    nSourceFileNumber = nPendingFile;
}

void CloseInclude()
{
    if (nIncludeDepth == 0) {
        return;
    }
    fclose(aLevels[nIncludeDepth].pFile);
    aLevels[nIncludeDepth].pFile = nullptr;
    nIncludeDepth--;
    pReader = &aReaders[nIncludeDepth];
    nSourceLine = aLevels[nIncludeDepth].nLine;
    nSourceFileNumber = aLevels[nIncludeDepth].nFile;
}
