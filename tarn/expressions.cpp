// expressions.cpp - the scanners for blanks, names and numbers, expression
// evaluation, and the encoding of every instruction class into a word.
#include "expressions.h"

#include <cstring>

#include "location.h"
#include "messages.h"
#include "source.h"
#include "symbols.h"

constexpr WORD INDIRECT_BIT     = 00400;   // "@": through the addressed word
constexpr WORD CURRENT_PAGE_BIT = 00200;   // clear: page zero
constexpr WORD CLA_WORD         = 07200;   // combines with every operate group
constexpr WORD MAX_PIE_DEVICE   = 31;      // IM6101 device numbers 1-31
constexpr WORD MAX_PIO_PORT     = 3;       // IM6103 ports 1-3
constexpr WORD FIELD_SHIFT      = 010;     // field number goes into bits 3-5
constexpr WORD DEVICE_SHIFT     = 020;     // device number goes into bits 4-8

constexpr size_t QUOTED_SIZE = 32;         // a name or operand quoted in an error text

// Where the operand of the memory reference being encoded begins, and
// where the name being evaluated begins: the texts of U read them to see
// a PAL habit (TAD I X, TAG,).
static const char *pAddressStart;
static const char *pNameStart;

// The text from pStart to pEnd, trailing blanks dropped, cut to fit.
static void CopyText(const char *pStart, const char *pEnd, char *pOut, size_t nMax)
{
    while (pEnd > pStart && IsWhite(pEnd[-1])) {
        pEnd--;
    }
    size_t nLength = static_cast<size_t>(pEnd - pStart);
    if (nLength >= nMax) {
        nLength = nMax - 1;
    }
    memcpy(pOut, pStart, nLength);
    pOut[nLength] = '\0';
}

static unsigned char CharAt(char **pText)
{
    return static_cast<unsigned char>(**pText);
}

// ---- Scanners ------------------------------------------------------------

// Rare: kept out of the scanner, which every name of every line goes through.
static __attribute__((noinline, cold)) void NoteCutName(const char *pCut, const char *pWritten, size_t nLength)
{
    NoteLongName(pCut, pWritten, nLength);
}

BOOLEAN ScanName(char **pText, char *pName, int Max)
{
    char *p = *pText;
    while (IsWhite(*p)) {
        p++;
    }
    *pText = p;
    if (Max > 0) {
        pName[0] = '\0';
    }
    if (!IsNameStart(*p)) {
        return FALSE;
    }
    // One look at the class table per character gives both whether it
    // belongs to the name and the bit that makes it upper case.
    int nStored = 0;
    while (nStored < Max - 1) {
        uint8_t nClass = charClasses.ab[static_cast<unsigned char>(*p)];
        if ((nClass & CLASS_NAME_CHAR) == 0) {
            break;
        }
        pName[nStored++] = static_cast<char>(*p ^ (nClass & CLASS_LOWER));
        p++;
    }
    // Characters past the buffer are read and dropped, so two long names
    // agreeing in their first ten characters are one symbol.
    while (IsNameChar(*p)) {
        p++;
    }
    if (Max > 0) {
        pName[nStored] = '\0';
    }
    // A name cut to a symbol's length: its texts show it as written.
    if (Max == IDENTIFIER_SIZE && p - *pText > Max - 1) {
        NoteCutName(pName, *pText, static_cast<size_t>(p - *pText));
    }
    *pText = p;
    return TRUE;
}

BOOLEAN ScanNumber(char **pText, WORD *pValue)
{
    char *p = *pText;
    while (IsWhite(*p)) {
        p++;
    }
    const char *pStart = p;
    // The octal value is gathered as the digits are read (16 bits wrap as
    // they would step by step); an 8 or 9, which the digits ORed show, or
    // a decimal suffix has them read again for the decimal one.
    unsigned nOctal = 0;
    unsigned nDigits = 0;
    while (IsDigit(*p)) {
        unsigned nDigit = static_cast<unsigned>(*p - '0');
        nOctal = (nOctal << 3) | nDigit;
        nDigits |= nDigit;
        p++;
    }
    bool fDecimal = (nDigits & 010u) != 0;
    unsigned nDecimal = 0;
    if (fDecimal || *p == 'D' || *p == 'd' || *p == '.') {
        for (const char *q = pStart; q < p; q++) {
            nDecimal = nDecimal * 10u + static_cast<unsigned>(*q - '0');
        }
    }
    *pText = p;
    if (p == pStart) {
        Flag('N');
        return FALSE;
    }

    char chSuffix = ToUpper(**pText);
    if (chSuffix == 'B') {
        if (fDecimal) {
            char szNumber[QUOTED_SIZE];
            CopyText(pStart, *pText + 1, szNumber, sizeof szNumber);
            FlagText(ET_OCTAL_DIGIT, szNumber);     // the cursor stays on the B
            return FALSE;
        }
        *pValue = static_cast<WORD>(nOctal);
        (*pText)++;
    } else if (chSuffix == 'D' || chSuffix == '.') {
        *pValue = static_cast<WORD>(nDecimal);
        (*pText)++;
    } else {
        *pValue = static_cast<WORD>(fDecimal ? nDecimal : nOctal);
    }
    return TRUE;
}

