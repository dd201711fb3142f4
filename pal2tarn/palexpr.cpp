// palexpr.cpp - owns the reading of expressions as palbart computes them:
// terms, operators, groups, literals, memory references and
// microinstructions, each with the tarn text that gives the same value and
// the value tarn computes from that text.
#include "palexpr.h"

#include "palplace.h"
#include "palreader.h"
#include "palsymbols.h"
#include "paltarn.h"

#include <cctype>

PalExpr palExpr;

constexpr int MAX_LITERAL_DEPTH = 128;  // literals within literals: more than a 130-column line holds

void PalResetExprPass()
{
    palExpr.nRadix = 8;
    palExpr.nLiteralDepth = 0;
    palExpr.nInPageZeroLiteral = 0;
}

void PalResetExprRun()
{
    palExpr = PalExpr{};
}

void PalSetRadix(int nRadix)
{
    palExpr.nRadix = nRadix;
}

PalValue PalMakeValue(PWIDE n, const std::string &text)
{
    PalValue v;
    v.nWide = n;
    v.sTarn = text;
    v.fOK = true;
    v.nTarn = static_cast<PWORD>(n & P_WORD_MASK);
    v.fUndefined = false;
    v.fForward = false;
    v.fSingle = true;
    v.fComment = false;
    v.fPool = false;
    v.nFieldBits = 0;
    return v;
}



// Whether the text from nFrom to nTo opens a literal (a bracket after a
// quote is a character: "[ and "( are no literals).
static bool HoldsLiteral(size_t nFrom, size_t nTo)
{
    std::string_view text = *palReader.pText;
    for (size_t n = nFrom; n < nTo && n < text.size(); n++) {
        if ((text[n] == '(' || text[n] == '[') && !(n > 0 && text[n - 1] == '"')) {
            return true;
        }
    }
    return false;
}

static PalValue EvaluateLiteral(bool fPageZero)
{
    char cClose = fPageZero ? ']' : ')';
    palReader.nPos++;
    if (palExpr.nLiteralDepth >= MAX_LITERAL_DEPTH) {
        PalReportAlways("literals nested deeper than " + std::to_string(MAX_LITERAL_DEPTH));
        palReader.nPos = palReader.pText->size();
        return PalMakeValue(0, "0");
    }
    palExpr.nLiteralDepth++;
    struct DepthGuard {
        ~DepthGuard() { palExpr.nLiteralDepth--; }
    } guard;
    if (palReader.nPass == 2 && palExpr.nLiteralDepth > TARN_LITERAL_DEPTH) {
        // Deeper than the [x] form is written: the page's pool by name.
        PalLoseTarnPool();
    }
    size_t nInnerStart = palReader.nPos;
    if (PalIsBlankOrClose(PalPeek())) {
        PalReport("illegal blank after the opening of a literal");
    }
    bool fOffPageZero = fPageZero && ((palPlace.nLoc >> 7) & (P_PAGES - 1)) != 0;
    palExpr.nInPageZeroLiteral += fOffPageZero ? 1 : 0;
    PalValue inner = PalEvaluateWord(cClose);
    palExpr.nInPageZeroLiteral -= fOffPageZero ? 1 : 0;
    if (PalPeek() == cClose) {
        // (a blank that is a character constant, as in (" ), is no blank here)
        if (palReader.nPos > nInnerStart && PalIsBlankOrClose((*palReader.pText)[palReader.nPos - 1]) &&
            !(palReader.nPos >= nInnerStart + 2 && (*palReader.pText)[palReader.nPos - 2] == '"')) {
            PalReport("illegal blank before the closing of a literal");
        }
        palReader.nPos++;
        // palbart's own quirk: a blank after the closed literal of a literal.
        if (PalIsBlankOrClose(PalPeek()) && HoldsLiteral(nInnerStart, palReader.nPos - 1)) {
            PalReport("illegal blank after a literal that holds a literal");
        }
    }
    PWORD nValue = static_cast<PWORD>(inner.nWide & P_WORD_MASK);
    int nPage = PalPoolPage();
    // On page 0 the current page is page zero: both kinds share its pool.
    if (fPageZero) {
        nPage = 0;
    }
    size_t nWordsBefore = palPlace.vecPoolWords.size();
    int nWord = PalEnterPool(nPage, nValue, false);
    // A current-page literal inside a page-zero one: the page-zero word is
    // written as its number, so no tarn text would enter this one in tarn's
    // pool; the page's pool words are written where palbart puts them.
    if (palReader.nPass == 2 && palExpr.nInPageZeroLiteral > 0 && nPage != 0) {
        PalLoseTarnPool();
    }
    bool fNewWord = palPlace.vecPoolWords.size() > nWordsBefore;
    PWORD nAddress = (nWord >= 0) ? palPlace.vecPoolWords[static_cast<size_t>(nWord)].nAddress : 0;
    if (!fPageZero) {
        nAddress = PalSeenAddress(nAddress);
    }
    bool fInnerOK = inner.fOK && inner.nTarn == nValue;
    if (nWord >= 0 && palReader.nPass == 2 && fNewWord) {
        PalSetPoolText(nWord, std::string(1, fPageZero ? '[' : '(') +
                                  std::string(palReader.pText->substr(nInnerStart, palReader.nPos - nInnerStart)));
        PalNamePoolWord(nWord, std::string(palReader.pText->substr(nInnerStart, palReader.nPos - nInnerStart)));
        if (fInnerOK) {
            PalSetPoolValueText(nWord, inner.sTarn);
        }
    }
    PalValue v = PalMakeValue(nAddress, PalUsePool(nWord, inner.sTarn, fInnerOK, nPage == 0));
    v.fUndefined = inner.fUndefined;
    v.fComment = inner.fComment;
    v.fPool = true;
    return v;
}

