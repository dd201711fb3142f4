// driver.cpp - the assembler's run: command line and file names, the two
// passes and their resets, and the classification of each source line.
#include "driver.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "depends.h"
#include "expressions.h"
#include "fullness.h"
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

// The dependency file for make: -MD (named after the tape), -MF (named),
// -MP (an empty rule for each included file). The outputs' names as given
// are kept, since the rule must name them as make does, not by the full
// paths the outputs are opened by.
static BOOLEAN fDependencies;
static BOOLEAN fPhonyTargets;
static STRING  szDependFile;
static STRING  szListGiven;
static STRING  szBinaryGiven;

static BOOLEAN fFullness;      // -m: a line per field used on the console
static BOOLEAN fPicture;       // -s: the picture of memory beside the listing
static STRING  szPictureFile;

// -D NAME[=value]: names defined before the first line of each pass.
constexpr int MAX_DEFINITIONS = 64;
struct DEFINITION {
    IDENTIFIER szName;
    WORD       nValue;
};
static DEFINITION aDefinitions[MAX_DEFINITIONS];
static int nDefinitions;

static const char szUsage[] =
    "Usage: %s [-e] [-q] [-m] [-s] [-MD] [-MF depfile] [-MP] [-D name[=value]]... [-I dir]... [-l listfile] [-b binaryfile] sourcefile\n";

// --help: what every argument and option means.
static const char *const aszHelp[] = {
    "Usage: tarn [-e] [-q] [-m] [-s] [-MD] [-MF depfile] [-MP] [-D name[=value]]...\n",
    "            [-I dir]... [-l listfile] [-b binaryfile] sourcefile\n",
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
    "  -m             after the summary, one line per field used on standard error:\n",
    "                 words used of 4,096 and the largest run of free words\n",
    "  -s             draws memory into an SVG picture beside the listing (its name\n",
    "                 with \".svg\"): a band per field used, a cell per page\n",
    "  -D name[=value]\n",
    "                 defines name as if \"name = value\" stood before the first\n",
    "                 line (value a number, 1 when left out); may be repeated\n",
    "  -I dir         looks for included files in dir after the including file's\n",
    "                 own directory; may be repeated, searched in order\n",
    "  -MD            writes a dependency file for make beside the tape (its name\n",
    "                 with \".d\"): \"tape listing: source included-files...\"\n",
    "  -MF depfile    writes the dependency file as depfile (implies -MD)\n",
    "  -MP            adds an empty rule for each included file to the dependency\n",
    "                 file, so that make goes on when one is deleted\n",
    "  --help         show this text and exit\n",
    "  --version      show the version and exit\n",
    "\n",
    "Exit status: 0 when the assembly has no errors, 1 when it has errors or\n",
    "cannot be done.\n",
};

// Text asked for on standard output; the status says whether it got there.
[[noreturn]] static void PrintAndExit(const char *const *apszLines, size_t nLines)
{
    char szPrefix[16];
    snprintf(szPrefix, sizeof szPrefix, "%s - ", szProgramName);
    HostPrintTextAndExit(szPrefix, apszLines, nLines);
}

// ---- Command line and file names -----------------------------------------

// The largest SOURCE_DATE_EPOCH taken: the last second of the year 9999.
constexpr int64_t MAX_SOURCE_DATE = 253402300799LL;

// SOURCE_DATE_EPOCH, when set, dates the listing and the clock escapes:
// seconds since 1970, UTC, digits only. False, after a line that says
// what is wrong, for a value that is no such number (also an empty one).
static BOOLEAN TakeSourceDate()
{
    const char *pValue = getenv("SOURCE_DATE_EPOCH");
    if (pValue == nullptr) {
        return TRUE;
    }
    int64_t nSeconds = 0;
    const char *p = pValue;
    for (; IsDigit(*p) && nSeconds <= MAX_SOURCE_DATE; p++) {
        nSeconds = nSeconds * 10 + (*p - '0');
    }
    if (p == pValue || *p != '\0' || nSeconds > MAX_SOURCE_DATE) {
        fprintf(stderr, "%s - SOURCE_DATE_EPOCH=%s: not a number of seconds since 1970 (0 to %lld)\n",
                szProgramName, pValue, static_cast<long long>(MAX_SOURCE_DATE));
        return FALSE;
    }
    SetFixedClock(nSeconds);
    return TRUE;
}

