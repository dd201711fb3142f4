// inputs.cpp - which source lines are assembled: .INCLUDE, the
// conditionals .IF .IFDEF .IFNDEF .ELSE .ENDIF, the listing of lines not
// assembled, and the choices pass 1 makes, which pass 2 follows.
#include "inputs.h"

#include <cstdlib>
#include <cstring>

#include "expressions.h"
#include "listing.h"
#include "messages.h"
#include "pseudo_ops.h"
#include "source.h"
#include "symbols.h"

PASS_TRACE passTrace;

enum SOURCE_DIRECTIVE : uint8_t {
    SD_INCLUDE, SD_IF, SD_IFDEF, SD_IFNDEF, SD_ELSE, SD_ENDIF, SD_NONE,
};

// Looked for on every line, also on lines not assembled, so they are no
// symbols: they take no slot of the symbol table.
static const char *const aszSourceDirectives[] = {
    ".INCLUDE", ".IF", ".IFDEF", ".IFNDEF", ".ELSE", ".ENDIF",
};
static_assert(sizeof aszSourceDirectives / sizeof aszSourceDirectives[0] == SD_NONE,
              "every source directive has its name");

// A choice of pass 1, as pass 2 reads it back.
constexpr uint8_t CHOICE_TRUE    = 1;   // the lines up to .ELSE are assembled
constexpr uint8_t CHOICE_UNKNOWN = 2;   // not known in pass 1: no part is assembled

struct CONDITION {
    uint32_t    nLine;        // line of its opening directive
    const char *pDirective;   // ".IF", ".IFDEF" or ".IFNDEF"
    uint8_t     nChoice;      // CHOICE_ bits
    bool        fElse;        // its .ELSE was met
};

static CONDITION aConditions[MAX_CONDITIONS];
static int nConditions;
// Conditionals opened in lines not assembled: only their .ENDIF is looked
// for. A conditional nested past MAX_CONDITIONS counts here as well.
static int nSkipNest;
// nConditions when each open file was entered: a file closes its own.
static int anFileBase[MAX_INCLUDE_DEPTH + 1];

// The choices of pass 1 in the order made; pass 2 takes them in turn.
static uint8_t *pChoices;
static size_t nChoices;
static size_t nChoiceSpace;
static size_t nNextChoice;

void ResetInputs()
{
    nChoices = 0;
    nNextChoice = 0;
}

void ResetInputsPass()
{
    nConditions = 0;
    nSkipNest = 0;
    anFileBase[0] = 0;
    nNextChoice = 0;
    if (nPass == 1) {
        nChoices = 0;
    }
    passTrace = PASS_TRACE{};
}

static SOURCE_DIRECTIVE FindSourceDirective(const char *pKey)
{
    for (int i = 0; i < SD_NONE; i++) {
        if (strcmp(pKey, aszSourceDirectives[i]) == 0) {
            return static_cast<SOURCE_DIRECTIVE>(i);
        }
    }
    return SD_NONE;
}

BOOLEAN IsSourceDirective(const char *pKey)
{
    return (FindSourceDirective(pKey) != SD_NONE) ? TRUE : FALSE;
}

// Pass 1 keeps the choice it made; pass 2 gets that choice back, whatever
// it would make itself, so that both passes assemble the same lines.
static uint8_t TakeChoice(uint8_t nChoice)
{
    if (nPass != 2) {
        if (nChoices >= nChoiceSpace) {
            size_t nSpace = (nChoiceSpace == 0) ? 64 : 2 * nChoiceSpace;
            uint8_t *pGrown = static_cast<uint8_t *>(realloc(pChoices, nSpace));
            if (pGrown == nullptr) {
                OutOfMemory();
            }
            pChoices = pGrown;
            nChoiceSpace = nSpace;
        }
        pChoices[nChoices++] = nChoice;
        return nChoice;
    }
    // A file that changed between the passes can hold more; the trace
    // tells that at the end of the pass.
    return (nNextChoice < nChoices) ? pChoices[nNextChoice++] : nChoice;
}

static bool TopAssembles()
{
    const CONDITION *pTop = &aConditions[nConditions - 1];
    if ((pTop->nChoice & CHOICE_UNKNOWN) != 0) {
        return false;
    }
    return ((pTop->nChoice & CHOICE_TRUE) != 0) != pTop->fElse;
}

static bool Skipping()
{
    return nSkipNest > 0 || (nConditions > 0 && !TopAssembles());
}