// How a symbol is written in tarn when its value is used as an operand.
static std::string TarnOperand(PalSymbol *pSym, bool *pForward, PWORD *pTarnValue)
{
    *pForward = false;
    *pTarnValue = pSym->nValue;
    bool fTexts = !palExpr.fNoTexts;
    if (pSym->fPermanent) {
        PWORD nBuiltin = 0;
        TARN_KIND k = PalSymbolTarnBuiltin(pSym, &nBuiltin);
        if ((k == TK_OPR || k == TK_IOT) && nBuiltin == pSym->nValue) {
            return fTexts ? pSym->sKey : std::string();
        }
        if (k != TK_NONE || pSym->nKind == PK_MRI) {
            return fTexts ? PalOctal(pSym->nValue) : std::string();
        }
        PalNeedHeaderName(pSym->sKey, false, pSym->nValue);
        return fTexts ? pSym->sKey : std::string();
    }
    if (pSym->nKind == PK_MRI) {
        return fTexts ? PalOctal(pSym->nValue) : std::string();   // tarn would read an opcode here
    }
    // tarn flags a label of another field: the mark has the line written
    // inside .NOWARN F (the label itself follows its word when code moves).
    bool fMark = pSym->fLabel && pSym->nLabelField != palPlace.nField;
    *pForward = !pSym->fTarnWritten;
    *pTarnValue = pSym->nTarnValue;
    if (*pForward) {
        // Defined further down: tarn gives it the value written there.
        *pTarnValue = PalForwardTarnValue(pSym->sTarn, pSym->nTarnValue);
    }
    if (!fTexts) {
        return std::string();
    }
    if (!fMark) {
        return pSym->sTarn;
    }
    std::string sText;
    sText.reserve(1 + pSym->sTarn.size());
    sText += OTHER_FIELD_MARK;
    sText += pSym->sTarn;
    return sText;
}