// Copies a file name argument into its buffer, or ends the run with the
// message of that file when the name does not fit.
static void CopyName(char *pBuffer, const char *pArg, const char *pAction)
{
    if (strlen(pArg) >= static_cast<size_t>(STRING_SIZE)) {
        FatalError("%s - unable to %s %s\n", szProgramName, pAction, HostEscapedName(pArg));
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
    fDependencies = FALSE;
    fPhonyTargets = FALSE;
    szDependFile[0] = '\0';
    fFullness = FALSE;
    fPicture = FALSE;
    szPictureFile[0] = '\0';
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
        } else if (strcmp(pArg, "-m") == 0) {
            fFullness = TRUE;
        } else if (strcmp(pArg, "-s") == 0) {
            fPicture = TRUE;
        } else if (strcmp(pArg, "-MD") == 0) {
            fDependencies = TRUE;
        } else if (strcmp(pArg, "-MP") == 0) {
            fPhonyTargets = TRUE;
        } else if (strcmp(pArg, "-MF") == 0) {
            if (i + 1 >= argc || szDependFile[0] != '\0') {
                return FALSE;
            }
            CopyName(szDependFile, argv[++i], "write");
            fDependencies = TRUE;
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
        FatalError("%s - unable to write %s\n", szProgramName, HostEscapedName(pName));
    }
}

// Creates an output of the run (a plain file under a temporary name until
// the run ends), or ends the run.
static int OpenOutput(const char *pName)
{
    int fd = HostCreateOutput(pName);
    if (fd < 0) {
        FatalError("%s - unable to write %s\n", szProgramName, HostEscapedName(pName));
    }
    return fd;
}

// An output that is an input or the other output: the run ends.
[[noreturn]] static void Clash(const char *pRole, const char *pName, const char *pOtherRole)
{
    FatalError("%s - %s file %s is the %s file\n", szProgramName, pRole, HostEscapedName(pName), pOtherRole);
}

// An output's name as make names it: completed from the source's name as
// given (not its full path), so that a rule's target is the name the
// Makefile uses. A device stays out of the rule.
static bool TargetName(const char *pGiven, const char *pOpened, const char *pDefaultType, char *pTarget)
{
    if (HostIsSpecialName(pOpened)) {
        return false;
    }
    snprintf(pTarget, STRING_SIZE, "%s", pGiven);
    if (!DefaultFile(pTarget, szSourceName, pDefaultType)) {
        snprintf(pTarget, STRING_SIZE, "%s", pOpened);
    }
    return true;
}

// An output beside the listing and the tape (the dependency file, the
// picture) may be neither the source nor either of them.
static void CheckMoreOutput(const char *pRole, const char *pName)
{
    if (HostNamesClash(pName, szSourceName)) {
        Clash(pRole, pName, "source");
    }
    if (HostNamesClash(pName, szListFile)) {
        Clash(pRole, pName, "listing");
    }
    if (HostNamesClash(pName, szBinaryFile)) {
        Clash(pRole, pName, "binary");
    }
}

// Nor any file the run included, known only once the passes are done.
static void CheckIncludedFiles(const char *pRole, const char *pName)
{
    for (uint16_t nFile = 1; nFile < CountInputFiles(); nFile++) {
        if (HostNamesClash(pName, InputFileName(nFile))) {
            Clash(pRole, pName, "source");
        }
    }
}

// Without -MF the dependency file is the tape's name with ".d" (as make
// names the tape), or the source's for a tape that is a device. Like any
// output it may be neither the source nor another output; the included
// files are checked once they are all known (WriteDependencyFile).
static void NameDependencyFile()
{
    if (szDependFile[0] == '\0') {
        STRING szTape;
        const char *pBase = TargetName(szBinaryGiven, szBinaryFile, ".bin", szTape) ? szTape : szSourceName;
        PATH_PARTS parts;
        SplitPath(pBase, &parts);
        int nLength = snprintf(szDependFile, sizeof szDependFile, "%s%s.d", parts.szDirectory, parts.szBase);
        if (nLength < 0 || nLength >= STRING_SIZE) {
            FatalError("%s - unable to write %s%s.d\n", szProgramName, parts.szDirectory, parts.szBase);
        }
    }
    CheckMoreOutput("dependency", szDependFile);
}