// ---- Expressions -----------------------------------------------------------

// Twelve-bit two's-complement negation.
static WORD Negate(WORD nValue)
{
    return static_cast<WORD>((FIELD_SIZE - static_cast<unsigned>(nValue)) & WORD_MASK);
}

BOOLEAN EvaluateExpression(char **pText, WORD *pValue)
{
    *pValue = 0;
    if (!EvaluateOperand(pText, pValue)) {
        return FALSE;
    }
    for (;;) {
        char chOperator = SpanWhite(pText);
        if (chOperator != '+' && chOperator != '-' && chOperator != '&' && chOperator != '|') {
            return TRUE;
        }
        (*pText)++;
        WORD nRight = 0;
        if (!EvaluateOperand(pText, &nRight)) {
            return FALSE;       // the value keeps what was combined so far
        }
        unsigned nLeft = *pValue;
        unsigned nResult = 0;
        switch (chOperator) {
        case '+': nResult = nLeft + nRight; break;
        case '-': nResult = nLeft + Negate(nRight); break;
        case '&': nResult = nLeft & nRight; break;
        default:  nResult = nLeft | nRight; break;
        }
        *pValue = static_cast<WORD>(nResult & WORD_MASK);
    }
}

BOOLEAN EvaluateOperand(char **pText, WORD *pValue)
{
    *pValue = 0;
    bool fNegative = false;
    char ch = SpanWhite(pText);
    if (ch == '+' || ch == '-') {
        fNegative = (ch == '-');
        (*pText)++;
        SpanWhite(pText);
    }

    unsigned char chFirst = CharAt(pText);
    if (chFirst == '*' || chFirst == '.') {
        *pValue = nPC;
        (*pText)++;
    } else if (chFirst == '[') {
        if (!EvaluateLiteral(pText, pValue)) {
            return FALSE;
        }
    } else if (chFirst == '"') {
        if (!EvaluateString(pText, pValue)) {
            return FALSE;
        }
    } else if (IsDigit(chFirst)) {
        if (!ScanNumber(pText, pValue)) {
            return FALSE;
        }
    } else if (IsNameStart(chFirst)) {
        IDENTIFIER szName;
        pNameStart = *pText;
        ScanName(pText, szName, IDENTIFIER_SIZE);
        if (!EvaluateSymbol(pText, szName, pValue)) {
            return FALSE;
        }
    } else {
        char szChar[2] = {static_cast<char>(chFirst), '\0'};
        if (IsEndOfStatement(static_cast<char>(chFirst))) {
            FlagText(ET_MISSING_OPERAND);
        } else if (chFirst == '(') {
            FlagText(ET_UNEXPECTED_PAL_LITERAL, szChar);
        } else if (chFirst == '/') {
            FlagText(ET_UNEXPECTED_PAL_COMMENT, szChar);
        } else {
            FlagText(ET_UNEXPECTED, szChar);
        }
        return FALSE;
    }

    if (fNegative) {
        *pValue = Negate(*pValue);
    }
    return TRUE;
}

// PAL's directives without a period, and what is written here instead:
// each names a form that gives PAL's words.
static const struct {
    const char *pName;
    const char *pHere;
} aPalDirectives[] = {
    {"PAGE", "write .PAGE here"},
    {"FIELD", "write .FIELD here"},
    {"TEXT", "write .PALTEXT here, which packs as PAL's TEXT does"},
    {"ZBLOCK", "write .DATA 0, 0, ... here, one 0 a word; .BLOCK reserves the words without punching them"},
    {"DECIMAL", "there is no radix directive here; write decimal numbers as 17D or 17."},
    {"OCTAL", "there is no radix directive here; numbers are octal unless written 17D or 17."},
    {"EJECT", "a form feed in the source starts a new listing page here"},
    {"$", "write .END here; the source is still read to its end"},
};