static PalValue EvaluateTerm()
{
    char c = PalPeek();
    if (isdigit(static_cast<unsigned char>(c))) {
        size_t nStart = palReader.nPos;
        PWIDE n = 0;
        bool fBad = false;
        while (isdigit(static_cast<unsigned char>(PalPeek()))) {
            int d = PalPeek() - '0';
            if (d >= palExpr.nRadix) {
                fBad = true;
            }
            n = (n * palExpr.nRadix + d) & 0xFFFFFF;
            palReader.nPos++;
        }
        if (fBad) {
            PalReport("digit outside the radix in \"" + std::string(palReader.pText->substr(nStart, palReader.nPos - nStart)) + "\"");
        }
        if (PalIsAlpha(PalPeek())) {
            PalReport("numeric syntax of \"" + std::string(palReader.pText->substr(nStart, palReader.nPos - nStart + 1)) + "\"");
        }
        PWORD n12 = static_cast<PWORD>(n & P_WORD_MASK);
        if (palExpr.fNoTexts) {
            return PalMakeValue(n12, std::string());
        }
        std::string sText = (palExpr.nRadix == 10 && n == n12) ? std::to_string(n12) + "D" : PalOctal(n12);
        return PalMakeValue(n12, sText);
    }
    if (PalIsAlpha(c)) {
        // The name read as its packed key; its spelling is cut out only for
        // a message (or a new symbol).
        size_t nStart = palReader.nPos;
        PKEY nKey = PalScanPackedKey();
        size_t nEnd = palReader.nPos;
        if (PalFindDirectiveKey(nKey) != nullptr) {
            PalReport("directive " + std::string(palReader.pText->substr(nStart, nEnd - nStart)) + " used as a value");
            return PalMakeValue(0, "0");
        }
        PalSymbol *pSym = PalEnterSymbolAt(nKey, nStart, nEnd);
        if (pSym->nKind == PK_UNDEFINED) {
            PalReport("undefined symbol \"" + std::string(palReader.pText->substr(nStart, nEnd - nStart)) + "\"");
            PalValue v = PalMakeValue(0, palReader.fSandbox ? (pSym->sTarn.empty() ? PalTarnBaseName(pSym->sKey) : pSym->sTarn) : "0");
            v.fUndefined = true;
            return v;
        }
        if (pSym->nKind == PK_MRI && nKey != PalPackKey("I", 1) && nKey != PalPackKey("Z", 1)) {
            // Not the start of a statement (+TAD, TAD& X, -TAD (5)): palbart's
            // reading of such a word is its own.
            PalReportAlways("memory reference instruction " + std::string(palReader.pText->substr(nStart, nEnd - nStart)) + " used as a value");
        }
        bool fForward = false;
        PWORD nTarnValue = 0;
        std::string sText = TarnOperand(pSym, &fForward, &nTarnValue);
        PalValue v = PalMakeValue(pSym->nValue, sText);
        v.nTarn = nTarnValue;
        v.fForward = fForward;
        if (pSym->fTag && !pSym->fPermanent) {
            v.nFieldBits = static_cast<PWIDE>(pSym->nLabelField) * 010000;
        }
        if (pSym->fPermanent && !palExpr.fNoTexts) {
            v.pOprName = &pSym->sKey;   // (symbols keep their place while a statement is read)
        }
        return v;
    }
    if (c == '.') {
        palReader.nPos++;
        return PalMakeValue(palPlace.nLoc, "*");
    }
    if (c == '"') {
        palReader.nPos++;
        char ch = PalPeek();
        if (ch == '\0') {
            PalReport("no character after \"");
            return PalMakeValue(0, "0");
        }
        palReader.nPos++;
        if (palExpr.fNoTexts) {
            return PalMakeValue((static_cast<unsigned char>(ch) | 0200) & P_WORD_MASK, std::string());
        }
        PalValue v = PalMakeValue((static_cast<unsigned char>(ch) | 0200) & P_WORD_MASK,
                            PalOctal((static_cast<unsigned char>(ch) | 0200) & P_WORD_MASK));
        // tarn's "c" is the 7-bit code: written as "c"|200 where it leads
        // its group (tarn reads "|" left to right), else as the number.
        if (ch >= ' ' && ch < 0177 && ch != '"' && ch != ';' && ch != '[' && ch != ']') {
            v.cCharForm = ch;
        } else {
            v.fComment = true;
        }
        return v;
    }
    if (c == '(' || c == '[') {
        return EvaluateLiteral(c == '[');
    }
    PalReport(c == '\0' ? std::string("an operand is missing")
                    : std::string("illegal character \"") + c + "\"");
    if (c != '\0' && !PalAtTerminator(c)) {
        palReader.nPos++;
    }
    return PalMakeValue(0, "0");
}