// The picture is the listing's name with ".svg", or the source's for a
// listing that is a device; it may be no input and no other output.
static void NamePictureFile()
{
    PATH_PARTS parts;
    SplitPath(HostIsSpecialName(szListFile) ? szSourcePath : szListFile, &parts);
    int nLength = snprintf(szPictureFile, sizeof szPictureFile, "%s%s.svg", parts.szDirectory, parts.szBase);
    if (nLength < 0 || nLength >= STRING_SIZE) {
        FatalError("%s - unable to write %s%s.svg\n", szProgramName, parts.szDirectory, parts.szBase);
    }
    CheckMoreOutput("picture", szPictureFile);
    if (fDependencies && HostNamesClash(szPictureFile, szDependFile)) {
        Clash("picture", szPictureFile, "dependency");
    }
}

// After a run that went through to its end: the picture of memory, named
// after the source as typed.
static void WritePictureFile()
{
    CheckIncludedFiles("picture", szPictureFile);
    const char *pSlash = strrchr(szSourceName, '/');
    if (!WriteMemoryPicture(szPictureFile, (pSlash != nullptr) ? pSlash + 1 : szSourceName)) {
        FatalError("%s - unable to write %s\n", szProgramName, szPictureFile);
    }
}

// After a run that went through to its end, errors or not: the files it
// read are the tape's dependencies either way.
static void WriteDependencyFile()
{
    CheckIncludedFiles("dependency", szDependFile);
    STRING aszTargets[MAX_DEPEND_TARGETS];
    const char *apTargets[MAX_DEPEND_TARGETS];
    int nTargets = 0;
    if (TargetName(szBinaryGiven, szBinaryFile, ".bin", aszTargets[nTargets])) {
        apTargets[nTargets] = aszTargets[nTargets];
        nTargets++;
    }
    if (TargetName(szListGiven, szListFile, ".lst", aszTargets[nTargets])) {
        apTargets[nTargets] = aszTargets[nTargets];
        nTargets++;
    }
    WriteDependencies(szDependFile, apTargets, nTargets, fPhonyTargets);
}

