// pseudo_ops.cpp - the period-prefixed directives: location, data and text,
// user opcodes, title and error suppression, CPU selection and the software
// stack words; the table through which the driver finds their handlers.
#include "pseudo_ops.h"

#include <cstring>

#include "expressions.h"
#include "listing.h"
#include "location.h"
#include "messages.h"
#include "source.h"
#include "symbols.h"

WORD nPUSH;
WORD nPOP;
WORD nPUSHJ;
WORD nPOPJ;

void ResetStack()
{
    nPUSH = 0;
    nPOP = 0;
    nPUSHJ = 0;
    nPOPJ = 0;
}

const PSEUDO_OP aPseudoOps[] = {
    {".END",    DotEND},    {".ORG",    DotORG},
    {".DATA",   DotDATA},   {".TITLE",  DotTITLE},
    {".ASCIZ",  DotASCIZ},  {".BLOCK",  DotBLOCK},
    {".SIXBIT", DotSIXBIT}, {".OPDEF",  DotOPDEF},
    {".PAGE",   DotPAGE},   {".FIELD",  DotFIELD},
    {".IM6100", DotIM6100}, {".HM6120", DotHM6120},
    {".VECTOR", DotVECTOR}, {".STACK",  DotSTACK},
    {".PUSH",   DotPUSH},   {".POP",    DotPOP},
    {".PUSHJ",  DotPUSHJ},  {".POPJ",   DotPOPJ},
    {".TEXT",   DotTEXT},   {".NOWARN", DotNOWARN},
    {".PALTEXT", DotPALTEXT}, {".NOPAL", DotNOPAL},
    {".PHASE",  DotPHASE},  {".ENDPHASE", DotENDPHASE},
    {".ERROR",  DotERROR},  {".WARNING", DotWARNING},
};
const size_t nPseudoOps = sizeof aPseudoOps / sizeof aPseudoOps[0];
static_assert(sizeof aPseudoOps / sizeof aPseudoOps[0] == 26, "there are 26 pseudo-operations");

constexpr WORD LAST_PAGE      = 07600;   // the page that holds the start vector
constexpr WORD JMP_BASE       = 05000;   // JMP with no address
constexpr int  CLOCK_TEXT_SIZE = 32;     // room for "DD-MON-YY" / "HH:MM:SS"

// ---- Small helpers ----------------------------------------------------

// True when only blanks and then ";", a line feed or the terminator follow.
static bool AtEndOfStatement(char **pText)
{
    return IsEndOfStatement(SpanWhite(pText)) != 0;
}

// One operand expression that must end the statement.
static bool EvaluateLastOperand(char **pText, WORD *pValue)
{
    return EvaluateExpression(pText, pValue) && AtEndOfStatement(pText);
}

// The X of a directive whose operand did not evaluate or had more after
// it; pStop is where the evaluation stopped.
static void FlagOperand(const char *pDirective, const char *pStop)
{
    FlagText(ET_BAD_OPERAND, pDirective, Excerpt(pStop));
}

// Start of the page after the one nPC is on (0000 after the last page).
static WORD NextPageStart()
{
    return static_cast<WORD>((nPC + OFFSET_MASK) & PAGE_MASK);
}

// Words that pass 1 only counts. They go through OutputCode all the same
// (nothing is listed, punched or mapped in pass 1), so that an empty pool
// is carried over a page end exactly as in pass 2 and the directives that
// test the pool see the same state in both passes.
static void CountWords(unsigned nWords)
{
    for (unsigned i = 0; i < nWords; i++) {
        OutputCode(0, FALSE, FALSE);
    }
}

// ---- Location directives ----------------------------------------------

void DotORG(char *pText)
{
    WORD nLoc = 0;
    if (!EvaluateLastOperand(&pText, &nLoc)) {
        FlagOperand(".ORG", pText);
    } else {
        SetPC(nLoc);        // 'A' above 07777, counter unchanged
    }
    List(&nField, &nPC, nullptr, TRUE);
}