static bool IsOperator(char c)
{
    return c == '+' || c == '-' || c == '!' || c == '&' || c == '^' || c == '%';
}

// Terms joined by operators, left to right, wide until the end.
static PalValue EvaluateGroup()
{
    char cUnary = '\0';
    if (PalPeek() == '-' || PalPeek() == '+') {
        cUnary = PalPeek();
        palReader.nPos++;
        if (PalIsBlank(PalPeek())) {
            PalReport("illegal blank after an operator");
        }
    }
    PalValue g = EvaluateTerm();
    if (g.cCharForm != '\0') {
        if (cUnary == '\0') {
            g.sTarn = std::string("\"") + g.cCharForm + "\"|200";
            g.fSingle = false;   // "c"|200 cannot follow a "|"
        } else {
            g.fComment = true;
        }
    }
    if (cUnary == '-') {
        g.nWide = (-g.nWide) & P_WORD_MASK;
        g.nTarn = static_cast<PWORD>((-g.nTarn) & P_WORD_MASK);
        if (!palExpr.fNoTexts) {
            g.sTarn.insert(0, 1, '-');
        }
    }
    while (IsOperator(PalPeek())) {
        char op = PalPeek();
        palReader.nPos++;
        PalSkipBlanks();
        if (IsOperator(PalPeek())) {
            PalReport(std::string("an operator follows \"") + op + "\"");
        }
        if (PalPeek() == '(' || PalPeek() == '[') {
            // palbart's word here is neither the sum nor anything else of
            // the literal's address ("400!(3)" is 0377, "7777&(3)" 0003).
            PalReport(std::string("a literal after the operator \"") + op + "\": palbart's value for it follows no rule");
        }
        PalValue r = EvaluateTerm();
        if (r.cCharForm != '\0') {
            r.fComment = true;
        }
        // A tag after the first operand comes with its field bits (they
        // show in a quotient: with BASE at 10200, 0+BASE%2 is 4100).
        PWIDE nRight = (r.nWide & P_WORD_MASK) + r.nFieldBits;
        switch (op) {
        case '+': g.nWide += nRight; break;
        case '-': g.nWide -= nRight; break;
        case '!': g.nWide |= nRight; break;
        case '&': g.nWide &= nRight; break;
        case '^': g.nWide *= nRight; break;
        case '%':
            if (nRight == 0) {
                // palbart itself dies on this: no word to bring over.
                PalReportAlways("division by zero");
            } else {
                g.nWide /= nRight;
            }
            break;
        }
        // palbart computes in a C int: 32 bits, signed, division truncated.
        g.nWide = static_cast<int32_t>(static_cast<uint32_t>(g.nWide & 0xFFFFFFFFLL));
        if (op == '^' || op == '%') {
            g.fOK = false;
        } else {
            char t = (op == '!') ? '|' : op;
            if (!palExpr.fNoTexts) {
                g.sTarn += t;
                g.sTarn += r.sTarn;
            }
            g.nTarn = PalTarnApply(g.nTarn, t, r.nTarn);
        }
        g.fOK = g.fOK && r.fOK;
        g.fComment = g.fComment || r.fComment;
        g.fPool = g.fPool || r.fPool;
        g.pOprName = nullptr;
        g.fUndefined = g.fUndefined || r.fUndefined;
        g.fForward = g.fForward || r.fForward;
        g.fSingle = false;
    }
    if (cUnary != '\0') {
        g.fSingle = false;
        g.pOprName = nullptr;
    }
    return g;
}

