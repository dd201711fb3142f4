// driver.cpp - the assembler's run: command line and files, the two passes,
// statement classification, the location counter, word output, literal pools.
#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "expressions.h"
#include "listing.h"
#include "pseudo_ops.h"
#include "symbols.h"
#include "tape.h"

const char *const szProgramName = "TARN";

uint16_t nPass;
STRING   szSourceFile;
STRING   szListFile;
STRING   szBinaryFile;
FILE    *pSourceFile;
FILE    *pListFile;
STRING   szSourceText;
uint16_t nSourceLine;
WORD     nPC;
WORD     nField;
WORD     nLiteralBase;
WORD     anLiteralData[LITERAL_SLOTS];

// The source's full path in its own case: the default listing and tape
// names are built from it (the upper-case form in szSourceFile is for
// display only and may name no existing directory on this host).
static STRING szSourcePath;

constexpr size_t FILE_BUFFER_SIZE = 65536;   // listing stream buffer
constexpr int CH_CTRL_Z = 032;     // ends a text file, as on the machine's hosts
constexpr int CH_FORM_FEED = 014;

void FatalError(const char *pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    vfprintf(stderr, pFormat, args);
    va_end(args);
    exit(1);
}

// ---- Command line and file names -----------------------------------------

// Copies a file name argument into its buffer, or ends the run with the
// message of that file when the name does not fit.
static void CopyName(char *pBuffer, const char *pArg, const char *pAction)
{
    if (strlen(pArg) >= static_cast<size_t>(STRING_SIZE)) {
        FatalError("%s - unable to %s %s\n", szProgramName, pAction, pArg);
    }
    snprintf(pBuffer, STRING_SIZE, "%s", pArg);
}

BOOLEAN ParseOptions(int argc, char *argv[])
{
    szBinaryFile[0] = '\0';
    szListFile[0] = '\0';
    szSourceFile[0] = '\0';

    for (int i = 1; i < argc; i++) {
        const char *pArg = argv[i];
        if (strcmp(pArg, "-l") == 0 || strcmp(pArg, "-b") == 0) {
            char *pTarget = (pArg[1] == 'l') ? szListFile : szBinaryFile;
            if (i + 1 >= argc || pTarget[0] != '\0') {
                return FALSE;
            }
            CopyName(pTarget, argv[++i], "write");
        } else if (pArg[0] == '-') {
            return FALSE;
        } else {
            if (szSourceFile[0] != '\0') {
                return FALSE;
            }
            CopyName(szSourceFile, pArg, "read");
        }
    }
    return (szSourceFile[0] != '\0') ? TRUE : FALSE;
}

// The parts of a file name. This host has no drive letters, so the drive
// part is always empty; slash and backslash both end a directory.
struct PATH_PARTS {
    STRING szDirectory;
    STRING szBase;
    STRING szExtension;
};

static void SplitPath(const char *pName, PATH_PARTS *pParts)
{
    size_t nLength = strlen(pName);
    size_t nDirEnd = 0;
    for (size_t i = 0; i < nLength; i++) {
        if (pName[i] == '/' || pName[i] == '\\') {
            nDirEnd = i + 1;
        }
    }
    size_t nExtStart = nLength;
    for (size_t i = nDirEnd; i < nLength; i++) {
        if (pName[i] == '.') {
            nExtStart = i;
        }
    }
    snprintf(pParts->szDirectory, STRING_SIZE, "%.*s", static_cast<int>(nDirEnd), pName);
    snprintf(pParts->szBase, STRING_SIZE, "%.*s", static_cast<int>(nExtStart - nDirEnd), pName + nDirEnd);
    snprintf(pParts->szExtension, STRING_SIZE, "%s", pName + nExtStart);
}

BOOLEAN DefaultFile(char *pFileName, const char *pRelatedName, const char *pDefaultType)
{
    PATH_PARTS given, related;
    SplitPath(pFileName, &given);
    SplitPath(pRelatedName, &related);

    STRING szResult;
    int nLength = snprintf(szResult, sizeof szResult, "%s%s%s",
                           given.szDirectory[0] ? given.szDirectory : related.szDirectory,
                           given.szBase[0] ? given.szBase : related.szBase,
                           given.szExtension[0] ? given.szExtension : pDefaultType);
    if (nLength < 0 || nLength >= STRING_SIZE) {
        return FALSE;
    }
    memcpy(pFileName, szResult, static_cast<size_t>(nLength) + 1);
    return TRUE;
}