static void OpenCondition(const char *pDirective, uint8_t nChoice)
{
    if (nConditions >= MAX_CONDITIONS) {
        FlagText(ET_CONDITION_DEPTH, nullptr, nullptr, MAX_CONDITIONS);
        nSkipNest++;
        return;
    }
    CONDITION *pNew = &aConditions[nConditions++];
    pNew->nLine = nSourceLine;
    pNew->pDirective = pDirective;
    pNew->nChoice = nChoice;
    pNew->fElse = false;
}

// Only a comment may follow; X otherwise. True when nothing does.
static bool NothingAfter(char *pText)
{
    if (IsEndOfStatement(SpanWhite(&pText))) {
        return true;
    }
    FlagText(ET_AFTER_STATEMENT, Excerpt(pText));
    return false;
}

static void DirectiveIF(char *pText)
{
    WORD nValue = 0;
    bool fKnown = EvaluateExpression(&pText, &nValue) && NothingAfter(pText);
    uint8_t nNow = fKnown ? ((nValue != 0) ? CHOICE_TRUE : 0) : CHOICE_UNKNOWN;
    uint8_t nChoice = TakeChoice(nNow);
    // Known now but not in pass 1: a name in it is defined further down.
    if (nPass == 2 && (nChoice & CHOICE_UNKNOWN) != 0 && fKnown) {
        FlagText(ET_IF_FORWARD);
    }
    OpenCondition(".IF", nChoice);
    // The value shows only where it decided: not one that pass 2 learns
    // from a name defined further down.
    bool fDecided = fKnown && (nChoice & CHOICE_UNKNOWN) == 0;
    List(nullptr, nullptr, fDecided ? &nValue : nullptr, TRUE);
}

static void DirectiveIFDEF(char *pText, const char *pDirective, bool fNot)
{
    IDENTIFIER szName;
    bool fKnown = false;
    bool fDefined = false;
    if (!ScanName(&pText, szName, IDENTIFIER_SIZE)) {
        FlagText(ET_NO_CONDITION_NAME, pDirective);
    } else if (NothingAfter(pText)) {
        fKnown = true;
        // A name never met is not entered: it is no undefined symbol.
        _SYMBOL *pSym = LookupSymbol(szName, FALSE);
        // Defined above this line, in this pass: the same in both passes,
        // and a guard (.IFNDEF X, then X = 1) sees its own name undefined.
        fDefined = IsDefinedAbove(pSym) != FALSE;
        AddReference(pSym, FALSE);
    }
    uint8_t nNow = fKnown ? ((fDefined != fNot) ? CHOICE_TRUE : 0) : CHOICE_UNKNOWN;
    OpenCondition(pDirective, TakeChoice(nNow));
    List(nullptr, nullptr, nullptr, TRUE);
}