// Groups separated by blanks, ORed; tarn gets them joined with "|" (a group
// after the first must be one term, as tarn reads "|" left to right).
PalValue PalEvaluateGroups(char cClose)
{
    PalValue v = EvaluateGroup();
    for (;;) {
        size_t nBefore = palReader.nPos;
        // (a ")" that is a character constant, as in "), closes nothing)
        bool fAfterLiteral = palReader.nPos > 0 && ((*palReader.pText)[palReader.nPos - 1] == ')' || (*palReader.pText)[palReader.nPos - 1] == ']') &&
                             !(palReader.nPos >= 2 && (*palReader.pText)[palReader.nPos - 2] == '"');
        PalSkipBlanks();
        char c = PalPeek();
        if (fAfterLiteral && !PalAtTerminator(c) && c != cClose) {
            // palbart takes no further group after a literal: "(3) 4" and
            // "TAD (3) CLA" are its illegal expression.
            PalReport("illegal expression: a group after a literal");
        }
        if (PalAtTerminator(c) || c == cClose || palReader.nPos == nBefore) {
            if (palReader.nPos == nBefore && !PalAtTerminator(c) && c != cClose) {
                PalReport(std::string("illegal character \"") + c + "\"");
                palReader.nPos++;
                continue;
            }
            break;
        }
        PalValue g = EvaluateGroup();
        v.nWide = (v.nWide & P_WORD_MASK) | (g.nWide & P_WORD_MASK);
        if (!palExpr.fNoTexts) {
            v.sTarn += '|';
            v.sTarn += g.sTarn;
        }
        v.nTarn = static_cast<PWORD>(v.nTarn | g.nTarn);
        v.fOK = v.fOK && g.fOK && g.fSingle;
        v.fComment = v.fComment || g.fComment;
        v.fPool = v.fPool || g.fPool;
        if (!palExpr.fNoTexts) {
            if (v.vGroups.empty()) {
                v.vGroups.push_back(v.pOprName);   // the first group's (v's own stays the word's)
            }
            v.vGroups.push_back(g.pOprName);
        }
        v.fUndefined = v.fUndefined || g.fUndefined;
        v.fForward = v.fForward || g.fForward;
        v.fSingle = false;
    }
    return v;
}

static bool IsMRIAt(PalSymbol **ppSym)
{
    char cFirst = PalPeek();
    if (!PalIsAlpha(cFirst) || !PalMayBeMRI(PalToUpper(cFirst))) {
        return false;   // most words: no memory reference begins with that letter
    }
    size_t nSave = palReader.nPos;
    PKEY nKey = PalScanPackedKey();
    PalSymbol *pSym = PalFindSymbolKey(nKey);
    char c = PalPeek();
    if (pSym != nullptr && pSym->nKind == PK_MRI && (PalIsBlankOrClose(c) || PalAtTerminator(c) || c == ')' || c == ']')) {
        if (nKey == PalPackKey("I", 1)) {
            PalReport("illegal indirect: I begins the word");
        }
        *ppSym = pSym;
        return true;
    }
    palReader.nPos = nSave;
    return false;
}

// tarn's name for a memory reference opcode.
static std::string TarnOpcode(PalSymbol *pSym, bool *pOK)
{
    *pOK = true;
    bool fTexts = !palExpr.fNoTexts;
    if (pSym->fPermanent) {
        PWORD n = 0;
        if (PalSymbolTarnBuiltin(pSym, &n) == TK_MRI && n == pSym->nValue) {
            return fTexts ? pSym->sKey : std::string();
        }
        PalNeedHeaderName(pSym->sKey, true, pSym->nValue);   // a .OPDEF at the top
        return fTexts ? pSym->sKey : std::string();
    }
    if (!pSym->fTarnWritten) {
        *pOK = false;
    }
    return fTexts ? pSym->sTarn : std::string();
}


// A memory reference without an address: address 0. Its own function,
// so that EvaluateMRI returns one value only and builds it in place.
static PalValue MRIWithoutAddress(const std::string &sOp, PWORD nWord, bool fIndirect, bool fOK)
{
    PalValue v = PalMakeValue(0, "0");
    v.sTarn = palExpr.fNoTexts ? std::string() : sOp + (fIndirect ? " @0" : " 0");
    v.nWide = nWord | (fIndirect ? P_INDIRECT : 0);
    v.nTarn = static_cast<PWORD>(v.nWide);
    v.fOK = fOK;
    return v;
}