// Resolves a name against the current directory into an absolute path,
// folding "." and ".." components by their text. False when it does not fit.
static BOOLEAN FullPath(const char *pName, char *pFull, size_t nMax)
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

void OpenFiles()
{
    if (!DefaultFile(szSourceFile, "", ".trn")) {
        FatalError("%s - unable to read %s\n", szProgramName, szSourceFile);
    }
    pSourceFile = fopen(szSourceFile, "rb");
    struct stat st;
    if (pSourceFile != nullptr && (fstat(fileno(pSourceFile), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(pSourceFile);
        pSourceFile = nullptr;
    }
    if (pSourceFile == nullptr) {
        FatalError("%s - unable to read %s\n", szProgramName, szSourceFile);
    }
    ResetSourceReader();

    // A path that cannot be formed (or does not fit) keeps the name as typed.
    if (!FullPath(szSourceFile, szSourcePath, sizeof szSourcePath)) {
        snprintf(szSourcePath, sizeof szSourcePath, "%s", szSourceFile);
    }
    for (int i = 0; i < STRING_SIZE; i++) {
        char ch = szSourcePath[i];
        szSourceFile[i] = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (ch == '\0') {
            break;
        }
    }

    if (!DefaultFile(szListFile, szSourcePath, ".lst")) {
        FatalError("%s - unable to write %s\n", szProgramName, szListFile);
    }
    pListFile = fopen(szListFile, "w");
    if (pListFile == nullptr) {
        FatalError("%s - unable to write %s\n", szProgramName, szListFile);
    }
    // The listing is several times the size of the source: a large buffer
    // saves most of its system calls.
    setvbuf(pListFile, nullptr, _IOFBF, FILE_BUFFER_SIZE);

    if (!DefaultFile(szBinaryFile, szSourcePath, ".bin")) {
        FatalError("%s - unable to write %s\n", szProgramName, szBinaryFile);
    }
    int fd = open(szBinaryFile, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || fd > INT16_MAX) {
        FatalError("%s - unable to write %s\n", szProgramName, szBinaryFile);
    }
    fdBinaryFile = static_cast<int16_t>(fd);

    cbBinaryData = 0;
    PunchLeader();
}

// ---- Reading the source ------------------------------------------------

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

BOOLEAN ReadSourceLine(FILE *pFile, char *pLine, int nMax)
{
    size_t nStored = 0;
    size_t nLimit = (nMax > 0) ? static_cast<size_t>(nMax - 1) : 0;
    while (nStored < nLimit && SourceAvailable(pFile)) {
        // Copy the run of plain characters, then look at what stopped it.
        const char *p = source.ab + source.nPos;
        size_t nRun = source.nLength - source.nPos;
        if (nRun > nLimit - nStored) {
            nRun = nLimit - nStored;
        }
        const char *pEnd = static_cast<const char *>(memchr(p, '\n', nRun));
        size_t nScan = (pEnd != nullptr) ? static_cast<size_t>(pEnd - p) + 1 : nRun;
        const char *pStop = static_cast<const char *>(memchr(p, '\r', nScan));
        const char *pCtrlZ = static_cast<const char *>(memchr(p, CH_CTRL_Z, nScan));
        if (pCtrlZ != nullptr && (pStop == nullptr || pCtrlZ < pStop)) {
            pStop = pCtrlZ;
        }
        if (pStop == nullptr) {
            // Plain text, up to and including a line end if there is one.
            memcpy(pLine + nStored, p, nScan);
            nStored += nScan;
            source.nPos += nScan;
            if (pEnd != nullptr) {
                break;
            }
            continue;               // the block or the room is used up
        }
        size_t i = static_cast<size_t>(pStop - p);
        memcpy(pLine + nStored, p, i);
        nStored += i;
        source.nPos += i;
        char ch = *pStop;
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
    return (nStored > 0) ? TRUE : FALSE;
}

// ---- One pass ------------------------------------------------------------

void ResetPass()
{
    nCPU = 0;
    nPC = 0200;
    nField = 0;
    nLiteralBase = nPC + PAGE_SIZE;
    nSourceLine = 0;
    nErrorCount = 0;
    fNewPage = TRUE;
    szErrorFlags[0] = '\0';
    szIgnoredErrors[0] = '\0';
    nPOPJ = 0;
    nPUSHJ = 0;
    nPOP = 0;
    nPUSH = 0;
    nLastBinaryAddress = NO_BINARY_ADDRESS;
    nBinaryChecksum = 0;
}

void Assemble()
{
    ResetPass();
    fprintf(stderr, "%s - %s, Pass %d\n", szProgramName, szSourceFile, nPass);

    while (ReadSourceLine(pSourceFile, szSourceText, STRING_SIZE)) {
        char *pText = szSourceText;
        nSourceLine++;
        CheckFormFeed();
        if (CheckDefinition()) {
            continue;
        }
        BOOLEAN fLabel = CheckLabel(&pText);
        if (IsEndOfStatement(SpanWhite(&pText))) {
            if (nPass == 2) {
                List(&nField, fLabel ? &nPC : nullptr, nullptr, TRUE);
            }
            continue;
        }
        if (CheckPseudoOp(&pText)) {
            continue;
        }
        WORD nValue = 0;
        if (nPass == 2) {
            // The word is what the evaluation leaves, also after an error.
            EvaluateExpression(&pText, &nValue);
        }
        // Pass 1 evaluates nothing, but moves the counter (and an empty
        // pool running over a page end) exactly as pass 2 does, so that
        // directives which test the pool agree between the passes.
        OutputCode(nValue, TRUE, TRUE);
    }
    if (nPass == 2) {
        DumpLiterals();
    }
}

void CheckFormFeed()
{
    if (strchr(szSourceText, CH_FORM_FEED) == nullptr) {
        return;
    }
    char *pOut = szSourceText;
    BOOLEAN fFound = FALSE;
    for (const char *p = szSourceText; *p != '\0'; p++) {
        if (*p == CH_FORM_FEED) {
            fFound = TRUE;
        } else {
            *pOut++ = *p;
        }
    }
    *pOut = '\0';
    if (fFound) {
        fNewPage = TRUE;
    }
}

BOOLEAN CheckDefinition()
{
    // Most lines hold no "=" at all, and those can be no definition.
    if (strchr(szSourceText, '=') == nullptr) {
        return FALSE;
    }
    char *pText = szSourceText;
    IDENTIFIER szName;
    if (!ScanName(&pText, szName, IDENTIFIER_SIZE) || SpanWhite(&pText) != '=') {
        return FALSE;
    }
    pText++;

    WORD nValue = 0;
    if (EvaluateExpression(&pText, &nValue) && !IsEndOfStatement(SpanWhite(&pText))) {
        Flag('X');
    }
    _SYMBOL *pSym = LookupSymbol(szName, TRUE);
    AddReference(pSym, TRUE);
    DefineSymbol(pSym, SYMBOL_EQUATE, nValue);
    if (nPass == 2) {
        List(nullptr, nullptr, &nValue, TRUE);
    }
    return TRUE;
}

BOOLEAN CheckLabel(char **pText)
{
    BOOLEAN fFound = FALSE;
    // A line without a colon has no label to find.
    if (strchr(*pText, ':') == nullptr) {
        return FALSE;
    }
    for (;;) {
        char *p = *pText;
        IDENTIFIER szName;
        if (!ScanName(&p, szName, IDENTIFIER_SIZE) || SpanWhite(&p) != ':') {
            return fFound;
        }
        *pText = p + 1;
        _SYMBOL *pSym = LookupSymbol(szName, TRUE);
        AddReference(pSym, TRUE);
        DefineSymbol(pSym, SYMBOL_LABEL, static_cast<int32_t>(nField) * FIELD_SIZE + nPC);
        fFound = TRUE;
    }
}

BOOLEAN CheckPseudoOp(char **pText)
{
    if (SpanWhite(pText) != '.') {
        return FALSE;
    }
    (*pText)++;

    IDENTIFIER szName;
    if (!ScanName(pText, szName, IDENTIFIER_SIZE)) {
        Flag('Z');
        if (nPass == 2) {
            List(nullptr, nullptr, nullptr, TRUE);
        }
        return TRUE;
    }
    char szKey[PSEUDO_KEY_SIZE];
    snprintf(szKey, sizeof szKey, ".%s", szName);
    _SYMBOL *pSym = LookupSymbol(szKey, TRUE);
    if (pSym->Type == SYMBOL_PSEUDO && pSym->pHandler != nullptr) {
        AddReference(pSym, FALSE);
        pSym->pHandler(*pText);
        return TRUE;
    }
    Flag('Z');
    AddReference(pSym, TRUE);
    if (nPass == 2) {
        List(nullptr, nullptr, nullptr, TRUE);
    }
    return TRUE;
}

// ---- Location counter, words and literals --------------------------------

BOOLEAN SetPC(WORD nNew)
{
    if (nNew > WORD_MASK) {
        Flag('A');
        return FALSE;
    }
    // The page of a counter that has run past 07777 is no page of the
    // field: every bit above the offset is compared, so leaving it places
    // the pool of the field's last page.
    if ((nNew & ~OFFSET_MASK) != (nPC & ~OFFSET_MASK) || nLiteralBase == nPC) {
        DumpLiterals();
        nLiteralBase = (nNew & PAGE_MASK) + PAGE_SIZE;
    }
    nPC = nNew;
    return TRUE;
}

BOOLEAN CarryEmptyPool()
{
    if (nPC < nLiteralBase) {
        return FALSE;
    }
    if ((nLiteralBase & OFFSET_MASK) == 0) {
        // Code ran over the end of the page: the empty pool goes with it.
        nLiteralBase = (nPC & PAGE_MASK) + PAGE_SIZE;
        return FALSE;
    }
    return TRUE;
}

void OutputCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource)
{
    if (CarryEmptyPool()) {
        Flag('P');          // the word still goes out, over a literal's address
    }
    // Code that has run past 07777 has no place in the field: each such
    // word is flagged 'A' and listed, but neither punched (the tape would
    // wrap it onto page 0 of the field) nor marked in the memory map.
    BOOLEAN fInField = (nPC <= WORD_MASK) ? TRUE : FALSE;
    if (!fInField) {
        Flag('A');
    }
    if (nPass == 2) {
        if (fList) {
            List(&nField, &nPC, &nCode, fSource);
        }
        if (fInField) {
            Punch(nPC, nCode);
            MarkBitMap(nField, nPC);
        }
    }
    // The counter stops at the top of its 16 bits rather than wrapping
    // back onto page 0, so such words keep their 'A'.
    if (nPC < UINT16_MAX) {
        nPC++;
    }
}

void DumpLiterals()
{
    if (nPass != 2) {
        return;
    }
    for (WORD nAddress = nLiteralBase; (nAddress & OFFSET_MASK) != 0; nAddress++) {
        WORD nValue = anLiteralData[nAddress & OFFSET_MASK];
        List(&nField, &nAddress, &nValue, FALSE);
        Punch(nAddress, nValue);
        MarkBitMap(nField, nAddress);
    }
}

BOOLEAN EvaluateLiteral(char **pText, WORD *pValue)
{
    (*pText)++;
    *pValue = 0;
    WORD nValue = 0;
    if (!EvaluateExpression(pText, &nValue) || **pText != ']') {
        Flag('X');
        return FALSE;
    }
    (*pText)++;

    for (WORD nAddress = nLiteralBase; (nAddress & OFFSET_MASK) != 0; nAddress++) {
        if (anLiteralData[nAddress & OFFSET_MASK] == nValue) {
            *pValue = nAddress;
            return TRUE;
        }
    }
    if (nLiteralBase <= nPC + 1) {
        Flag('P');
        return FALSE;
    }
    nLiteralBase--;
    anLiteralData[nLiteralBase & OFFSET_MASK] = nValue;
    *pValue = nLiteralBase;
    return TRUE;
}

// ---- The run -------------------------------------------------------------

// A listing cut short by a full disk must not pass as a finished
// assembly. With fClose the stream is closed as well.
static void CheckListFile(bool fClose)
{
    bool fFailed = ferror(pListFile) != 0;
    if (fClose) {
        fFailed = (fclose(pListFile) != 0) || fFailed;
        pListFile = nullptr;
    }
    if (fFailed) {
        FatalError("Error writing listing file. Assembly aborted.\n");
    }
}

int RunTarn(int argc, char *argv[])
{
    if (!ParseOptions(argc, argv)) {
        fprintf(stderr, "Usage: %s [-l listfile] [-b binaryfile] sourcefile\n", szProgramName);
        return 1;
    }
    fprintf(stderr, "%s - %s V%d.%02d GKW\n", szProgramName, szLanguageName, VERSION_MAJOR, VERSION_MINOR);

    InitializeSymbols();
    ClearBitMap();
    pFirstTOC = nullptr;
    pLastTOC = nullptr;
    OpenFiles();

    nPass = 1;
    Assemble();
    if (fseek(pSourceFile, 0, SEEK_SET) != 0) {
        FatalError("%s - error rewinding source file\n", szProgramName);
    }
    clearerr(pSourceFile);
    ResetSourceReader();
    nPass = 2;
    Assemble();
    CheckListFile(false);

    PunchChecksum();
    ListSummary();
    ListBitMap();
    SortSymbols();
    ListSymbols();
    ListTOC();

    fclose(pSourceFile);
    CheckListFile(true);
    close(fdBinaryFile);
    return 0;
}
