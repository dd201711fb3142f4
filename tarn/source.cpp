// source.cpp - the source file and the pass over it: opening, the full
// path shown in the listing, block reading cut into lines, line counting.
#include "source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "messages.h"

uint16_t nPass;
STRING   szSourceFile;
STRING   szSourcePath;
FILE    *pSourceFile;
STRING   szSourceText;
uint32_t nSourceLine;
uint8_t  nLineMarks;

// ---- Paths ---------------------------------------------------------------

// Resolves a name against the current directory into an absolute path,
// folding "." and ".." components by their text. False when it does not fit.
BOOLEAN FullPath(const char *pName, char *pFull, size_t nMax)
{
    char szJoined[PATH_MAX + STRING_SIZE + 2];
    if (pName[0] == '/') {
        snprintf(szJoined, sizeof szJoined, "%s", pName);
    } else {
        char szCwd[PATH_MAX];
        if (getcwd(szCwd, sizeof szCwd) == nullptr) {
            return FALSE;
        }
        snprintf(szJoined, sizeof szJoined, "%s/%s", szCwd, pName);
    }

    char szOut[sizeof szJoined];
    size_t nOut = 0;
    const char *p = szJoined;
    while (*p != '\0') {
        while (*p == '/') {
            p++;
        }
        const char *pStart = p;
        while (*p != '\0' && *p != '/') {
            p++;
        }
        size_t nPart = static_cast<size_t>(p - pStart);
        if (nPart == 0 || (nPart == 1 && pStart[0] == '.')) {
            continue;
        }
        if (nPart == 2 && pStart[0] == '.' && pStart[1] == '.') {
            while (nOut > 0 && szOut[nOut - 1] != '/') {
                nOut--;
            }
            if (nOut > 0) {
                nOut--;         // the slash before the dropped component
            }
            continue;
        }
        if (nOut + 1 + nPart >= sizeof szOut) {
            return FALSE;
        }
        szOut[nOut++] = '/';
        memcpy(szOut + nOut, pStart, nPart);
        nOut += nPart;
    }
    if (nOut == 0) {
        szOut[nOut++] = '/';
    }
    szOut[nOut] = '\0';
    if (nOut >= nMax) {
        return FALSE;
    }
    memcpy(pFull, szOut, nOut + 1);
    return TRUE;
}

// The name as the file system resolves it: its directory with every link
// and "." or ".." followed, then its last part as written. Where the
// directory cannot be resolved, the folded text of the name stands in.
static BOOLEAN ResolvedPath(const char *pName, char *pOut, size_t nMax)
{
    const char *pSlash = strrchr(pName, '/');
    char szDirectory[PATH_MAX];
    const char *pBase = pName;
    if (pSlash == nullptr) {
        snprintf(szDirectory, sizeof szDirectory, ".");
    } else {
        pBase = pSlash + 1;
        size_t nLength = static_cast<size_t>(pSlash - pName);
        if (nLength >= sizeof szDirectory) {
            return FullPath(pName, pOut, nMax);
        }
        memcpy(szDirectory, pName, nLength);
        szDirectory[nLength] = '\0';
        if (nLength == 0) {
            snprintf(szDirectory, sizeof szDirectory, "/");
        }
    }
    char szReal[PATH_MAX];
    if (realpath(szDirectory, szReal) == nullptr) {
        return FullPath(pName, pOut, nMax);
    }
    const char *pJoin = (strcmp(szReal, "/") == 0) ? "" : "/";
    int nLength = snprintf(pOut, nMax, "%s%s%s", szReal, pJoin, pBase);
    return (nLength >= 0 && static_cast<size_t>(nLength) < nMax) ? TRUE : FALSE;
}

BOOLEAN SameFile(const char *pName1, const char *pName2)
{
    struct stat st1, st2;
    bool fExists1 = stat(pName1, &st1) == 0;
    bool fExists2 = stat(pName2, &st2) == 0;
    if (fExists1 || fExists2) {
        // Links count: two names of one file are one file. A device such
        // as /dev/null may take both outputs.
        return (fExists1 && fExists2 && S_ISREG(st1.st_mode) && st1.st_dev == st2.st_dev &&
                st1.st_ino == st2.st_ino) ? TRUE : FALSE;
    }
    char szPath1[PATH_MAX], szPath2[PATH_MAX];
    if (!ResolvedPath(pName1, szPath1, sizeof szPath1) || !ResolvedPath(pName2, szPath2, sizeof szPath2)) {
        return (strcmp(pName1, pName2) == 0) ? TRUE : FALSE;
    }
    return (strcmp(szPath1, szPath2) == 0) ? TRUE : FALSE;
}

void OpenStandardFiles()
{
    // Descriptors are handed out lowest first: with 0 to 2 held open, no
    // file opened later can become the console.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lower ones are open, so it comes back as fd; if it does not,
        // there is no console to say so on.
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
            exit(1);
        }
    }
}