static void DirectiveELSE(char *pText)
{
    if (nConditions <= anFileBase[nIncludeDepth]) {
        FlagText(ET_NO_IF, ".ELSE");
    } else if (aConditions[nConditions - 1].fElse) {
        const CONDITION *pTop = &aConditions[nConditions - 1];
        FlagText(ET_SECOND_ELSE, pTop->pDirective, nullptr, pTop->nLine);
    } else {
        aConditions[nConditions - 1].fElse = true;
    }
    if (!IsEndOfStatement(SpanWhite(&pText))) {
        FlagText(ET_NO_OPERAND, ".ELSE", Excerpt(pText));
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

static void DirectiveENDIF(char *pText)
{
    if (nConditions <= anFileBase[nIncludeDepth]) {
        FlagText(ET_NO_IF, ".ENDIF");
    } else {
        nConditions--;
    }
    if (!IsEndOfStatement(SpanWhite(&pText))) {
        FlagText(ET_NO_OPERAND, ".ENDIF", Excerpt(pText));
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

// The mark of an included file's first or last row: "file 2 begins".
static void ListFileMark(const char *pWhat)
{
    char szMark[32];
    snprintf(szMark, sizeof szMark, "file %u %s", static_cast<unsigned>(nSourceFileNumber), pWhat);
    ListMarked(szMark, CurrentFileName(), FALSE);
}

static void DirectiveINCLUDE(char *pText)
{
    STRING szName;
    if (!GetArgumentString(&pText, szName, STRING_SIZE)) {
        List(nullptr, nullptr, nullptr, TRUE);
        return;
    }
    char szChain[ERROR_TEXT_SIZE];
    switch (OpenInclude(szName, szChain, sizeof szChain)) {
    case INCLUDE_OPENED:
        List(nullptr, nullptr, nullptr, TRUE);
        EnterInclude();
        anFileBase[nIncludeDepth] = nConditions;
        ListFileMark("begins");
        return;
    case INCLUDE_UNREADABLE:
        FlagText(ET_INCLUDE_UNREADABLE, szName);
        break;
    case INCLUDE_CYCLE:
        FlagText(ET_INCLUDE_CYCLE, szChain);
        break;
    case INCLUDE_TOO_DEEP:
        FlagText(ET_INCLUDE_DEPTH, szName, nullptr, MAX_INCLUDE_DEPTH);
        break;
    case INCLUDE_TOO_MANY:
        FlagText(ET_INCLUDE_TOO_MANY, nullptr, nullptr, MAX_INPUT_FILES);
        break;
    case INCLUDE_FAILED:
        FlagText(ET_INCLUDE_FAILED, szName, IncludeError());
        break;
    }
    List(nullptr, nullptr, nullptr, TRUE);
}

// Counts a line into the pass's trace.
static void TraceLine(bool fSkipped)
{
    passTrace.nLines++;
    if (fSkipped) {
        passTrace.nSkipped++;
    }
    uint32_t nLine = (static_cast<uint32_t>(nSourceFileNumber) << 22) ^ nSourceLine ^ (fSkipped ? 0x80000000u : 0);
    passTrace.nDigest = passTrace.nDigest * 31u + nLine;
}

BOOLEAN CheckSourceDirective(char *pFirst)
{
    // Most lines begin with no period: they are assembled unless skipped.
    char *pText = pFirst;
    SOURCE_DIRECTIVE nDirective = SD_NONE;
    if (*pText == '.' && IsNameStart(pText[1])) {
        pText++;
        IDENTIFIER szName;
        ScanName(&pText, szName, IDENTIFIER_SIZE);
        char szKey[PSEUDO_KEY_SIZE];
        snprintf(szKey, sizeof szKey, ".%s", szName);
        nDirective = FindSourceDirective(szKey);
    }

    if (Skipping()) {
        // Not scanned: only the conditionals that nest are followed.
        bool fActs = false;
        switch (nDirective) {
        case SD_IF:
        case SD_IFDEF:
        case SD_IFNDEF:
            nSkipNest++;
            break;
        case SD_ELSE:
            fActs = nSkipNest == 0;
            break;
        case SD_ENDIF:
            if (nSkipNest > 0) {
                nSkipNest--;
            } else {
                fActs = true;
            }
            break;
        default:
            break;
        }
        if (!fActs) {
            TraceLine(true);
            ListMarked("skipped", nullptr, TRUE);
            return TRUE;
        }
    }
    TraceLine(false);
    switch (nDirective) {
    case SD_INCLUDE: DirectiveINCLUDE(pText); return TRUE;
    case SD_IF:      DirectiveIF(pText); return TRUE;
    case SD_IFDEF:   DirectiveIFDEF(pText, ".IFDEF", false); return TRUE;
    case SD_IFNDEF:  DirectiveIFDEF(pText, ".IFNDEF", true); return TRUE;
    case SD_ELSE:    DirectiveELSE(pText); return TRUE;
    case SD_ENDIF:   DirectiveENDIF(pText); return TRUE;
    default:         return FALSE;
    }
}

BOOLEAN EndOfSourceFile()
{
    int nBase = anFileBase[nIncludeDepth];
    bool fOpen = nConditions > nBase || nSkipNest > 0;
    if (fOpen) {
        // Named by the innermost this file opened that is not skipped over.
        const CONDITION *pOpen = (nConditions > nBase) ? &aConditions[nConditions - 1] : nullptr;
        FlagText(ET_OPEN_CONDITION, (pOpen != nullptr) ? pOpen->pDirective : ".IF", nullptr,
                 (pOpen != nullptr) ? pOpen->nLine : nSourceLine);
        nConditions = nBase;
        nSkipNest = 0;
    }
    if (nIncludeDepth == 0) {
        if (fOpen && szErrorFlags[0] != '\0') {
            ListMarked("end of file", CurrentFileName(), FALSE);
        }
        return FALSE;
    }
    ListFileMark("ends");
    CloseInclude();
    return TRUE;
}
