// driver.cpp - the assembler's run: command line and file names, the two
// passes and their resets, and the classification of each source line.
#include "driver.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "expressions.h"
#include "host.h"
#include "inputs.h"
#include "listing.h"
#include "location.h"
#include "messages.h"
#include "pseudo_ops.h"
#include "source.h"
#include "symbols.h"
#include "tape.h"

STRING szSourceName;
STRING szListFile;
STRING szBinaryFile;
static BOOLEAN fErrorLines;   // -e: explained error lines on the console
static bool fOutputClosed;    // standard output was closed when the run began

// -D NAME[=value]: names defined before the first line of each pass.
constexpr int MAX_DEFINITIONS = 64;
struct DEFINITION {
    IDENTIFIER szName;
    WORD       nValue;
};
static DEFINITION aDefinitions[MAX_DEFINITIONS];
static int nDefinitions;

static const char szUsage[] =
    "Usage: %s [-e] [-q] [-D name[=value]]... [-I dir]... [-l listfile] [-b binaryfile] sourcefile\n";

// --help: what every argument and option means.
static const char *const aszHelp[] = {
    "Usage: tarn [-e] [-q] [-D name[=value]]... [-I dir]... [-l listfile] [-b binaryfile] sourcefile\n",
    "Assembles an IM6100/HM6120 program in two passes into a paged listing and a\n",
    "binary loader tape image.\n",
    "\n",
    "  sourcefile     the program; \".trn\" is added when the name has no extension\n",
    "  -l listfile    the listing; default: the source's name with \".lst\"\n",
    "  -b binaryfile  the tape image; default: the source's name with \".bin\"\n",
    "                 (parts missing from either name come from the source's)\n",
    "  -e             after each listing line with error letters, one line per\n",
    "                 letter on standard error: SOURCE:LINE: error X: TEXT, and\n",
    "                 SOURCE:LINE: warning: TEXT where a PAL habit changes the\n",
    "                 meaning of a line\n",
    "  -q             quiet: only flagged lines, warnings, fatal messages and\n",
    "                 the error count on the console\n",
    "  -D name[=value]\n",
    "                 defines name as if \"name = value\" stood before the first\n",
    "                 line (value a number, 1 when left out); may be repeated\n",
    "  -I dir         looks for included files in dir after the including file's\n",
    "                 own directory; may be repeated, searched in order\n",
    "  --help         show this text and exit\n",
    "  --version      show the version and exit\n",
    "\n",
    "Exit status: 0 when the assembly has no errors, 1 when it has errors or\n",
    "cannot be done.\n",
};