// A memory reference: I and Z, then the address; a link when it is off page.
static PalValue EvaluateMRI(PalSymbol *pOp, char cClose)
{
    PWORD nWord = pOp->nValue;
    bool fIndirect = false;
    bool fOK = true;
    std::string sOp = TarnOpcode(pOp, &fOK);
    for (;;) {
        PalSkipBlanks();
        size_t nSave = palReader.nPos;
        if (!PalIsAlpha(PalPeek())) {
            break;
        }
        // Only I and Z are read here (a name of one letter): the table is
        // asked of nothing else (the key scanned is the term's, if not).
        PKEY nKey = PalScanPackedKey();
        char cLetter = (nKey >> 56) == 1 ? static_cast<char>(nKey & 0xFF) : '\0';
        char c = PalPeek();
        bool fEnds = PalIsBlankOrClose(c) || PalAtTerminator(c) || c == cClose;
        PalSymbol *pSym = nullptr;
        if (fEnds && (cLetter == 'I' || cLetter == 'Z')) {
            pSym = PalFindSymbolKey(PalPackKey(&cLetter, 1));
        }
        if (pSym != nullptr && pSym->nKind == PK_MRI) {
            if (cLetter == 'I') {
                fIndirect = true;
            }
            continue;
        }
        palReader.nPos = nSave;
        break;
    }
    if (PalAtTerminator(PalPeek()) || PalPeek() == cClose) {
        return MRIWithoutAddress(sOp, nWord, fIndirect, fOK);
    }
    PalValue v = PalEvaluateGroups(cClose);
    PWORD nAddress = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    bool fAddressOK = v.fOK && v.nTarn == nAddress;
    std::string sAddress = std::move(v.sTarn);   // the address's text; v's own is the whole word's
    v.fSingle = false;
    if ((nAddress & P_PAGE_MASK) == 0) {
        nWord |= static_cast<PWORD>((fIndirect ? P_INDIRECT : 0) | nAddress);
        if (!palExpr.fNoTexts) {
            v.sTarn = std::move(sOp);
            v.sTarn += fIndirect ? " @" : " ";
            v.sTarn += sAddress;
        }
    } else if ((nAddress & P_PAGE_MASK) == (palPlace.nLoc & P_PAGE_MASK)) {
        nWord |= static_cast<PWORD>((fIndirect ? P_INDIRECT : 0) | P_CURRENT | (nAddress & P_OFFSET_MASK));
        if (!palExpr.fNoTexts) {
            v.sTarn = std::move(sOp);
            v.sTarn += fIndirect ? " @" : " ";
            v.sTarn += sAddress;
        }
    } else {
        if (fIndirect) {
            PalReport("indirect reference off the page (" + PalOctal(nAddress) + ") from " +
                      PalWhere(palPlace.nField, palPlace.nLoc));
        }
        int nPage = PalPoolPage();
        int nEntry = PalEnterPool(nPage, nAddress, true);
        if (nEntry >= 0 && palReader.nPass == 2 && !palReader.fSandbox && fAddressOK) {
            PalSetPoolValueText(nEntry, sAddress);
        }
        PWORD nLink = (nEntry >= 0) ? palPlace.vecPoolWords[static_cast<size_t>(nEntry)].nAddress : 0;
        nWord |= static_cast<PWORD>(P_INDIRECT | P_CURRENT | (nLink & P_OFFSET_MASK));
        if (palReader.nPass == 2) {
            palExpr.nLinksMade++;
        }
        std::string sRef = PalUsePool(nEntry, sAddress, fAddressOK, nPage == 0);
        v.sTarn = palExpr.fNoTexts ? std::string() : sOp + " @" + sRef;
        if (nPage == 0) {
            PalNoteLinkOnPageZero();
        }
        fAddressOK = true;
    }
    v.nWide = nWord;
    v.nTarn = nWord;   // checked through the address above
    v.fOK = fOK && fAddressOK;
    return v;
}