BOOLEAN EvaluateSymbol(char **pText, const char *pName, WORD *pValue)
{
    _SYMBOL *pSym = LookupSymbol(pName, TRUE);
    AddReference(pSym, FALSE);
    switch (pSym->Type) {
    case SYMBOL_UNDEFINED: {
        // Two PAL habits end here: its indirect "TAD I X", and its label
        // "TAG," at the start of a statement.
        const char *pLine = szSourceText;
        while (IsWhite(*pLine)) {
            pLine++;
        }
        if (strcmp(pName, "I") == 0 && pNameStart == pAddressStart) {
            FlagText(ET_UNDEFINED_PAL_I, pName);
        } else if (**pText == ',' && pNameStart == pLine) {
            FlagText(ET_UNDEFINED_PAL_TAG, pName);
        } else {
            const char *pHere = nullptr;
            for (const auto &pal : aPalDirectives) {
                if (strcmp(pName, pal.pName) == 0) {
                    pHere = pal.pHere;
                }
            }
            if (pHere != nullptr) {
                FlagText(ET_UNDEFINED_PAL_DIRECTIVE, pName, pHere);
            } else {
                FlagText(ET_UNDEFINED, pName);
            }
        }
        *pValue = 0;
        return FALSE;
    }
    case SYMBOL_LABEL:
        // A label of another field still gives its address within the field.
        if (static_cast<WORD>((pSym->Value >> 12) & 7) != nField) {
            FlagText(ET_OTHER_FIELD, pName, nullptr, static_cast<uint32_t>((pSym->Value >> 12) & 7), nField);
        }
        *pValue = static_cast<WORD>(pSym->Value & WORD_MASK);
        return TRUE;
    case SYMBOL_EQUATE:
        *pValue = static_cast<WORD>(pSym->Value);
        return TRUE;
    case SYMBOL_MULTIPLE:
        FlagText(ET_MULTIPLE, pName);
        *pValue = 0;
        return FALSE;
    default:
        // Instructions are encoded; any other kind (a pseudo-operation)
        // gets 'S' there.
        return EvaluateOpcode(pText, pSym, pValue);
    }
}

BOOLEAN EvaluateLiteral(char **pText, WORD *pValue)
{
    (*pText)++;
    *pValue = 0;
    WORD nValue = 0;
    if (!EvaluateExpression(pText, &nValue) || **pText != ']') {
        FlagText(ET_LITERAL);
        return FALSE;
    }
    (*pText)++;
    return EnterLiteral(nValue, pValue);
}

BOOLEAN EvaluateString(char **pText, WORD *pValue)
{
    (*pText)++;
    if (**pText == '\0') {
        FlagText(ET_CHARACTER);
        *pValue = 0;
        return FALSE;
    }
    // The byte is read unsigned: codes 128-255 give 0200-0377, never a
    // word with the upper bits set.
    *pValue = CharAt(pText);
    char szChar[2] = {**pText, '\0'};
    (*pText)++;
    if (**pText != '"') {
        // PAL's form, "0 without the closing quote where the operand ends,
        // sets bit 7. The value keeps the character.
        char chNext = **pText;
        if (IsEndOfStatement(chNext) || IsWhite(chNext) || strchr("+-&|],", chNext) != nullptr) {
            FlagText(ET_CHARACTER_PAL, szChar, nullptr, *pValue | 0200u, *pValue);
        } else {
            FlagText(ET_CHARACTER);
        }
        return FALSE;
    }
    (*pText)++;
    return TRUE;
}

// ---- Instruction encoding ----------------------------------------------------

BOOLEAN EvaluateOpcode(char **pText, _SYMBOL *pOP, WORD *pValue)
{
    switch (pOP->Type) {
    case SYMBOL_OPDEF:
    case SYMBOL_MRI:
        return EvaluateMRI(pText, pOP, pValue);
    case SYMBOL_OPR:
        return EvaluateOPR(pText, pOP, pValue);
    case SYMBOL_IOT:
        *pValue = static_cast<WORD>(pOP->Value);
        return TRUE;
    case SYMBOL_PIE:
    case SYMBOL_PIO:
        return EvaluateEIO(pText, pOP, pValue);
    case SYMBOL_FIELD:
        return EvaluateCXF(pText, pOP, pValue);
    default:
        FlagText(ET_NOT_A_VALUE, pOP->Name);     // not an instruction: no value
        *pValue = 0;
        return FALSE;
    }
}