// Text asked for on standard output; the status says whether it got there.
[[noreturn]] static void PrintAndExit(const char *const *apszLines, size_t nLines)
{
    // /dev/null holds the closed descriptor and would take the text without
    // a failure: the text is lost all the same.
    if (fOutputClosed) {
        exit(1);
    }
    for (size_t i = 0; i < nLines; i++) {
        fputs(apszLines[i], stdout);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        FatalError("%s - error writing standard output\n", szProgramName);
    }
    exit(0);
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

// A -D argument, NAME or NAME=value, as a definition line would take
// them; false, after a line that says what is wrong, otherwise.
static BOOLEAN AddDefinition(const char *pArg)
{
    STRING szArg;
    snprintf(szArg, sizeof szArg, "%s", pArg);
    char *pEquals = strchr(szArg, '=');
    if (pEquals != nullptr) {
        *pEquals = '\0';
    }
    char *p = szArg;
    DEFINITION definition;
    if (!IsNameStart(*p) || !ScanName(&p, definition.szName, IDENTIFIER_SIZE) || *p != '\0') {
        fprintf(stderr, "%s - -D %s: \"%s\" is not a name\n", szProgramName, pArg, szArg);
        return FALSE;
    }
    definition.nValue = 1;
    if (pEquals != nullptr) {
        p = pEquals + 1;
        bool fNegative = (*p == '-');
        if (fNegative) {
            p++;
        }
        if (!IsDigit(*p) || !ScanNumber(&p, &definition.nValue) || *p != '\0') {
            fprintf(stderr, "%s - -D %s: \"%s\" is not a number\n", szProgramName, pArg, pEquals + 1);
            return FALSE;
        }
        if (fNegative) {
            definition.nValue = static_cast<WORD>((FIELD_SIZE - static_cast<unsigned>(definition.nValue)) & WORD_MASK);
        }
    }
    for (int i = 0; i < nDefinitions; i++) {
        if (strcmp(aDefinitions[i].szName, definition.szName) == 0) {
            fprintf(stderr, "%s - -D %s: %s is defined twice\n", szProgramName, pArg, definition.szName);
            return FALSE;
        }
    }
    if (nDefinitions >= MAX_DEFINITIONS) {
        fprintf(stderr, "%s - -D %s: more than %d names defined\n", szProgramName, pArg, MAX_DEFINITIONS);
        return FALSE;
    }
    aDefinitions[nDefinitions++] = definition;
    return TRUE;
}

// After the symbol table is set up: no -D name may be a predefined one.
static BOOLEAN CheckDefinitions()
{
    for (int i = 0; i < nDefinitions; i++) {
        const _SYMBOL *pSym = LookupSymbol(aDefinitions[i].szName, FALSE);
        if (pSym != nullptr && pSym->Type != SYMBOL_UNDEFINED) {
            fprintf(stderr, "%s - -D %s: %s is a predefined name\n", szProgramName, aDefinitions[i].szName,
                    aDefinitions[i].szName);
            return FALSE;
        }
    }
    return TRUE;
}

// The -D names, as definitions before the first line: line 0 in the
// cross-references.
static void DefineCommandLineNames()
{
    for (int i = 0; i < nDefinitions; i++) {
        _SYMBOL *pSym = LookupSymbol(aDefinitions[i].szName, TRUE);
        AddReference(pSym, TRUE);
        // A name the source defines as well is multiply defined from pass
        // 1 on. Its letter belongs on the source's line that defines it
        // again, not on whatever row is listed first.
        SYMBOL_TYPE nType = (nPass == 2 && pSym->Type == SYMBOL_MULTIPLE) ? SYMBOL_MULTIPLE : SYMBOL_EQUATE;
        DefineSymbol(pSym, nType, aDefinitions[i].nValue);
        CheckSameValue(pSym, nType, aDefinitions[i].nValue);
    }
}

BOOLEAN ParseOptions(int argc, char *argv[])
{
    szBinaryFile[0] = '\0';
    szListFile[0] = '\0';
    szSourceName[0] = '\0';
    fErrorLines = FALSE;
    nDefinitions = 0;
    ClearIncludeDirectories();
    SetQuiet(FALSE);

    for (int i = 1; i < argc; i++) {
        const char *pArg = argv[i];
        if (strcmp(pArg, "-l") == 0 || strcmp(pArg, "-b") == 0) {
            char *pTarget = (pArg[1] == 'l') ? szListFile : szBinaryFile;
            if (i + 1 >= argc || pTarget[0] != '\0') {
                return FALSE;
            }
            CopyName(pTarget, argv[++i], "write");
        } else if (strcmp(pArg, "-e") == 0) {
            fErrorLines = TRUE;
        } else if (strcmp(pArg, "-D") == 0) {
            if (i + 1 >= argc || !AddDefinition(argv[++i])) {
                return FALSE;
            }
        } else if (strcmp(pArg, "-I") == 0) {
            if (i + 1 >= argc) {
                return FALSE;
            }
            STRING szDirectory;
            CopyName(szDirectory, argv[++i], "read");
            if (!AddIncludeDirectory(szDirectory)) {
                fprintf(stderr, "%s - -I %s: more than %d directories\n", szProgramName, szDirectory, MAX_INCLUDE_DIRS);
                return FALSE;
            }
        } else if (strcmp(pArg, "-q") == 0) {
            SetQuiet(TRUE);
        } else if (strcmp(pArg, "--help") == 0) {
            PrintAndExit(aszHelp, sizeof aszHelp / sizeof aszHelp[0]);
        } else if (strcmp(pArg, "--version") == 0) {
            char szVersion[32];
            snprintf(szVersion, sizeof szVersion, "tarn %d.%02d\n", VERSION_MAJOR, VERSION_MINOR);
            const char *const apszVersion[] = {szVersion};
            PrintAndExit(apszVersion, 1);
        } else if (pArg[0] == '-') {
            return FALSE;
        } else {
            if (szSourceName[0] != '\0') {
                return FALSE;
            }
            CopyName(szSourceName, pArg, "read");
        }
    }
    return (szSourceName[0] != '\0') ? TRUE : FALSE;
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

// Completes an output name, or ends the run. A name that is there and is
// no plain file or directory (/dev/null, a fifo, /proc/self/fd/1) is used
// as it stands: completed, it would name a file that is not the device.
static void CompleteOutput(char *pName, const char *pDefaultType)
{
    if (!HostIsSpecialName(pName) && !DefaultFile(pName, szSourcePath, pDefaultType)) {
        FatalError("%s - unable to write %s\n", szProgramName, pName);
    }
}

// Opens an output without emptying it, or ends the run.
static int OpenOutput(const char *pName)
{
    int fd = HostOpenOutput(pName);
    if (fd < 0) {
        FatalError("%s - unable to write %s\n", szProgramName, pName);
    }
    return fd;
}

// An output that is an input or the other output: the run ends.
[[noreturn]] static void Clash(const char *pRole, const char *pName, const char *pOtherRole)
{
    FatalError("%s - %s file %s is the %s file\n", szProgramName, pRole, pName, pOtherRole);
}

void OpenFiles()
{
    if (!HostIsSpecialName(szSourceName) && !DefaultFile(szSourceName, "", ".trn")) {
        FatalError("%s - unable to read %s\n", szProgramName, szSourceName);
    }
    OpenSource(szSourceName);

    CompleteOutput(szListFile, ".lst");
    CompleteOutput(szBinaryFile, ".bin");
    // An output is emptied before pass 2: neither may be the source (through a
    // link, a chain of links to a file not there yet, or as the default
    // listing of a source named .lst), nor the other output. The names are
    // compared before anything is opened for writing, and the open files
    // themselves again before a byte is written or a file emptied, which
    // catches what no name shows (a link into /proc/self/fd, say).
    if (HostNamesClash(szListFile, szSourceName)) {
        Clash("listing", szListFile, "source");
    }
    if (HostNamesClash(szBinaryFile, szSourceName)) {
        Clash("binary", szBinaryFile, "source");
    }
    if (HostNamesClash(szBinaryFile, szListFile)) {
        Clash("binary", szBinaryFile, "listing");
    }
    int fdSource = fileno(pSourceFile);
    int fdList = OpenOutput(szListFile);
    if (HostDescriptorsClash(fdList, fdSource)) {
        Clash("listing", szListFile, "source");
    }
    int fdTape = OpenOutput(szBinaryFile);
    if (HostDescriptorsClash(fdTape, fdSource)) {
        Clash("binary", szBinaryFile, "source");
    }
    if (HostDescriptorsClash(fdTape, fdList)) {
        Clash("binary", szBinaryFile, "listing");
    }
    if (!OpenListing(fdList)) {
        FatalError("%s - unable to write %s\n", szProgramName, szListFile);
    }
    // Taken unemptied: until pass 1 has met every included file, an output
    // might still be one of them (EmptyListing and EmptyTape after pass 1).
    GuardOutputs(szListFile, fdList, szBinaryFile, fdTape);
    if (!OpenTape(fdTape)) {
        FatalError("%s - unable to write %s\n", szProgramName, szBinaryFile);
    }
}

// ---- One pass ------------------------------------------------------------

void ResetPass()
{
    ResetSourcePass();
    ResetMessages();
    ResetSymbolsPass();
    ResetLocation();
    ResetListingPass();
    ResetTapePass();
    ResetStack();
    ResetInputsPass();
}

void ResetRun()
{
    InitializeSymbols(aPseudoOps, nPseudoOps);
    ResetInputs();
    ResetListing();
    ResetTape();
    SetPass(0);
}

void Assemble()
{
    ResetPass();
    if (!fQuiet) {
        fprintf(stderr, "%s - %s, Pass %d\n", szProgramName, szSourceFile, nPass);
    }
    DefineCommandLineNames();

    for (;;) {
        if (!NextSourceLine()) {
            // An included file's end reads on in the file that included it.
            if (EndOfSourceFile()) {
                continue;
            }
            break;
        }
        char *pText = szSourceText;
        // Most lines hold no form feed, no "=" and no ":"; the reader has
        // noted which of them this one holds, and only those are looked for.
        if ((nLineMarks & MARK_FORM_FEED) != 0 && CheckFormFeed()) {
            AskNewPage();
        }
        if (CheckSourceDirective()) {
            continue;
        }
        if ((nLineMarks & MARK_EQUALS) != 0 && CheckDefinition()) {
            continue;
        }
        BOOLEAN fLabel = ((nLineMarks & MARK_COLON) != 0) ? CheckLabel(&pText) : FALSE;
        if (IsEndOfStatement(SpanWhite(&pText))) {
            List(&nField, fLabel ? &nPC : nullptr, nullptr, TRUE);
            continue;
        }
        if (CheckPseudoOp(&pText)) {
            continue;
        }
        WORD nValue = 0;
        if (nPass == 2) {
            // The word is what the evaluation leaves, also after an error.
            const char *pStatement = pText;
            if (EvaluateExpression(&pText, &nValue)) {
                CheckStatementEnd(pStatement, pText);
            }
        }
        // Pass 1 evaluates nothing, but moves the counter (and an empty
        // pool running over a page end) exactly as pass 2 does, so that
        // directives which test the pool agree between the passes.
        OutputCode(nValue, TRUE, TRUE);
    }
    FinishLocation();
}

BOOLEAN CheckDefinition()
{
    char *pText = szSourceText;
    IDENTIFIER szName;
    if (!ScanName(&pText, szName, IDENTIFIER_SIZE) || SpanWhite(&pText) != '=') {
        return FALSE;
    }
    pText++;

    WORD nValue = 0;
    BOOLEAN fValue = EvaluateExpression(&pText, &nValue);
    if (fValue && !IsEndOfStatement(SpanWhite(&pText))) {
        FlagText(ET_AFTER_STATEMENT, Excerpt(pText));
    }
    _SYMBOL *pSym = LookupSymbol(szName, TRUE);
    AddReference(pSym, TRUE);
    DefineSymbol(pSym, SYMBOL_EQUATE, nValue);
    if (fValue) {
        CheckSameValue(pSym, SYMBOL_EQUATE, nValue);
    }
    List(nullptr, nullptr, &nValue, TRUE);
    return TRUE;
}

BOOLEAN CheckLabel(char **pText)
{
    BOOLEAN fFound = FALSE;
    for (;;) {
        char *p = *pText;
        IDENTIFIER szName;
        if (!ScanName(&p, szName, IDENTIFIER_SIZE) || SpanWhite(&p) != ':') {
            return fFound;
        }
        *pText = p + 1;
        _SYMBOL *pSym = LookupSymbol(szName, TRUE);
        AddReference(pSym, TRUE);
        int32_t nLocation = static_cast<int32_t>(nField) * FIELD_SIZE + nPC;
        DefineSymbol(pSym, SYMBOL_LABEL, nLocation);
        CheckSameValue(pSym, SYMBOL_LABEL, nLocation);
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
        FlagText(ET_NO_DIRECTIVE_NAME);
        List(nullptr, nullptr, nullptr, TRUE);
        return TRUE;
    }
    char szKey[PSEUDO_KEY_SIZE];
    snprintf(szKey, sizeof szKey, ".%s", szName);
    // The directives that choose lines are taken only at a line's start.
    if (IsSourceDirective(szKey)) {
        FlagText(ET_LABEL_BEFORE, szKey);
        List(nullptr, nullptr, nullptr, TRUE);
        return TRUE;
    }
    _SYMBOL *pSym = LookupSymbol(szKey, TRUE);
    if (pSym->Type == SYMBOL_PSEUDO && pSym->pHandler != nullptr) {
        AddReference(pSym, FALSE);
        pSym->pHandler(*pText);
        return TRUE;
    }
    FlagText(ET_UNKNOWN_DIRECTIVE, szKey);
    AddReference(pSym, TRUE);
    List(nullptr, nullptr, nullptr, TRUE);
    return TRUE;
}

// ---- The run -------------------------------------------------------------

int RunTarn(int argc, char *argv[])
{
    fOutputClosed = (HostHoldStandardDescriptors() & (1u << STDOUT_FILENO)) != 0;
    if (!ParseOptions(argc, argv)) {
        fprintf(stderr, szUsage, szProgramName);
        return 1;
    }
    ResetRun();
    if (!CheckDefinitions()) {
        fprintf(stderr, szUsage, szProgramName);
        return 1;
    }
    if (!fQuiet) {
        fprintf(stderr, "%s - %s V%d.%02d GKW\n", szProgramName, szLanguageName, VERSION_MAJOR, VERSION_MINOR);
    }

    OpenFiles();
    if (fErrorLines) {
        EnableErrorLines(szSourceName);
    }

    SetPass(1);
    Assemble();
    PASS_TRACE firstPass = passTrace;
    RewindSource();
    // Pass 1 has met every included file, none of them an output: the
    // outputs may be emptied now.
    EmptyListing();
    EmptyTape();
    SetPass(2);
    Assemble();
    if (passTrace.nLines != firstPass.nLines || passTrace.nSkipped != firstPass.nSkipped ||
        passTrace.nDigest != firstPass.nDigest) {
        FatalError("%s - the source files changed between the passes\n", szProgramName);
    }
    CheckListing();

    PunchChecksum();
    ListSummary(nField, nPC);
    ListBitMap();
    SortSymbols();
    ListSymbols();
    ListTOC();

    CloseSource();
    CloseListing();
    CloseTape();
    // Like every assembler a Makefile runs: an assembly with errors fails,
    // its listing and tape written in full all the same.
    return (nErrorCount > 0) ? 1 : 0;
}