void OpenSource(const char *pName)
{
    pSourceFile = fopen(pName, "rb");
    struct stat st;
    // A directory opens on this host and reads as empty: it is no source.
    if (pSourceFile != nullptr && (fstat(fileno(pSourceFile), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(pSourceFile);
        pSourceFile = nullptr;
    }
    if (pSourceFile == nullptr) {
        FatalError("%s - unable to read %s\n", szProgramName, pName);
    }
    ResetSourceReader();

    // The shown path is the name's text folded against the current
    // directory, in upper case; it may name no existing directory on this
    // host. The outputs go beside the source as the file system finds it
    // (through links), in the path's own case. A path that cannot be
    // formed (or does not fit) keeps the name as typed.
    STRING szShown;
    if (!FullPath(pName, szShown, sizeof szShown)) {
        snprintf(szShown, sizeof szShown, "%s", pName);
    }
    for (int i = 0; i < STRING_SIZE; i++) {
        szSourceFile[i] = ToUpper(szShown[i]);
        if (szShown[i] == '\0') {
            break;
        }
    }
    if (!ResolvedPath(pName, szSourcePath, sizeof szSourcePath)) {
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

static struct {
    size_t nPos;                 // next byte of ab to hand out
    size_t nLength;              // valid bytes in ab
    char   ab[SOURCE_BLOCK];
} source;

void ResetSourceReader()
{
    source.nPos = 0;
    source.nLength = 0;
}

// True when a byte is waiting in the block, reading the next block if needed.
static bool SourceAvailable(FILE *pFile)
{
    if (source.nPos < source.nLength) {
        return true;
    }
    source.nPos = 0;
    source.nLength = fread(source.ab, 1, sizeof source.ab, pFile);
    return source.nLength > 0;
}

// What the reader notes of each byte: the MARK_ bits, and BYTE_STOP for
// the bytes that end a run of plain text (CR and Ctrl-Z).
constexpr uint8_t BYTE_STOP = 0200;

struct BYTE_MARKS {
    uint8_t ab[256];
};

constexpr BYTE_MARKS MakeByteMarks()
{
    BYTE_MARKS marks{};
    marks.ab[static_cast<unsigned char>('\r')] = BYTE_STOP;
    marks.ab[static_cast<unsigned char>(CH_CTRL_Z)] = BYTE_STOP;
    marks.ab[static_cast<unsigned char>(CH_FORM_FEED)] = MARK_FORM_FEED;
    marks.ab[static_cast<unsigned char>('=')] = MARK_EQUALS;
    marks.ab[static_cast<unsigned char>(':')] = MARK_COLON;
    return marks;
}

static constexpr BYTE_MARKS byteMarks = MakeByteMarks();

// The marks of nLength bytes, in one pass and without a branch per byte.
static uint8_t MarksOf(const char *p, size_t nLength)
{
    uint8_t nMarks = 0;
    for (size_t i = 0; i < nLength; i++) {
        nMarks = static_cast<uint8_t>(nMarks | byteMarks.ab[static_cast<unsigned char>(p[i])]);
    }
    return nMarks;
}

BOOLEAN ReadSourceLine(FILE *pFile, char *pLine, int nMax, BOOLEAN *pfCut)
{
    *pfCut = FALSE;
    size_t nStored = 0;
    size_t nLimit = (nMax > 0) ? static_cast<size_t>(nMax - 1) : 0;
    uint8_t nMarks = 0;
    while (nStored < nLimit && SourceAvailable(pFile)) {
        // One look at each byte up to the line end: a plain run is copied
        // as it is; a CR or Ctrl-Z in it is handled below.
        const char *p = source.ab + source.nPos;
        size_t nRun = source.nLength - source.nPos;
        if (nRun > nLimit - nStored) {
            nRun = nLimit - nStored;
        }
        const char *pEnd = static_cast<const char *>(memchr(p, '\n', nRun));
        size_t nScan = (pEnd != nullptr) ? static_cast<size_t>(pEnd - p) + 1 : nRun;
        uint8_t nRunMarks = MarksOf(p, nScan);
        if ((nRunMarks & BYTE_STOP) == 0) {
            // Plain text, up to and including a line end if there is one.
            memcpy(pLine + nStored, p, nScan);
            nStored += nScan;
            source.nPos += nScan;
            nMarks = static_cast<uint8_t>(nMarks | nRunMarks);
            if (pEnd != nullptr) {
                break;
            }
            continue;               // the block or the room is used up
        }
        size_t i = 0;
        while ((byteMarks.ab[static_cast<unsigned char>(p[i])] & BYTE_STOP) == 0) {
            i++;
        }
        memcpy(pLine + nStored, p, i);
        nStored += i;
        source.nPos += i;
        nMarks = static_cast<uint8_t>(nMarks | MarksOf(p, i));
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
    BOOLEAN fFound = FALSE;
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