BOOLEAN EvaluateMRI(char **pText, _SYMBOL *pMRI, WORD *pValue)
{
    *pValue = static_cast<WORD>(pMRI->Value);
    if (SpanWhite(pText) == '@') {
        *pValue |= INDIRECT_BIT;
        (*pText)++;
    }
    SpanWhite(pText);
    const char *pStart = *pText;
    pAddressStart = pStart;
    WORD nAddress = 0;
    BOOLEAN fAddress = EvaluateExpression(pText, &nAddress);
    pAddressStart = nullptr;
    if (!fAddress) {
        return FALSE;
    }
    if ((nAddress & PAGE_MASK) == 0) {
        // Page zero: the address goes in as it stands.
        *pValue |= nAddress;
    } else if ((nAddress & PAGE_MASK) == (nPC & PAGE_MASK)) {
        CheckPageReference(nAddress);
        *pValue |= static_cast<WORD>(CURRENT_PAGE_BIT | (nAddress & OFFSET_MASK));
    } else {
        // No automatic link: a far address needs JMP @[address]; a far
        // pointer cannot be reached through a second one.
        char szOperand[QUOTED_SIZE];
        CopyText(pStart, *pText, szOperand, sizeof szOperand);
        ERROR_TEXT nText = (*pValue & INDIRECT_BIT) ? ET_OFF_PAGE_INDIRECT : ET_OFF_PAGE;
        FlagText(nText, szOperand, nullptr, static_cast<uint32_t>(nField) * FIELD_SIZE + nAddress,
                 static_cast<uint32_t>(nField) * FIELD_SIZE + (nPC & PAGE_MASK));
        return FALSE;
    }
    return TRUE;
}

unsigned OPRGroup(WORD nOpcode)
{
    if ((nOpcode & 07400) == 07000) {
        return 1;
    }
    if ((nOpcode & 07401) == 07400) {
        return 2;
    }
    if ((nOpcode & 07401) == 07401) {
        return 3;
    }
    return 0;
}

BOOLEAN EvaluateOPR(char **pText, _SYMBOL *pOPR, WORD *pValue)
{
    *pValue = static_cast<WORD>(pOPR->Value);
    IDENTIFIER szName;
    // The list ends at the first character that cannot begin a name, so an
    // operator after it works on the combined word (CLA+1).
    while (ScanName(pText, szName, IDENTIFIER_SIZE)) {
        _SYMBOL *pSym = LookupSymbol(szName, TRUE);
        AddReference(pSym, FALSE);
        if (pSym->Type != SYMBOL_OPR) {
            FlagText(ET_NOT_OPERATE, szName, pOPR->Name);
            return FALSE;
        }
        WORD nNext = static_cast<WORD>(pSym->Value);
        // CLA's bit clears the accumulator in every group.
        if (*pValue != CLA_WORD && nNext != CLA_WORD && OPRGroup(*pValue) != OPRGroup(nNext)) {
            FlagText(ET_MIXED_GROUPS, szName, pOPR->Name);     // still combined
        }
        *pValue |= nNext;
    }
    return TRUE;
}

BOOLEAN EvaluateCXF(char **pText, _SYMBOL *pCXF, WORD *pValue)
{
    WORD nNumber = 0;
    if (!EvaluateExpression(pText, &nNumber)) {
        *pValue = 0;
        return FALSE;
    }
    if (nNumber > MAX_FIELD) {
        // PAL writes the field in the bits it takes in the instruction.
        bool fPalField = (nNumber & (FIELD_SHIFT - 1)) == 0 && nNumber / FIELD_SHIFT <= MAX_FIELD;
        // PAL ORs CIF and CDF into one word; here the second is the operand.
        bool fPalCXF = (nNumber & ~(MAX_FIELD * FIELD_SHIFT)) == (static_cast<WORD>(pCXF->Value) ^ 3u);
        if (fPalCXF && (static_cast<WORD>(pCXF->Value) & 3u) != 3u) {
            FlagText(ET_FIELD_OPERAND_CXF, pCXF->Name, nullptr, nNumber, (nNumber / FIELD_SHIFT) & MAX_FIELD);
        } else {
            FlagText(fPalField ? ET_FIELD_OPERAND_PAL : ET_FIELD_OPERAND, pCXF->Name, nullptr, nNumber,
                     nNumber / FIELD_SHIFT);
        }
        *pValue = 0;
        return FALSE;
    }
    *pValue = static_cast<WORD>(static_cast<WORD>(pCXF->Value) | nNumber * FIELD_SHIFT);
    return TRUE;
}