void OpenFiles()
{
    if (!HostIsSpecialName(szSourceName) && !DefaultFile(szSourceName, "", ".trn")) {
        FatalError("%s - unable to read %s\n", szProgramName, HostEscapedName(szSourceName));
    }
    OpenSource(szSourceName);

    snprintf(szListGiven, sizeof szListGiven, "%s", szListFile);
    snprintf(szBinaryGiven, sizeof szBinaryGiven, "%s", szBinaryFile);
    CompleteOutput(szListFile, ".lst");
    CompleteOutput(szBinaryFile, ".bin");
    // An output replaces its file at the end of the run: neither may be the
    // source (through a link, a chain of links to a file not there yet, or
    // as the default listing of a source named .lst), nor the other output
    // (nor one fifo twice). The names are compared before anything is
    // opened for writing, and the open files themselves again before a
    // byte is written or a file emptied, which catches what no name shows
    // (a link into /proc/self/fd, say).
    if (HostNamesClash(szListFile, szSourceName)) {
        Clash("listing", szListFile, "source");
    }
    if (HostNamesClash(szBinaryFile, szSourceName)) {
        Clash("binary", szBinaryFile, "source");
    }
    if (HostOutputNamesClash(szBinaryFile, szListFile)) {
        Clash("binary", szBinaryFile, "listing");
    }
    if (fDependencies) {
        NameDependencyFile();
    }
    if (fPicture) {
        NamePictureFile();
    }
    int fdSource = fileno(pSourceFile);
    int fdList = OpenOutput(szListFile);
    if (HostOutputClash(fdList, fdSource)) {
        Clash("listing", szListFile, "source");
    }
    int fdTape = OpenOutput(szBinaryFile);
    if (HostOutputClash(fdTape, fdSource)) {
        Clash("binary", szBinaryFile, "source");
    }
    if (HostOutputClash(fdTape, fdList)) {
        Clash("binary", szBinaryFile, "listing");
    }
    if (!OpenListing(fdList)) {
        FatalError("%s - unable to write %s\n", szProgramName, HostEscapedName(szListFile));
    }
    // An output written directly (through /proc to a plain file) is taken
    // unemptied: until pass 1 has met every included file, it might still
    // be one of them (EmptyListing and EmptyTape after pass 1).
    GuardOutputs(szListFile, fdList, szBinaryFile, fdTape);
    if (!OpenTape(fdTape)) {
        FatalError("%s - unable to write %s\n", szProgramName, HostEscapedName(szBinaryFile));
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
        fprintf(stderr, "%s - %s, Pass %d\n", szProgramName, HostEscapedName(szSourceFile), nPass);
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
        // Most lines hold no form feed, no "=" and no ":"; the reader has
        // noted which of them this one holds, and only those are looked for.
        if ((nLineMarks & MARK_FORM_FEED) != 0 && CheckFormFeed()) {
            AskNewPage();
        }
        // The line's first character that is no blank, found once for the
        // directive check and the statement (a label's name skips blanks
        // of its own).
        char *pText = szSourceText;
        SpanWhite(&pText);
        if (CheckSourceDirective(pText)) {
            continue;
        }
        if ((nLineMarks & MARK_EQUALS) != 0 && CheckDefinition()) {
            continue;
        }
        BOOLEAN fLabel = ((nLineMarks & MARK_COLON) != 0) ? CheckLabel(&pText) : FALSE;
        if (IsEndOfStatement(fLabel ? SpanWhite(&pText) : *pText)) {
            List(&nField, fLabel ? &nPC : nullptr, nullptr, TRUE);
            continue;
        }
        // pText is at the statement's first character: most are no directive.
        if (*pText == '.' && CheckPseudoOp(&pText)) {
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

// A name the source defines that -D has defined too: its S says so, ahead
// of the text of a name defined twice in the source.
static void FlagCommandLineName(const _SYMBOL *pSym)
{
    if (nPass != 2 || pSym->Type != SYMBOL_MULTIPLE) {
        return;
    }
    for (int i = 0; i < nDefinitions; i++) {
        if (strcmp(aDefinitions[i].szName, pSym->Name) == 0) {
            FlagText(ET_DEFINED_BY_D, pSym->Name);
            return;
        }
    }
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
    FlagCommandLineName(pSym);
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
        FlagCommandLineName(pSym);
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
    HostHoldStandardDescriptors();
    if (!ParseOptions(argc, argv)) {
        fprintf(stderr, szUsage, szProgramName);
        return 1;
    }
    ResetRun();
    if (!CheckDefinitions() || !TakeSourceDate()) {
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
    uint64_t nFirstDigest = nSourceDigest;
    RewindSource();
    // Pass 1 has met every included file, none of them an output: the
    // outputs may be emptied now.
    EmptyListing();
    EmptyTape();
    SetPass(2);
    Assemble();
    if (passTrace.nLines != firstPass.nLines || passTrace.nSkipped != firstPass.nSkipped ||
        passTrace.nDigest != firstPass.nDigest || nSourceDigest != nFirstDigest) {
        FatalError("%s - the source files changed between the passes\n", szProgramName);
    }
    CheckListing();

    PunchChecksum();
    ListSummary(nField, nPC);
    if (fFullness) {
        PrintFullness(stderr);
    }
    ListBitMap();
    SortSymbols();
    ListSymbols();
    ListTOC();

    CloseSource();
    CloseListing();
    CloseTape();
    if (fDependencies) {
        WriteDependencyFile();
    }
    if (fPicture) {
        WritePictureFile();
    }
    // Like every assembler a Makefile runs: an assembly with errors fails,
    // its listing and tape written in full all the same. Both take the
    // place of the files they replace together, or neither does.
    const char *pFailed = HostCommitOutputs();
    if (pFailed != nullptr) {
        FatalError("%s - unable to write %s\n", szProgramName, HostEscapedName(pFailed));
    }
    return (nErrorCount > 0) ? 1 : 0;
}