// Microinstructions written one after another: tarn's own form when tarn
// takes that combination; a field instruction with its field number; the
// word itself where tarn's groups refuse what PAL simply ORs.
static void TarnMicroinstructions(PalValue &v)
{
    size_t nGroups = v.vGroups.size();
    PWORD nWord = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    const std::string *pFirst = nGroups >= 2 ? v.vGroups[0] : nullptr;
    if (pFirst != nullptr && (*pFirst == "CDF" || *pFirst == "CIF" || *pFirst == "CDI") &&
        (nWord & 07700) == 06200 && (nWord & 7) >= 1 && (nWord & 7) <= 3) {
        static const char *const aField[] = {"", "CDF", "CIF", "CXF"};
        v.sTarn = std::string(aField[nWord & 7]) + " " + PalOctal((nWord >> 3) & 7);
        v.nTarn = nWord;
        v.fOK = true;
        v.fComment = true;
        return;
    }
    if (nGroups < 2) {
        return;
    }
    bool fAllOperate = true;
    for (const std::string *k : v.vGroups) {
        PWORD n = 0;
        if (k == nullptr || PalTarnBuiltin(*k, &n) != TK_OPR) {
            fAllOperate = false;
        }
    }
    bool fAnyOperate = false;
    for (const std::string *k : v.vGroups) {
        PWORD n = 0;
        if (k != nullptr && PalTarnBuiltin(*k, &n) == TK_OPR) {
            fAnyOperate = true;
        }
    }
    if (!fAllOperate) {
        if (fAnyOperate && (nWord & 07000) == 07000) {
            v.fOK = false;   // tarn lists only operate names together
        }
        return;
    }
    PWORD nAcc = 0;
    bool fFits = true;
    std::string sText;
    for (size_t n = 0; n < nGroups; n++) {
        PWORD nNext = 0;
        PalTarnBuiltin(*v.vGroups[n], &nNext);
        if (n > 0 && nAcc != 07200 && nNext != 07200 && PalOperateGroup(nAcc) != PalOperateGroup(nNext)) {
            fFits = false;
        }
        nAcc = static_cast<PWORD>(n == 0 ? nNext : (nAcc | nNext));
        if (n > 0) {
            sText += ' ';
        }
        sText += *v.vGroups[n];
    }
    if (fFits) {
        v.sTarn = std::move(sText);
    } else {
        v.fOK = false;
    }
}

// One word: a memory reference, or groups of terms ORed together.
PalValue PalEvaluateWord(char cClose)
{
    PalSkipBlanks();
    PalSymbol *pOp = nullptr;
    // A "+" before a memory reference leaves it one (palbart: +JMP X is JMP X).
    size_t nBefore = palReader.nPos;
    if (PalPeek() == '+') {
        palReader.nPos++;
        if (!IsMRIAt(&pOp)) {
            palReader.nPos = nBefore;
        } else {
            return EvaluateMRI(pOp, cClose);
        }
    }
    if (IsMRIAt(&pOp)) {
        return EvaluateMRI(pOp, cClose);
    }
    if (PalAtTerminator(PalPeek()) || PalPeek() == cClose) {
        PalReport("an operand is missing");
        return PalMakeValue(0, "0");
    }
    PalValue v = PalEvaluateGroups(cClose);
    if (!palExpr.fNoTexts) {
        TarnMicroinstructions(v);
    }
    return v;
}

PalValue PalEvaluateWordValue(char cClose)
{
    bool fBefore = palExpr.fNoTexts;
    palExpr.fNoTexts = palReader.nPass == 1;
    PalValue v = PalEvaluateWord(cClose);
    palExpr.fNoTexts = fBefore;
    return v;
}

// The operand of "*", PAGE, FIELD, ZBLOCK and RELOC: one group; a blank
// ends it and what follows is the next statement of the line.
PalValue PalEvaluateOperand()
{
    PalSkipBlanks();
    if (PalAtTerminator(PalPeek())) {
        PalReport("an operand is missing");
        return PalMakeValue(0, "0");
    }
    PalValue v = EvaluateGroup();
    char c = PalPeek();
    if (!PalIsBlank(c) && !PalAtTerminator(c) && c != '>') {
        PalReport(std::string("illegal expression at \"") + c + "\"");
    }
    PalReadOn();
    return v;
}