BOOLEAN EvaluateEIO(char **pText, _SYMBOL *pEIO, WORD *pValue)
{
    WORD nNumber = 0;
    if (!EvaluateExpression(pText, &nNumber)) {
        *pValue = 0;
        return FALSE;
    }
    WORD nMax = (pEIO->Type == SYMBOL_PIO) ? MAX_PIO_PORT : MAX_PIE_DEVICE;
    if (nNumber == 0 || nNumber > nMax) {
        FlagText(ET_DEVICE_RANGE, pEIO->Name, nullptr, nNumber, nMax);
        *pValue = 0;
        return FALSE;
    }
    *pValue = static_cast<WORD>(static_cast<WORD>(pEIO->Value) | nNumber * DEVICE_SHIFT);
    return TRUE;
}

// ---- PAL habits ----------------------------------------------------------------

// Whether a statement is a value of its own, as PAL's "-1750" or "A+1",
// and not an instruction: a list of values is where PAL's ";" between
// words is at home, while the text after an instruction ("CLA ; 01-37
// ARE") is what it almost always is, a comment.
static bool IsValueStatement(const char *pStatement)
{
    char *p = const_cast<char *>(pStatement);
    char ch = SpanWhite(&p);
    if (ch == '+' || ch == '-') {
        p++;
        ch = SpanWhite(&p);
    }
    if (!IsNameStart(ch)) {
        return true;
    }
    IDENTIFIER szName;
    ScanName(&p, szName, IDENTIFIER_SIZE);
    const _SYMBOL *pSym = LookupSymbol(szName, FALSE);
    if (pSym == nullptr) {
        return true;
    }
    switch (pSym->Type) {
    case SYMBOL_OPDEF: case SYMBOL_MRI: case SYMBOL_OPR: case SYMBOL_IOT:
    case SYMBOL_PIE: case SYMBOL_PIO: case SYMBOL_FIELD:
        return false;
    default:
        return true;
    }
}

// Whether the text after a ";" reads as one PAL expression up to the next
// ";", a "/" comment or the line end: a number first (a sign before it
// allowed), then numbers, ".", character constants and names this source
// defines as labels or equates, joined by PAL's operators or blanks. A
// number run into a letter ("4K") or a word the source does not define
// ("01-37 ARE") is prose, and so no statement PAL would assemble.
// Where such a text would begin its number: past blanks and a sign.
static char *ExpressionStart(const char *pText)
{
    char *p = const_cast<char *>(pText);
    char ch = SpanWhite(&p);
    if (ch == '+' || ch == '-') {
        p++;
        SpanWhite(&p);
    }
    return p;
}

static bool IsExpressionLike(const char *pText)
{
    char *p = ExpressionStart(pText);
    char ch = *p;
    if (!IsDigit(ch)) {
        return false;
    }
    for (;;) {
        ch = SpanWhite(&p);
        if (IsDigit(ch)) {
            while (IsDigit(*p)) {
                p++;
            }
            if (IsNameChar(*p)) {
                return false;
            }
        } else if (IsNameStart(ch)) {
            IDENTIFIER szName;
            ScanName(&p, szName, IDENTIFIER_SIZE);
            const _SYMBOL *pSym = LookupSymbol(szName, FALSE);
            if (pSym == nullptr || (pSym->Type != SYMBOL_LABEL && pSym->Type != SYMBOL_EQUATE)) {
                return false;
            }
        } else if (ch == '.') {
            p++;
        } else if (ch == '"' && p[1] != '\0' && p[1] != '\n') {
            p += 2;
        } else {
            return false;
        }
        ch = SpanWhite(&p);
        if (ch == ';' || ch == '/' || ch == '\n' || ch == '\0') {
            return true;
        }
        if (strchr("+-!&^%", ch) != nullptr) {
            p++;
        }
    }
}

void CheckStatementEnd(const char *pStatement, const char *pText)
{
    char ch = *pText;
    if (ch == ';') {
        // Most comments begin with a word: no reading of the statement
        // can make them a PAL expression.
        if (IsDigit(*ExpressionStart(pText + 1)) && IsValueStatement(pStatement) && IsExpressionLike(pText + 1)) {
            Warn(WT_NUMBER_COMMENT);
        }
        return;
    }
    // A "/" after a statement is PAL's comment, and a comment here too.
    if (IsEndOfStatement(ch) || ch == '/') {
        return;
    }
    if (pStatement[0] == '*' && IsDigit(ch)) {
        constexpr size_t ORIGIN_DIGITS = 8;     // longer numbers are cut
        char szNumber[ORIGIN_DIGITS + 1];
        size_t n = 0;
        while (n < ORIGIN_DIGITS && IsDigit(pText[n])) {
            szNumber[n] = pText[n];
            n++;
        }
        szNumber[n] = '\0';
        Warn(WT_PAL_ORIGIN, szNumber);
        return;
    }
    Warn(WT_NOT_ASSEMBLED, Excerpt(pText));
}