void DotPAGE(char *pText)
{
    if (AtEndOfStatement(&pText)) {
        SetPC(NextPageStart());
    } else {
        WORD nPage = 0;
        if (!EvaluateLastOperand(&pText, &nPage)) {
            FlagOperand(".PAGE", pText);
        } else {
            // 16-bit product: pages 040-0777 are refused by SetPC, larger
            // numbers wrap back onto the field's 32 pages.
            SetPC(static_cast<WORD>(nPage * PAGE_SIZE));
        }
    }
    List(&nField, &nPC, nullptr, TRUE);
}

void DotFIELD(char *pText)
{
    WORD nNew = 0;
    if (RefusePhased(".FIELD")) {
        // A block runs in the field it is loaded in: nothing changes.
    } else if (!EvaluateLastOperand(&pText, &nNew)) {
        FlagOperand(".FIELD", pText);
    } else if (nNew > MAX_FIELD) {
        FlagText(ET_FIELD_RANGE, nullptr, nullptr, nNew);
    } else {
        ChangeField(nNew);
    }
    List(&nField, &nPC, nullptr, TRUE);
}

void DotEND(char *pText)
{
    // The line is listed after the literal rows it causes; its own error
    // letter is raised after them so that it shows on the .END line.
    bool fJunk = !AtEndOfStatement(&pText);
    const char *pJunk = pText;
    if ((nLiteralBase & OFFSET_MASK) != 0) {
        SetPC(NextPageStart());
    }
    if (fJunk) {
        FlagText(ET_NO_OPERAND, ".END", Excerpt(pJunk));
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

void DotBLOCK(char *pText)
{
    WORD nLen = 0;
    // A failing count has flagged itself; a count with text after it is 0.
    if (!EvaluateLastOperand(&pText, &nLen)) {
        nLen = 0;
    }
    nLen = ReserveBlock(nLen);
    List(&nField, &nPC, nullptr, TRUE);
    SkipWords(nLen);
}

void DotVECTOR(char *pText)
{
    // The vector is a pool word at 7777 where it is loaded: no phased
    // block's pool can hold it.
    if (RefusePhased(".VECTOR")) {
        List(nullptr, nullptr, nullptr, TRUE);
        return;
    }
    if ((nPC & PAGE_MASK) != LAST_PAGE) {
        SetPC(LAST_PAGE);
    }
    // Raised after the move, so that the letters show on the .VECTOR line
    // and not on a literal row the move has placed.
    if (nCPU == 0) {
        FlagText(ET_NO_CPU);
    }
    if (nLiteralBase != FIELD_SIZE) {
        FlagText(ET_VECTOR_POOL);   // the vector words overwrite pool entries
    }
    WORD nVector = 0;
    if (nPass == 2 && !EvaluateLastOperand(&pText, &nVector)) {
        FlagOperand(".VECTOR", pText);
    }
    PlaceVector(nVector);
    List(nullptr, nullptr, &nVector, TRUE);
}

void DotPHASE(char *pText)
{
    WORD nRun = 0;
    if (RefusePhased(".PHASE")) {
        // Blocks do not nest: the counter goes on in the open one.
    } else if (!EvaluateLastOperand(&pText, &nRun)) {
        FlagOperand(".PHASE", pText);
    } else if (nRun > WORD_MASK) {
        FlagText(ET_LOCATION_RANGE, nullptr, nullptr, nRun);
    } else {
        BeginPhase(nRun);
    }
    List(&nField, &nPC, nullptr, TRUE);
}

void DotENDPHASE(char *pText)
{
    bool fJunk = !AtEndOfStatement(&pText);
    const char *pJunk = pText;
    EndPhase();
    if (fJunk) {
        FlagText(ET_NO_OPERAND, ".ENDPHASE", Excerpt(pJunk));
    }
    List(&nField, &nPC, nullptr, TRUE);
}

// ---- Strings ----------------------------------------------------------

BOOLEAN GetArgumentString(char **pText, char *pString, int nMax)
{
    pString[0] = '\0';
    char chDelimiter = SpanWhite(pText);
    if (IsEndOfStatement(chDelimiter)) {
        FlagText(ET_NO_STRING);
        return FALSE;
    }
    (*pText)++;

    int nStored = 0;
    while (**pText != chDelimiter) {
        // No closing delimiter: refused, keeping what came before the line
        // end, so that both passes emit the words of the same text.
        if (**pText == '\n' || **pText == '\0') {
            pString[nStored] = '\0';
            char szDelimiter[2] = {chDelimiter, '\0'};
            FlagText(ET_OPEN_STRING, szDelimiter);
            return FALSE;
        }
        if (nStored >= nMax - 1) {
            pString[nStored] = '\0';
            FlagText(ET_LONG_STRING);
            return FALSE;
        }
        pString[nStored++] = *(*pText)++;
    }
    pString[nStored] = '\0';
    (*pText)++;

    if (!AtEndOfStatement(pText)) {
        FlagText(ET_AFTER_STATEMENT, Excerpt(*pText));
        return FALSE;
    }
    return TRUE;
}

int ExpandEscapes(const char *pOld, char *pNew, int nMax)
{
    int nStored = 0;
    bool fError = false;
    char chEscape = '\0';      // the unknown escape, when that is the error
    for (const char *p = pOld; *p != '\0' && !fError; ) {
        if (nStored >= nMax - 1) {
            fError = true;
            break;
        }
        if (*p != '\\') {
            pNew[nStored++] = *p++;
            continue;
        }
        char chControl = 0;
        switch (p[1]) {
        case 'd':
        case 'h': {
            char szClock[CLOCK_TEXT_SIZE] = "";
            if (p[1] == 'd') {
                GetSystemDate(szClock);
            } else {
                GetSystemTime(szClock);
            }
            int nLength = static_cast<int>(strnlen(szClock, sizeof szClock));
            if (nStored + nLength >= nMax - 1) {
                fError = true;
                break;
            }
            memcpy(pNew + nStored, szClock, static_cast<size_t>(nLength));
            nStored += nLength;
            break;
        }
        case 'n':
            chControl = '\n';
            break;
        case 'r':
            chControl = '\r';
            break;
        case 't':
            chControl = '\t';
            break;
        default:            // an unknown escape, or a backslash at the end
            fError = true;
            chEscape = (p[1] != '\0') ? p[1] : ' ';
            break;
        }
        if (fError) {
            break;
        }
        if (chControl != 0) {
            pNew[nStored++] = chControl;
        }
        p += 2;
    }
    pNew[nStored] = '\0';
    if (fError) {
        if (chEscape != '\0') {
            char szEscape[2] = {chEscape, '\0'};
            FlagText(ET_ESCAPE, szEscape);
        } else {
            FlagText(ET_LONG_EXPANSION);
        }
        return 0;
    }
    return nStored;
}

// Character codes are read unsigned: a byte of 200-377 octal keeps to
// bits 0-7 of its word and never spills into the bits .TEXT packs above.
static WORD CharCode(char ch)
{
    return static_cast<unsigned char>(ch);
}

static WORD SixBitCode(char ch)
{
    return static_cast<WORD>((static_cast<unsigned char>(ToUpper(ch)) - 040) & 077);
}

// Common head of the string directives: the string, expanded, and the
// directive's line, listed alone as .DATA's is; its words follow on rows of
// their own (StringWord), each with the letters it raises (P, A).
static void GetString(char *pText, char *pString)
{
    STRING szGathered;
    GetArgumentString(&pText, szGathered, STRING_SIZE);
    ExpandEscapes(szGathered, pString, STRING_SIZE);
    List(nullptr, nullptr, nullptr, TRUE);
}

static void StringWord(WORD nWord)
{
    OutputCode(nWord, TRUE, FALSE);
}

void DotASCIZ(char *pText)
{
    STRING szText;
    GetString(pText, szText);
    for (const char *p = szText; *p != '\0'; p++) {
        StringWord(CharCode(*p));
    }
    StringWord(0);
}

void DotTEXT(char *pText)
{
    STRING szText;
    GetString(pText, szText);
    size_t nLength = strlen(szText);
    size_t i = 0;
    // Three characters in two words: the third rides in bits 8-11 of both,
    // its high four bits with the first, its low four with the second.
    for (; i + 3 <= nLength; i += 3) {
        WORD c3 = CharCode(szText[i + 2]);
        StringWord(static_cast<WORD>(CharCode(szText[i]) | (((c3 >> 4) & 017) << 8)));
        StringWord(static_cast<WORD>(CharCode(szText[i + 1]) | ((c3 & 017) << 8)));
    }
    for (; i < nLength; i++) {
        StringWord(CharCode(szText[i]));
    }
    StringWord(0);
}

void DotSIXBIT(char *pText)
{
    STRING szText;
    GetString(pText, szText);
    size_t nLength = strlen(szText);
    for (size_t i = 0; i < nLength; i += 2) {
        WORD nWord = static_cast<WORD>(SixBitCode(szText[i]) << 6);
        if (i + 1 < nLength) {
            nWord = static_cast<WORD>(nWord | SixBitCode(szText[i + 1]));
        }
        StringWord(nWord);
    }
}

// PAL's packing: each code AND 77 as it stands (lower case is masked, not
// folded), two to a word, high half first, and a zero half-word after the
// last: an odd count ends in xx00, an even one in a word 0000.
void DotPALTEXT(char *pText)
{
    STRING szText;
    GetString(pText, szText);
    size_t nLength = strlen(szText);
    for (size_t i = 0; i <= nLength; i += 2) {
        WORD nHigh = (i < nLength) ? static_cast<WORD>(CharCode(szText[i]) & 077) : 0;
        WORD nLow = (i + 1 < nLength) ? static_cast<WORD>(CharCode(szText[i + 1]) & 077) : 0;
        StringWord(static_cast<WORD>((nHigh << 6) | nLow));
    }
}

// Words of a .DATA operand: one more than its commas before the end of
// the statement, a comma or ";" inside double quotes not counting.
static unsigned CountDataWords(const char *p)
{
    unsigned nWords = 1;
    while (!IsEndOfStatement(*p)) {
        if (*p == '"') {
            p++;
            while (*p != '"' && *p != '\n' && *p != '\0') {
                p++;
            }
            if (*p == '"') {
                p++;
            }
            continue;
        }
        if (*p == ',') {
            nWords++;
        }
        p++;
    }
    return nWords;
}

void DotDATA(char *pText)
{
    unsigned nWords = CountDataWords(pText);
    if (nPass == 1) {
        CountWords(nWords);
        return;
    }

    // The syntax is checked on its own first, so that its letters show
    // on the statement's line.
    char *p = pText;
    unsigned nSeen = 1;
    for (;;) {
        WORD nIgnored = 0;
        EvaluateExpression(&p, &nIgnored);
        if (AtEndOfStatement(&p)) {
            break;
        }
        if (*p != ',') {
            FlagText(ET_DATA_COMMA, Excerpt(p));
        }
        nSeen++;
        p++;
    }
    if (nSeen != nWords) {
        Flag('X');
    }
    List(nullptr, nullptr, nullptr, TRUE);

    // The count decides how many words go out. When the expressions end
    // early (a ";" inside a bad character constant), the rest are 0, so
    // that pass 2 moves the counter as far as pass 1 did.
    p = pText;
    bool fEnded = false;
    for (unsigned i = 0; i < nWords; i++) {
        WORD nValue = 0;
        if (!fEnded) {
            if (!EvaluateExpression(&p, &nValue)) {
                nValue = 0;
            }
        }
        OutputCode(nValue, TRUE, FALSE);
        if (!fEnded) {
            if (AtEndOfStatement(&p)) {
                fEnded = true;
            } else {
                p++;
            }
        }
    }
}

// ---- Definitions and listing control ----------------------------------

void DotOPDEF(char *pText)
{
    IDENTIFIER szName;
    BOOLEAN fName = ScanName(&pText, szName, IDENTIFIER_SIZE);
    if (fName && SpanWhite(&pText) == '=') {
        pText++;
    }
    WORD nValue = 0;
    bool fValue = EvaluateLastOperand(&pText, &nValue);
    // Without a name there is nothing to define: 'X', as for a bad value.
    if (!fName) {
        FlagText(ET_NO_OPDEF_NAME);
    } else if (!fValue) {
        FlagOperand(".OPDEF", pText);
    } else {
        _SYMBOL *pSym = LookupSymbol(szName, TRUE);
        AddReference(pSym, TRUE);
        DefineSymbol(pSym, SYMBOL_OPDEF, nValue);
        CheckSameValue(pSym, SYMBOL_OPDEF, nValue);
    }
    List(nullptr, nullptr, &nValue, TRUE);
}

// ---- CPU selection ----------------------------------------------------

// Common body of the CPU directives: an operand leaves the set out and
// the CPU unchanged.
static void ChangeCPU(char *pText, uint16_t nNewCPU)
{
    if (AtEndOfStatement(&pText)) {
        SelectCPU(nNewCPU);
    } else {
        FlagText(ET_NO_OPERAND, (nNewCPU == CPU_IM6100) ? ".IM6100" : ".HM6120", Excerpt(pText));
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

void DotIM6100(char *pText)
{
    ChangeCPU(pText, CPU_IM6100);
}

void DotHM6120(char *pText)
{
    ChangeCPU(pText, CPU_HM6120);
}

void DotTITLE(char *pText)
{
    if (nPass != 2) {
        return;
    }
    if (IsEndOfStatement(SpanWhite(&pText))) {
        FlagText(ET_NO_TITLE);
    } else {
        // The rest of the line, comment and trailing blanks included.
        size_t nLength = strcspn(pText, "\n");
        snprintf(szProgramTitle, sizeof szProgramTitle, "%.*s", static_cast<int>(nLength), pText);
        // A line that will not fit on the current page opens the next one:
        // ask for that page now, so the contents entry names the page on
        // which the titled section really begins.
        if (nLinesThisPage >= PAGE_LINES) {
            AskNewPage();
        }
        AddTOC(szProgramTitle);
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

void DotNOWARN(char *pText)
{
    ClearIgnoredErrors();
    for (;;) {
        char ch = SpanWhite(&pText);
        if (IsEndOfStatement(ch)) {
            break;
        }
        // Flagged before it joins the list: "X1" suppresses the digit's 'X'.
        if (!IsLetter(ch)) {
            char szChar[2] = {ch, '\0'};
            FlagText(ET_NOWARN_LETTER, szChar);
        }
        IgnoreError(ToUpper(ch));
        pText++;
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

void DotNOPAL(char *pText)
{
    ClearIgnoredWarnings();
    for (;;) {
        char ch = SpanWhite(&pText);
        if (IsEndOfStatement(ch)) {
            break;
        }
        IDENTIFIER szName;
        if (!ScanName(&pText, szName, IDENTIFIER_SIZE)) {
            char szChar[2] = {ch, '\0'};
            FlagText(ET_NOPAL_KIND, szChar);
            pText++;
            continue;
        }
        int nKind = FindWarningKind(szName);
        if (nKind < 0) {
            FlagText(ET_NOPAL_KIND, szName);
        }
        IgnoreWarning(nKind);
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

// The text of .ERROR and .WARNING: a string as the string directives take
// it, escapes expanded; false, with the string's own letter, without one.
static bool ProgramMessage(char *pText, char *pMessage)
{
    STRING szGathered;
    if (!GetArgumentString(&pText, szGathered, STRING_SIZE)) {
        return false;
    }
    return ExpandEscapes(szGathered, pMessage, STRING_SIZE) > 0 || szGathered[0] == '\0';
}

void DotERROR(char *pText)
{
    // Pass 2 only: the letter is counted once, on the line's row.
    if (nPass != 2) {
        return;
    }
    STRING szMessage;
    if (ProgramMessage(pText, szMessage)) {
        FlagText(ET_PROGRAM_ERROR, (szMessage[0] != '\0') ? szMessage : ".ERROR");
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

void DotWARNING(char *pText)
{
    if (nPass != 2) {
        return;
    }
    STRING szMessage;
    if (ProgramMessage(pText, szMessage)) {
        Warn(WT_PROGRAM_WARNING, szMessage);
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

// ---- Software stack ---------------------------------------------------

// One of the first three .STACK words: an expression and its comma.
static void StackOperand(char **pText, WORD *pWord)
{
    if (!EvaluateExpression(pText, pWord)) {
        FlagOperand(".STACK", *pText);
        return;
    }
    char ch = SpanWhite(pText);
    if (ch != ',') {
        FlagText(ET_STACK_COMMA, Excerpt(*pText));
    }
    if (ch != '\0' && ch != '\n') {
        (*pText)++;
    }
}

void DotSTACK(char *pText)
{
    // Only pass 2 reads the words, so they may name labels defined anywhere.
    if (nPass != 2) {
        return;
    }
    StackOperand(&pText, &nPUSH);
    StackOperand(&pText, &nPOP);
    StackOperand(&pText, &nPUSHJ);
    if (!EvaluateLastOperand(&pText, &nPOPJ)) {
        FlagOperand(".STACK", pText);
    }
    List(nullptr, nullptr, nullptr, TRUE);
    List(nullptr, nullptr, &nPUSH, FALSE);
    List(nullptr, nullptr, &nPOP, FALSE);
    List(nullptr, nullptr, &nPUSHJ, FALSE);
    List(nullptr, nullptr, &nPOPJ, FALSE);
}

void StackFunction(char *pText, WORD nOpcode, const char *pDirective)
{
    if (!AtEndOfStatement(&pText)) {
        FlagText(ET_NO_OPERAND, pDirective, Excerpt(pText));
    }
    if (nOpcode == 0) {
        FlagText(ET_NO_STACK, pDirective);      // the word 0000 still goes out
    }
    OutputCode(nOpcode, TRUE, TRUE);
}

void DotPUSH(char *pText)
{
    StackFunction(pText, nPUSH, ".PUSH");
}

void DotPOP(char *pText)
{
    StackFunction(pText, nPOP, ".POP");
}

void DotPOPJ(char *pText)
{
    StackFunction(pText, nPOPJ, ".POPJ");
}

void DotPUSHJ(char *pText)
{
    // The predefined JMP; looked up without entering, and this use of it
    // is no cross-reference. The table always has it, but a missing entry
    // must not stop the statement from making its two words.
    _SYMBOL *pJMP = LookupSymbol("JMP", FALSE);
    if (nPass == 1) {
        CountWords(2);
        return;
    }
    if (nPUSHJ == 0) {
        FlagText(ET_NO_STACK, ".PUSHJ");
    }
    OutputCode(nPUSHJ, TRUE, TRUE);

    // The JMP is the second word: its page is the one nPC has moved to.
    WORD nWord = JMP_BASE;
    if (pJMP != nullptr) {
        EvaluateMRI(&pText, pJMP, &nWord);
    } else {
        Flag('X');
    }
    if (!AtEndOfStatement(&pText)) {
        FlagText(ET_AFTER_STATEMENT, Excerpt(pText));
    }
    OutputCode(nWord, TRUE, FALSE);
}
