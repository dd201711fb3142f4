// palasm.cpp - PAL read as palbart 2.13 reads it: statements, expressions,
// literal pools and links, the directives; and for each statement the tarn
// text that assembles to the same word, checked by evaluating that text the
// way tarn will.
#include "palasm.h"

#include "palsymbols.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <set>

std::vector<OutItem>  vecItems;
std::vector<PoolWord> vecPoolWords;
std::vector<PoolRef>  vecPoolRefs;
std::vector<bool>     vecVisitTarnPool;
std::vector<PalError> vecErrors;
int nSourceLines;
int nLinksMade;
int nPageZeroLiterals;
int nRenamed;
int nPageZeroBitWords;
std::map<std::string, std::pair<bool, PWORD>> mapHeaderNames;
std::map<std::string, std::pair<PWORD, std::string>> mapFieldAliases;

constexpr PWORD START_LOCATION = 0200;
constexpr size_t PAL_LINE_LENGTH = 130;   // palbart splits longer lines

// ---- The pass's state ---------------------------------------------------

static int   nPass;
static PWORD nLoc;            // location counter, 12 bits
static int   nField;
static int   nRadix;
static int   nVisit;          // page visits in tarn's sense: a new one at each change of page
static int   nLine;           // current source line, from 1
static bool  fEnded;          // "$" met
static bool  fNoPunch;        // between NOPUNCH and ENPUNCH
static bool  fNeedOrigin;     // ENPUNCH met, no origin since: palbart would load the next word elsewhere
static int   nNumberMode;     // 0, or 'D' after DUBL, 'F' after FLTG: statements that begin with a number are more of them
static bool  fReloc;          // between RELOC addr and RELOC
static bool  fWordsInLine;    // emitting the words of one .DATA line
static PWORD nPhysical;       // where the words load while fReloc
static std::vector<int> aPool[P_PAGES];   // per page: indexes into vecPoolWords, top word first
static std::vector<signed char> aUse;     // per word of memory: 0 free, 1 code, 2 pool word
static std::vector<PWORD> aPoolValue;     // per word of memory: the pool word placed there
static bool fRefsKept;                    // the statement's text holds its literal references

static std::vector<std::pair<int, std::string>> vecPieces;   // the lines as palbart reads them, with their numbers
static size_t nPiece;          // the one being read
static size_t nResumePiece;    // nonzero: go on after this piece
static bool   fSandbox;        // writing a conditional body that palbart skips: no state kept, no errors

// A whole-line conditional being assembled, written as tarn's .IF.
struct OpenConditional {
    int    nDepth;             // nCondDepth inside its body
    size_t nIfItem;            // its .IF item (and .ELSE after it for IFZERO)
    bool   fElse;
    std::string sPal;          // the PAL text, should the form turn out not to be whole lines
};
static std::vector<OpenConditional> vecOpenConditionals;

// The statement being read.
static const std::string *pText;
static size_t nPos;
static bool   fStatementError;

static std::string Octal(unsigned n)
{
    char sz[16];
    snprintf(sz, sizeof sz, "%o", n);
    return sz;
}

static std::string Octal4(unsigned n)
{
    char sz[16];
    snprintf(sz, sizeof sz, "%04o", n & P_WORD_MASK);
    return sz;
}

static void Error(const std::string &text)
{
    if (nPass == 2 && !fStatementError && !fSandbox) {
        vecErrors.push_back({nLine, text});
    }
    fStatementError = true;
}

// A problem that is reported even after another one on the same statement.
static void ErrorAlways(const std::string &text)
{
    if (nPass == 2 && !fSandbox) {
        vecErrors.push_back({nLine, text});
    }
    fStatementError = true;
}

static char Peek()
{
    return nPos < pText->size() ? (*pText)[nPos] : '\0';
}

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f';
}

// palbart reads a ">" between terms as a blank (SkipBlanks closes a body
// with it).
static bool IsBlankOrClose(char c)
{
    return IsBlank(c) || c == '>';
}

static int nCondDepth;      // open conditional bodies being assembled
static void CloseConditional();
static void ProcessLine(const std::string &line);
static void AddItem(ITEM_KIND k, const std::string &text, const std::string &comment);

// Blanks; a ">" is one too: it closes a conditional body being assembled
// (the text after it joins the statement), and palbart reads one that
// closes nothing (as after a skip that a "$" ended) as a blank.
static void SkipBlanks()
{
    for (;;) {
        char c = Peek();
        if (IsBlank(c)) {
            nPos++;
        } else if (c == '>') {
            if (nCondDepth > 0) {
                CloseConditional();
                nCondDepth--;
            }
            nPos++;
        } else {
            return;
        }
    }
}

static bool IsAlpha(char c)
{
    return isalpha(static_cast<unsigned char>(c)) != 0;
}

static bool IsAlnum(char c)
{
    return isalnum(static_cast<unsigned char>(c)) != 0;
}

// The end of a statement: a new statement, a comment, the line's end, or
// the end of a conditional body.
static bool AtTerminator(char c)
{
    return c == '\0' || c == ';' || c == '/';
}

static std::string ScanName()
{
    size_t nStart = nPos;
    while (IsAlnum(Peek())) {
        nPos++;
    }
    return pText->substr(nStart, nPos - nStart);
}

static bool fLinkOnPageZero;   // the statement is a link made on page 0
static std::map<std::string, PWORD> mapTarnFinal;   // tarn name -> the value its definition gives it
static bool fRecordTarnValues;                      // this run of pass 2 fills mapTarnFinal

static void RecordTarnValue(const std::string &name, PWORD nValue)
{
    if (nPass == 2 && fRecordTarnValues && !fSandbox) {
        mapTarnFinal[name] = nValue;
    }
}
static std::set<std::string> setDuplicates;   // tags defined at two addresses (reported once)
static bool fWasLabel;         // the statement was a tag: another may follow it directly

// ---- Locations, visits and memory ----------------------------------------

static void NewVisit()
{
    nVisit++;
    if (nPass == 2) {
        int nPage = (nLoc >> 7) & (P_PAGES - 1);
        // tarn's pool for this visit starts empty at the top of the page:
        // it gives palbart's words only if palbart's pool of the page is empty too.
        vecVisitTarnPool.push_back(nPage != 0 && aPool[nPage].empty());
    }
}

static void SetLocation(PWORD nNew)
{
    nNew &= P_WORD_MASK;
    bool fNewPage = (nNew & P_PAGE_MASK) != (nLoc & P_PAGE_MASK);
    if (fNewPage && fNoPunch && !aPool[(nLoc >> 7) & (P_PAGES - 1)].empty() && nPass == 2) {
        ErrorAlways("a page with literals left under NOPUNCH: palbart does not punch its pool");
    }
    nLoc = nNew;
    if (fNewPage) {
        NewVisit();
    }
}

static void MarkUse(int nF, PWORD nAddress, signed char nWhat, PWORD nValue)
{
    size_t n = static_cast<size_t>(nF) * 010000 + nAddress;
    if (nPass != 2) {
        return;
    }
    signed char nOld = aUse[n];
    if ((nOld == 1 && nWhat == 2) || (nOld == 2 && nWhat == 1)) {
        Error("the literal pool at " + Octal(static_cast<unsigned>(n)) + " meets code (palbart's page overflow)");
    } else if (nOld == 2 && nWhat == 2 && aPoolValue[n] != nValue) {
        ErrorAlways("a literal at " + Octal(static_cast<unsigned>(n)) +
                    " overwrites a literal of an earlier FIELD (palbart starts every pool anew at FIELD)");
    }
    if (nWhat == 1 || nOld == 0) {
        aUse[n] = nWhat;
    }
    if (nWhat == 2) {
        aPoolValue[n] = nValue;
    }
}

// A word of code: its address is taken, the counter advances (a new page
// reached by running on is a new visit, as in tarn).
static void EmitWord(PWORD nValue)
{
    if (fNeedOrigin && !fNoPunch) {
        ErrorAlways("a word punched after ENPUNCH before any origin: palbart's tape loads it at another address");
        fNeedOrigin = false;
    }
    if (fReloc) {
        if (!fNoPunch) {
            MarkUse(nField, nPhysical, 1, nValue);
        }
        nPhysical = static_cast<PWORD>((nPhysical + 1) & P_WORD_MASK);
        nLoc = static_cast<PWORD>((nLoc + 1) & P_WORD_MASK);
        return;
    }
    if (!fNoPunch) {
        MarkUse(nField, nLoc, 1, nValue);
    }
    if (nLoc == P_WORD_MASK) {
        // palbart's counter wraps to 0000 of the field; tarn's would run past it.
        if (nPass == 2 && !fSandbox && !fWordsInLine) {
            AddItem(IK_STATEMENT, ".ORG 0", "PAL's counter wraps to 0000 here");
        } else if (fWordsInLine) {
            ErrorAlways("the words of this statement run past 7777");
        }
    }
    PWORD nNext = static_cast<PWORD>((nLoc + 1) & P_WORD_MASK);
    SetLocation(nNext);
}

// ---- Literal pools -----------------------------------------------------

static std::string PoolName(int nF, PWORD nAddress)
{
    char sz[32];
    if ((nAddress & P_PAGE_MASK) == 0) {
        snprintf(sz, sizeof sz, "PZ%d_%03o", nF, nAddress);
    } else {
        snprintf(sz, sizeof sz, "LP%d_%04o", nF, nAddress);
    }
    return sz;
}

static std::set<std::string> setPoolNames;   // names given to pool words by their contents

// A page-zero word that holds a name gets a name after it (PZ.NAME,
// PZ1.NAME in field 1): a name no PAL name can be, as PAL names hold no ".".
static void NamePoolWord(int nWord, const std::string &inner)
{
    PoolWord &w = vecPoolWords[static_cast<size_t>(nWord)];
    if ((w.nAddress & P_PAGE_MASK) != 0) {
        return;
    }
    std::string sInner = inner;
    while (!sInner.empty() && (sInner.back() == ')' || sInner.back() == ']' || IsBlank(sInner.back()))) {
        sInner.pop_back();
    }
    if (sInner.empty() || !IsAlpha(sInner[0])) {
        return;
    }
    for (char c : sInner) {
        if (!IsAlnum(c)) {
            return;
        }
    }
    std::string sName = (w.nField == 0 ? std::string("PZ.") : "PZ" + std::to_string(w.nField) + ".") +
                        SymbolKey(sInner);
    if (setPoolNames.insert(sName).second) {
        w.sName = sName;
    }
}

// Finds or enters the value in the pool of the page; the word's index.
static int EnterPool(int nPage, PWORD nValue, bool fLink)
{
    std::vector<int> &pool = aPool[nPage];
    for (int n : pool) {
        if (vecPoolWords[static_cast<size_t>(n)].nValue == nValue) {
            return n;
        }
    }
    PWORD nAddress = static_cast<PWORD>(nPage * P_PAGE_SIZE + P_OFFSET_MASK - pool.size());
    if (pool.size() >= P_PAGE_SIZE - 1) {
        Error("the literal pool of page " + Octal(static_cast<unsigned>(nPage * P_PAGE_SIZE)) + " is full");
        return -1;
    }
    if (fNoPunch || fReloc) {
        ErrorAlways(std::string("a literal or link under ") + (fReloc ? "RELOC" : "NOPUNCH") +
                    ": palbart's pool for it cannot be written in tarn with the same words");
    }
    PoolWord w;
    w.nField = nField;
    w.nAddress = nAddress;
    w.nValue = nValue;
    w.nVisit = nVisit;
    w.fLink = fLink;
    w.fExplicit = false;
    w.sName = PoolName(nField, nAddress);
    vecPoolWords.push_back(w);
    int nIndex = static_cast<int>(vecPoolWords.size() - 1);
    pool.push_back(nIndex);
    MarkUse(nField, nAddress, 2, nValue);
    if (nPage == 0 && nPass == 2) {
        nPageZeroLiterals++;
    }
    // tarn enters a literal only above the word being assembled.
    if (nPass == 2 && nPage == (nLoc >> 7) && nAddress <= nLoc) {
        vecVisitTarnPool[static_cast<size_t>(nVisit)] = false;
    }
    return nIndex;
}

// A use of a pool word; returns the text standing for it.
static std::string UsePool(int nWord, const std::string &inner, bool fInnerOK, bool fPageZero)
{
    if (fSandbox) {
        return "[" + inner + "]";   // that variant's own literal
    }
    if (nPass != 2 || nWord < 0) {
        return "0";
    }
    if (fPageZero) {
        vecPoolWords[static_cast<size_t>(nWord)].fExplicit = true;
        return vecPoolWords[static_cast<size_t>(nWord)].sName;
    }
    vecPoolRefs.push_back({nWord, nVisit, inner, fInnerOK, false});
    return std::string(1, REF_OPEN) + std::to_string(vecPoolRefs.size() - 1) + REF_CLOSE;
}

// ---- Expressions ---------------------------------------------------------

// A value as palbart computes it, and the tarn text for it with the value
// tarn will compute from that text.
struct Value {
    PWIDE       nWide;      // palbart's value before the final mask
    std::string sTarn;
    bool        fOK;        // sTarn can be written (no operator tarn lacks)
    PWORD       nTarn;      // tarn's value of sTarn
    bool        fUndefined; // a name without a value was used
    bool        fForward;   // sTarn uses a tarn name defined further down
    bool        fSingle;    // one term, no operator
    bool        fComment;   // the PAL text is worth keeping beside the tarn text
    std::string sOprName;   // a lone term naming a permanent symbol (its key)
    std::string sCharForm;  // a character constant's tarn form, for a term that leads its group
    std::vector<std::string> vGroups;   // the key of each blank-separated group that is a lone permanent name
    bool        fPool;      // refers to a literal's word (named at the end of the tarn source)
};

static Value MakeValue(PWIDE n, const std::string &text)
{
    Value v;
    v.nWide = n;
    v.sTarn = text;
    v.fOK = true;
    v.nTarn = static_cast<PWORD>(n & P_WORD_MASK);
    v.fUndefined = false;
    v.fForward = false;
    v.fSingle = true;
    v.fComment = false;
    v.fPool = false;
    return v;
}

static Value EvaluateWord(char cClose);

constexpr int MAX_LITERAL_DEPTH = 32;   // literals within literals, as deep as any program goes
static int nLiteralDepth;
static int nInPageZeroLiteral;   // page-zero literals being read off page 0

static Value EvaluateLiteral(bool fPageZero)
{
    char cClose = fPageZero ? ']' : ')';
    nPos++;
    if (nLiteralDepth >= MAX_LITERAL_DEPTH) {
        ErrorAlways("literals nested deeper than " + std::to_string(MAX_LITERAL_DEPTH));
        nPos = pText->size();
        return MakeValue(0, "0");
    }
    nLiteralDepth++;
    struct DepthGuard {
        ~DepthGuard() { nLiteralDepth--; }
    } guard;
    size_t nInnerStart = nPos;
    if (IsBlankOrClose(Peek())) {
        Error("illegal blank after the opening of a literal");
    }
    bool fOffPageZero = fPageZero && ((nLoc >> 7) & (P_PAGES - 1)) != 0;
    nInPageZeroLiteral += fOffPageZero ? 1 : 0;
    Value inner = EvaluateWord(cClose);
    nInPageZeroLiteral -= fOffPageZero ? 1 : 0;
    if (Peek() == cClose) {
        // (a blank that is a character constant, as in (" ), is no blank here)
        if (nPos > nInnerStart && IsBlankOrClose((*pText)[nPos - 1]) &&
            !(nPos >= nInnerStart + 2 && (*pText)[nPos - 2] == '"')) {
            Error("illegal blank before the closing of a literal");
        }
        nPos++;
        // palbart's own quirk: a blank after the closed literal of a literal.
        if (IsBlankOrClose(Peek()) && pText->find_first_of("([", nInnerStart) < nPos - 1) {
            Error("illegal blank after a literal that holds a literal");
        }
    }
    PWORD nValue = static_cast<PWORD>(inner.nWide & P_WORD_MASK);
    int nPage = (nLoc >> 7) & (P_PAGES - 1);
    // On page 0 the current page is page zero: both kinds share its pool.
    if (fPageZero) {
        nPage = 0;
    }
    size_t nWordsBefore = vecPoolWords.size();
    int nWord = EnterPool(nPage, nValue, false);
    // A current-page literal inside a page-zero one: the page-zero word is
    // written as its number, so no tarn text would enter this one in tarn's
    // pool; the page's pool words are written where palbart puts them.
    if (nPass == 2 && nInPageZeroLiteral > 0 && nPage != 0) {
        vecVisitTarnPool[static_cast<size_t>(nVisit)] = false;
    }
    bool fNewWord = vecPoolWords.size() > nWordsBefore;
    PWORD nAddress = (nWord >= 0) ? vecPoolWords[static_cast<size_t>(nWord)].nAddress : 0;
    bool fInnerOK = inner.fOK && inner.nTarn == nValue;
    if (nWord >= 0 && nPass == 2 && fNewWord) {
        vecPoolWords[static_cast<size_t>(nWord)].sText =
            std::string(1, fPageZero ? '[' : '(') + pText->substr(nInnerStart, nPos - nInnerStart);
        NamePoolWord(nWord, pText->substr(nInnerStart, nPos - nInnerStart));
    }
    Value v = MakeValue(nAddress, UsePool(nWord, inner.sTarn, fInnerOK, nPage == 0));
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
    if (pSym->fPermanent) {
        PWORD nBuiltin = 0;
        TARN_KIND k = TarnBuiltin(pSym->sKey, &nBuiltin);
        if ((k == TK_OPR || k == TK_IOT) && nBuiltin == pSym->nValue) {
            return pSym->sKey;
        }
        if (k != TK_NONE || pSym->nKind == PK_MRI) {
            return Octal(pSym->nValue);
        }
        mapHeaderNames[pSym->sKey] = {false, pSym->nValue};
        return pSym->sKey;
    }
    if (pSym->nKind == PK_MRI) {
        return Octal(pSym->nValue);   // tarn would read an opcode here
    }
    if (pSym->fLabel && pSym->nLabelField != nField && pSym->nTarnValue == pSym->nValue) {
        // tarn flags a label of another field: an equate names its address.
        std::string sAlias = pSym->sTarn + "_F" + std::to_string(pSym->nLabelField);
        if (sAlias.size() > static_cast<size_t>(P_TARN_SIGNIFICANT)) {
            return Octal(pSym->nValue);
        }
        if (nPass == 2) {
            mapFieldAliases[sAlias] = {pSym->nValue, pSym->sTarn + ", a label of field " +
                                                         std::to_string(pSym->nLabelField)};
        }
        return sAlias;
    }
    *pForward = !pSym->fTarnWritten;
    *pTarnValue = pSym->nTarnValue;
    if (*pForward) {
        // Defined further down: tarn gives it the value written there.
        auto it = mapTarnFinal.find(pSym->sTarn);
        if (it != mapTarnFinal.end()) {
            *pTarnValue = it->second;
        }
    }
    return pSym->sTarn;
}

static Value EvaluateTerm()
{
    char c = Peek();
    if (isdigit(static_cast<unsigned char>(c))) {
        size_t nStart = nPos;
        PWIDE n = 0;
        bool fBad = false;
        while (isdigit(static_cast<unsigned char>(Peek()))) {
            int d = Peek() - '0';
            if (d >= nRadix) {
                fBad = true;
            }
            n = (n * nRadix + d) & 0xFFFFFF;
            nPos++;
        }
        if (fBad) {
            Error("digit outside the radix in \"" + pText->substr(nStart, nPos - nStart) + "\"");
        }
        if (IsAlpha(Peek())) {
            Error("numeric syntax of \"" + pText->substr(nStart, nPos - nStart + 1) + "\"");
        }
        PWORD n12 = static_cast<PWORD>(n & P_WORD_MASK);
        std::string sText = (nRadix == 10 && n == n12) ? std::to_string(n12) + "D" : Octal(n12);
        return MakeValue(n12, sText);
    }
    if (IsAlpha(c)) {
        std::string sName = ScanName();
        std::string sKey = SymbolKey(sName);
        if (IsPseudoOp(sKey)) {
            Error("directive " + sName + " used as a value");
            return MakeValue(0, "0");
        }
        PalSymbol *pSym = EnterSymbol(sKey, sName);
        if (pSym->nKind == PK_UNDEFINED) {
            Error("undefined symbol \"" + sName + "\"");
            Value v = MakeValue(0, fSandbox ? (pSym->sTarn.empty() ? sKey : pSym->sTarn) : "0");
            v.fUndefined = true;
            return v;
        }
        if (pSym->nKind == PK_MRI && sKey != "I" && sKey != "Z") {
            // Not the start of a statement (+TAD, TAD& X, -TAD (5)): palbart's
            // reading of such a word is its own.
            ErrorAlways("memory reference instruction " + sName + " used as a value");
        }
        bool fForward = false;
        PWORD nTarnValue = 0;
        std::string sText = TarnOperand(pSym, &fForward, &nTarnValue);
        Value v = MakeValue(pSym->nValue, sText);
        v.nTarn = nTarnValue;
        v.fForward = fForward;
        if (pSym->fPermanent) {
            v.sOprName = pSym->sKey;
        }
        return v;
    }
    if (c == '.') {
        nPos++;
        return MakeValue(nLoc, "*");
    }
    if (c == '"') {
        nPos++;
        char ch = Peek();
        if (ch == '\0') {
            Error("no character after \"");
            return MakeValue(0, "0");
        }
        nPos++;
        Value v = MakeValue((static_cast<unsigned char>(ch) | 0200) & P_WORD_MASK,
                            Octal((static_cast<unsigned char>(ch) | 0200) & P_WORD_MASK));
        // tarn's "c" is the 7-bit code: written as "c"|200 where it leads
        // its group (tarn reads "|" left to right), else as the number.
        if (ch > ' ' && ch < 0177 && ch != '"' && ch != ';' && ch != '[' && ch != ']') {
            v.sCharForm = std::string("\"") + ch + "\"|200";
        } else {
            v.fComment = true;
        }
        return v;
    }
    if (c == '(' || c == '[') {
        return EvaluateLiteral(c == '[');
    }
    Error(c == '\0' ? std::string("an operand is missing")
                    : std::string("illegal character \"") + c + "\"");
    if (c != '\0' && !AtTerminator(c)) {
        nPos++;
    }
    return MakeValue(0, "0");
}

static bool IsOperator(char c)
{
    return c == '+' || c == '-' || c == '!' || c == '&' || c == '^' || c == '%';
}

// tarn's operators work on 12 bits, left to right.
static PWORD TarnApply(PWORD a, char op, PWORD b)
{
    switch (op) {
    case '+': return static_cast<PWORD>((a + b) & P_WORD_MASK);
    case '-': return static_cast<PWORD>((a - b) & P_WORD_MASK);
    case '&': return static_cast<PWORD>(a & b);
    default:  return static_cast<PWORD>((a | b) & P_WORD_MASK);
    }
}

// Terms joined by operators, left to right, wide until the end.
static Value EvaluateGroup()
{
    Value g;
    char cUnary = '\0';
    if (Peek() == '-' || Peek() == '+') {
        cUnary = Peek();
        nPos++;
        if (IsBlank(Peek())) {
            Error("illegal blank after an operator");
        }
    }
    g = EvaluateTerm();
    if (!g.sCharForm.empty()) {
        if (cUnary == '\0') {
            g.sTarn = g.sCharForm;
            g.fSingle = false;   // "c"|200 cannot follow a "|"
        } else {
            g.fComment = true;
        }
    }
    if (cUnary == '-') {
        g.nWide = (-g.nWide) & P_WORD_MASK;
        g.nTarn = static_cast<PWORD>((-g.nTarn) & P_WORD_MASK);
        g.sTarn = "-" + g.sTarn;
    }
    while (IsOperator(Peek())) {
        char op = Peek();
        nPos++;
        SkipBlanks();
        if (IsOperator(Peek())) {
            Error(std::string("an operator follows \"") + op + "\"");
        }
        if (Peek() == '(' || Peek() == '[') {
            // palbart's word here is neither the sum nor anything else of
            // the literal's address ("400!(3)" is 0377, "7777&(3)" 0003).
            Error(std::string("a literal after the operator \"") + op + "\": palbart's value for it follows no rule");
        }
        Value r = EvaluateTerm();
        if (!r.sCharForm.empty()) {
            r.fComment = true;
        }
        PWIDE nRight = r.nWide & P_WORD_MASK;
        switch (op) {
        case '+': g.nWide += nRight; break;
        case '-': g.nWide -= nRight; break;
        case '!': g.nWide |= nRight; break;
        case '&': g.nWide &= nRight; break;
        case '^': g.nWide *= nRight; break;
        case '%':
            if (nRight == 0) {
                // palbart itself dies on this: no word to bring over.
                ErrorAlways("division by zero");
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
            g.sTarn += t;
            g.sTarn += r.sTarn;
            g.nTarn = TarnApply(g.nTarn, t, r.nTarn);
        }
        g.fOK = g.fOK && r.fOK;
        g.fComment = g.fComment || r.fComment;
        g.fPool = g.fPool || r.fPool;
        g.sOprName.clear();
        g.fUndefined = g.fUndefined || r.fUndefined;
        g.fForward = g.fForward || r.fForward;
        g.fSingle = false;
    }
    if (cUnary != '\0') {
        g.fSingle = false;
        g.sOprName.clear();
    }
    return g;
}

// Groups separated by blanks, ORed; tarn gets them joined with "|" (a group
// after the first must be one term, as tarn reads "|" left to right).
static Value EvaluateGroups(char cClose)
{
    Value v = EvaluateGroup();
    v.vGroups.push_back(v.sOprName);
    int nGroups = 1;
    for (;;) {
        size_t nBefore = nPos;
        // (a ")" that is a character constant, as in "), closes nothing)
        bool fAfterLiteral = nPos > 0 && ((*pText)[nPos - 1] == ')' || (*pText)[nPos - 1] == ']') &&
                             !(nPos >= 2 && (*pText)[nPos - 2] == '"');
        SkipBlanks();
        char c = Peek();
        if (fAfterLiteral && !AtTerminator(c) && c != cClose) {
            // palbart takes no further group after a literal: "(3) 4" and
            // "TAD (3) CLA" are its illegal expression.
            Error("illegal expression: a group after a literal");
        }
        if (AtTerminator(c) || c == cClose || nPos == nBefore) {
            if (nPos == nBefore && !AtTerminator(c) && c != cClose) {
                Error(std::string("illegal character \"") + c + "\"");
                nPos++;
                continue;
            }
            break;
        }
        Value g = EvaluateGroup();
        nGroups++;
        v.nWide = (v.nWide & P_WORD_MASK) | (g.nWide & P_WORD_MASK);
        v.sTarn += "|" + g.sTarn;
        v.nTarn = static_cast<PWORD>(v.nTarn | g.nTarn);
        v.fOK = v.fOK && g.fOK && g.fSingle;
        v.fComment = v.fComment || g.fComment;
        v.fPool = v.fPool || g.fPool;
        v.vGroups.push_back(g.sOprName);
        v.fUndefined = v.fUndefined || g.fUndefined;
        v.fForward = v.fForward || g.fForward;
        v.fSingle = false;
    }
    (void)nGroups;
    return v;
}

static bool IsMRIAt(PalSymbol **ppSym)
{
    if (!IsAlpha(Peek())) {
        return false;
    }
    size_t nSave = nPos;
    std::string sName = ScanName();
    PalSymbol *pSym = FindSymbol(SymbolKey(sName));
    char c = Peek();
    if (pSym != nullptr && pSym->nKind == PK_MRI && (IsBlankOrClose(c) || AtTerminator(c) || c == ')' || c == ']')) {
        if (pSym->sKey == "I") {
            Error("illegal indirect: I begins the word");
        }
        *ppSym = pSym;
        return true;
    }
    nPos = nSave;
    return false;
}

// tarn's name for a memory reference opcode.
static std::string TarnOpcode(PalSymbol *pSym, bool *pOK)
{
    *pOK = true;
    if (pSym->fPermanent) {
        PWORD n = 0;
        if (TarnBuiltin(pSym->sKey, &n) == TK_MRI && n == pSym->nValue) {
            return pSym->sKey;
        }
        mapHeaderNames[pSym->sKey] = {true, pSym->nValue};   // a .OPDEF at the top
        return pSym->sKey;
    }
    if (!pSym->fTarnWritten) {
        *pOK = false;
    }
    return pSym->sTarn;
}


// A memory reference: I and Z, then the address; a link when it is off page.
static Value EvaluateMRI(PalSymbol *pOp, char cClose)
{
    PWORD nWord = pOp->nValue;
    bool fIndirect = false;
    bool fOK = true;
    std::string sOp = TarnOpcode(pOp, &fOK);
    for (;;) {
        SkipBlanks();
        size_t nSave = nPos;
        if (!IsAlpha(Peek())) {
            break;
        }
        std::string sKey = SymbolKey(ScanName());
        char c = Peek();
        bool fEnds = IsBlankOrClose(c) || AtTerminator(c) || c == cClose;
        PalSymbol *pSym = FindSymbol(sKey);
        if (fEnds && pSym != nullptr && pSym->nKind == PK_MRI && (sKey == "I" || sKey == "Z")) {
            if (sKey == "I") {
                fIndirect = true;
            }
            continue;
        }
        nPos = nSave;
        break;
    }
    Value v;
    if (AtTerminator(Peek()) || Peek() == cClose) {
        v = MakeValue(0, "0");
        v.sTarn = sOp + (fIndirect ? " @0" : " 0");
        v.nWide = nWord | (fIndirect ? P_INDIRECT : 0);
        v.nTarn = static_cast<PWORD>(v.nWide);
        v.fOK = fOK;
        return v;
    }
    Value a = EvaluateGroups(cClose);
    PWORD nAddress = static_cast<PWORD>(a.nWide & P_WORD_MASK);
    bool fAddressOK = a.fOK && a.nTarn == nAddress;
    v = a;
    v.fSingle = false;
    if ((nAddress & P_PAGE_MASK) == 0) {
        nWord |= static_cast<PWORD>((fIndirect ? P_INDIRECT : 0) | nAddress);
        v.sTarn = sOp + (fIndirect ? " @" : " ") + a.sTarn;
    } else if ((nAddress & P_PAGE_MASK) == (nLoc & P_PAGE_MASK)) {
        nWord |= static_cast<PWORD>((fIndirect ? P_INDIRECT : 0) | P_CURRENT | (nAddress & P_OFFSET_MASK));
        v.sTarn = sOp + (fIndirect ? " @" : " ") + a.sTarn;
    } else {
        if (fIndirect) {
            Error("indirect reference off the page (" + Octal(nAddress) + ")");
        }
        int nPage = (nLoc >> 7) & (P_PAGES - 1);
        int nEntry = EnterPool(nPage, nAddress, true);
        PWORD nLink = (nEntry >= 0) ? vecPoolWords[static_cast<size_t>(nEntry)].nAddress : 0;
        nWord |= static_cast<PWORD>(P_INDIRECT | P_CURRENT | (nLink & P_OFFSET_MASK));
        if (nPass == 2) {
            nLinksMade++;
        }
        v.sTarn = sOp + " @" + UsePool(nEntry, a.sTarn, fAddressOK, nPage == 0);
        if (nPage == 0) {
            fLinkOnPageZero = true;
        }
        fAddressOK = true;
    }
    v.nWide = nWord;
    v.nTarn = nWord;   // checked through the address above
    v.fOK = fOK && fAddressOK;
    return v;
}

static unsigned OperateGroup(PWORD n)
{
    if ((n & 07400) == 07000) {
        return 1;
    }
    return ((n & 07401) == 07400) ? 2 : (((n & 07401) == 07401) ? 3 : 0);
}

// Microinstructions written one after another: tarn's own form when tarn
// takes that combination; a field instruction with its field number; the
// word itself where tarn's groups refuse what PAL simply ORs.
static Value TarnMicroinstructions(Value v)
{
    size_t nGroups = v.vGroups.size();
    PWORD nWord = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    if (nGroups >= 2 && (v.vGroups[0] == "CDF" || v.vGroups[0] == "CIF" || v.vGroups[0] == "CDI") &&
        (nWord & 07700) == 06200 && (nWord & 7) >= 1 && (nWord & 7) <= 3) {
        static const char *const aField[] = {"", "CDF", "CIF", "CXF"};
        v.sTarn = std::string(aField[nWord & 7]) + " " + Octal((nWord >> 3) & 7);
        v.nTarn = nWord;
        v.fOK = true;
        v.fComment = true;
        return v;
    }
    if (nGroups < 2) {
        return v;
    }
    bool fAllOperate = true;
    for (const std::string &k : v.vGroups) {
        PWORD n = 0;
        if (k.empty() || TarnBuiltin(k, &n) != TK_OPR) {
            fAllOperate = false;
        }
    }
    bool fAnyOperate = false;
    for (const std::string &k : v.vGroups) {
        PWORD n = 0;
        if (!k.empty() && TarnBuiltin(k, &n) == TK_OPR) {
            fAnyOperate = true;
        }
    }
    if (!fAllOperate) {
        if (fAnyOperate && (nWord & 07000) == 07000) {
            v.fOK = false;   // tarn lists only operate names together
        }
        return v;
    }
    PWORD nAcc = 0;
    bool fFits = true;
    std::string sText;
    for (size_t n = 0; n < nGroups; n++) {
        PWORD nNext = 0;
        TarnBuiltin(v.vGroups[n], &nNext);
        if (n > 0 && nAcc != 07200 && nNext != 07200 && OperateGroup(nAcc) != OperateGroup(nNext)) {
            fFits = false;
        }
        nAcc = static_cast<PWORD>(n == 0 ? nNext : (nAcc | nNext));
        sText += (n > 0 ? " " : "") + v.vGroups[n];
    }
    if (fFits) {
        v.sTarn = sText;
    } else {
        v.fOK = false;
    }
    return v;
}

// One word: a memory reference, or groups of terms ORed together.
static Value EvaluateWord(char cClose)
{
    SkipBlanks();
    PalSymbol *pOp = nullptr;
    // A "+" before a memory reference leaves it one (palbart: +JMP X is JMP X).
    size_t nBefore = nPos;
    if (Peek() == '+') {
        nPos++;
        if (!IsMRIAt(&pOp)) {
            nPos = nBefore;
        } else {
            return EvaluateMRI(pOp, cClose);
        }
    }
    if (IsMRIAt(&pOp)) {
        return EvaluateMRI(pOp, cClose);
    }
    if (AtTerminator(Peek()) || Peek() == cClose) {
        Error("an operand is missing");
        return MakeValue(0, "0");
    }
    Value v = EvaluateGroups(cClose);
    return TarnMicroinstructions(v);
}

// The operand of "*", PAGE, FIELD, ZBLOCK and RELOC: one group; a blank
// ends it and what follows is the next statement of the line.
static Value EvaluateOperand()
{
    SkipBlanks();
    if (AtTerminator(Peek())) {
        Error("an operand is missing");
        return MakeValue(0, "0");
    }
    Value v = EvaluateGroup();
    char c = Peek();
    if (!IsBlank(c) && !AtTerminator(c) && c != '>') {
        Error(std::string("illegal expression at \"") + c + "\"");
    }
    fWasLabel = true;
    return v;
}

// ---- Items of the tarn source ---------------------------------------------

static std::string sPendingLabels;

static void AddItem(ITEM_KIND k, const std::string &text, const std::string &comment)
{
    if (nPass != 2) {
        return;
    }
    // Labels wait for the next statement; a comment line does not take them.
    if (k == IK_STATEMENT) {
        vecItems.push_back({k, nLine, sPendingLabels, text, comment, nVisit});
        sPendingLabels.clear();
    } else if (k == IK_EQUATE && !sPendingLabels.empty()) {
        vecItems.push_back({IK_STATEMENT, nLine, sPendingLabels, "", "", nVisit});
        sPendingLabels.clear();
        vecItems.push_back({k, nLine, "", text, comment, nVisit});
    } else {
        vecItems.push_back({k, nLine, "", text, comment, nVisit});
    }
}

static std::string StatementText(size_t nStart)
{
    std::string s = pText->substr(nStart, nPos - nStart);
    while (!s.empty() && IsBlank(s.back())) {
        s.pop_back();
    }
    return s;
}

// The tarn name a new definition of the symbol gets.
static std::string NewTarnName(PalSymbol *pSym, const std::string &spelling)
{
    pSym->nDefsPass++;
    std::string sName = pSym->sKey;
    if (pSym->nDefsPass > 1 || IsTarnReserved(sName)) {
        sName += "_" + std::to_string(pSym->nDefsPass);
    }
    std::string sUpper;
    for (char c : spelling) {
        sUpper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    if (nPass == 2 && sName != sUpper) {
        nRenamed++;
    }
    return sName;
}

// Whether two statements read alike (case and runs of blanks aside).
static bool SameText(const std::string &a, const std::string &b)
{
    auto squeeze = [](const std::string &t) {
        std::string r;
        for (char c : t) {
            if (IsBlank(c)) {
                if (!r.empty() && r.back() != ' ') {
                    r += ' ';
                }
            } else {
                r += static_cast<char>(toupper(static_cast<unsigned char>(c)));
            }
        }
        while (!r.empty() && r.back() == ' ') {
            r.pop_back();
        }
        return r;
    };
    return squeeze(a) == squeeze(b);
}

// References whose statement is written as a number: their words are
// written out by name, and tarn's pool would miss them, so the visit's
// pool is written out too.
static void DropRefs(size_t nRefsBefore)
{
    for (size_t n = nRefsBefore; n < vecPoolRefs.size(); n++) {
        vecPoolWords[static_cast<size_t>(vecPoolRefs[n].nWord)].fExplicit = true;
        vecPoolRefs[n].fInnerOK = false;
    }
    if (nRefsBefore < vecPoolRefs.size() || fLinkOnPageZero) {
        vecVisitTarnPool[static_cast<size_t>(nVisit)] = false;
    }
}

// A code word: the statement's tarn text when it gives palbart's word, else
// the word itself with the PAL text in the comment.
static void OutputWord(const Value &v, size_t nStart, size_t nRefsBefore)
{
    PWORD nWord = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    if (nPass == 2) {
        std::string sPal = StatementText(nStart);
        if (fNoPunch) {
            AddItem(IK_COMMENT, "", "PAL (not punched): " + sPal);
            EmitWord(nWord);
            return;
        }
        bool fExact = v.fOK && (v.nTarn == nWord || fSandbox) && !fReloc;
        if (fLinkOnPageZero && fExact) {
            nPageZeroBitWords++;
        }
        if (fExact) {
            AddItem(IK_STATEMENT, v.sTarn, (v.fComment && !SameText(sPal, v.sTarn)) ? "PAL: " + sPal : "");
            fRefsKept = true;
        } else {
            (void)nRefsBefore;
            AddItem(IK_STATEMENT, Octal4(nWord), "PAL: " + sPal);
        }
    }
    EmitWord(nWord);
}

static void OutputData(const std::vector<PWORD> &words, const std::string &comment)
{
    if (fNoPunch) {
        AddItem(IK_COMMENT, "", "not punched: " + comment);
        for (PWORD w : words) {
            EmitWord(w);
        }
        return;
    }
    for (size_t n = 0; n < words.size(); n += 8) {
        std::string s = ".DATA ";
        for (size_t k = n; k < words.size() && k < n + 8; k++) {
            if (k > n) {
                s += ", ";
            }
            s += Octal4(words[k]);
        }
        AddItem(IK_STATEMENT, s, n == 0 ? comment : "");
    }
    fWordsInLine = words.size() > 1;
    for (size_t n = 0; n < words.size(); n++) {
        if (n + 1 == words.size()) {
            fWordsInLine = false;   // the last word may end the field
        }
        EmitWord(words[n]);
    }
    fWordsInLine = false;
}

static PWORD SixBit(char c)
{
    return static_cast<PWORD>(static_cast<unsigned char>(c) & 077);
}

// ---- Directives -----------------------------------------------------------

static bool fSkipping;          // inside a conditional body that is not assembled
static int  nSkipDepth;

static void SkipConditional()
{
    // From here to the matching ">", over lines; comments are not comments
    // here. A "$" ends the skip too, however deep: palbart assembles what
    // follows it (and the program goes on).
    while (nPos < pText->size()) {
        char c = (*pText)[nPos++];
        if (c == '$') {
            fSkipping = false;
            nSkipDepth = 0;
            return;
        }
        if (c == '<') {
            nSkipDepth++;
        } else if (c == '>') {
            if (--nSkipDepth == 0) {
                fSkipping = false;
                return;
            }
        }
    }
}

// The statement is the only text of its line up to "<", and after it come
// only blanks or a comment with no "<" or ">" (palbart counts those even in
// a comment of a skipped body).
static bool WholeLineStart(size_t nStart)
{
    if (pText->find_first_not_of(" \t\f") != nStart || !sPendingLabels.empty() || fSkipping) {
        return false;
    }
    size_t n = pText->find_first_not_of(" \t\f", nPos);
    if (n == std::string::npos) {
        return true;
    }
    return (*pText)[n] == '/' && pText->find_first_of("<>", n) == std::string::npos;
}

static std::string RestComment()
{
    size_t n = pText->find_first_not_of(" \t\f", nPos);
    if (n == std::string::npos) {
        return "";
    }
    std::string s = pText->substr(n + 1);
    while (!s.empty() && IsBlank(s[0])) {
        s.erase(0, 1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.pop_back();
    }
    return s;
}

// Where palbart's count of "<" and ">" ends a skipped body: a line of its
// own holding the ">", with nothing in between that is not whole lines
// without "<" and ">", and no "$" on the way (palbart's skip stops there).
static bool FindSkippedEnd(size_t *pEnd)
{
    if (pText->find('$', nPos) != std::string::npos) {
        return false;
    }
    for (size_t n = nPiece + 1; n < vecPieces.size(); n++) {
        const std::string &line = vecPieces[n].second;
        size_t nAngle = line.find_first_of("<>$");
        if (nAngle != std::string::npos && line[nAngle] == '$') {
            return false;
        }
        if (nAngle == std::string::npos) {
            continue;
        }
        if (line[nAngle] == '<' || line.find_first_not_of(" \t\f") != nAngle) {
            return false;
        }
        size_t nRest = line.find_first_not_of(" \t\f", nAngle + 1);
        if (nRest != std::string::npos && (line[nRest] != '/' || line.find_first_of("<>", nRest) != std::string::npos)) {
            return false;
        }
        *pEnd = n;
        return true;
    }
    return false;
}

// The lines of a body that palbart skips, written in tarn for the other
// variant (tarn skips them here too): read as if assembled, then every
// state put back as it was.
static void WriteSkippedBody(size_t nFirst, size_t nEnd)
{
    if (nPass != 2) {
        return;
    }
    struct SavedState {
        PWORD nLoc; int nField, nRadix, nVisit, nCondDepth, nLine, nNumberMode;
        bool fEnded, fNoPunch, fNeedOrigin, fReloc, fStatementError, fWasLabel, fLinkOnPageZero, fRefsKept;
        PWORD nPhysical;
        std::vector<int> aPool[P_PAGES];
        std::vector<signed char> aUse;
        std::vector<PWORD> aPoolValue;
        std::map<std::string, PalSymbol> mapSymbols;
        std::vector<PoolWord> vecPoolWords;
        std::vector<PoolRef> vecPoolRefs;
        std::vector<bool> vecVisitTarnPool;
        std::vector<PalError> vecErrors;
        std::map<std::string, std::pair<bool, PWORD>> mapHeaderNames;
        std::map<std::string, std::pair<PWORD, std::string>> mapFieldAliases;
        std::set<std::string> setPoolNames, setDuplicates;
        int nLinksMade, nPageZeroLiterals, nRenamed, nPageZeroBitWords;
        std::string sPendingLabels;
        const std::string *pText;
        size_t nPos;
        std::vector<OpenConditional> vecOpenConditionals;
    };
    SavedState *pSave = new SavedState{nLoc, nField, nRadix, nVisit, nCondDepth, nLine, nNumberMode, fEnded, fNoPunch,
                                       fNeedOrigin, fReloc, fStatementError, fWasLabel, fLinkOnPageZero, fRefsKept,
                                       nPhysical, {}, aUse, aPoolValue, mapSymbols, vecPoolWords, vecPoolRefs,
                                       vecVisitTarnPool, vecErrors, mapHeaderNames, mapFieldAliases, setPoolNames,
                                       setDuplicates, nLinksMade, nPageZeroLiterals, nRenamed, nPageZeroBitWords,
                                       sPendingLabels, pText, nPos, vecOpenConditionals};
    for (int n = 0; n < P_PAGES; n++) {
        pSave->aPool[n] = aPool[n];
    }
    fSandbox = true;
    vecOpenConditionals.clear();
    for (size_t n = nFirst; n < nEnd; n++) {
        nLine = vecPieces[n].first;
        ProcessLine(vecPieces[n].second);
    }
    fSandbox = false;
    nLoc = pSave->nLoc; nField = pSave->nField; nRadix = pSave->nRadix; nVisit = pSave->nVisit;
    nCondDepth = pSave->nCondDepth; nLine = pSave->nLine; nNumberMode = pSave->nNumberMode;
    fEnded = pSave->fEnded; fNoPunch = pSave->fNoPunch; fNeedOrigin = pSave->fNeedOrigin; fReloc = pSave->fReloc;
    fStatementError = pSave->fStatementError; fWasLabel = pSave->fWasLabel;
    fLinkOnPageZero = pSave->fLinkOnPageZero; fRefsKept = pSave->fRefsKept; nPhysical = pSave->nPhysical;
    for (int n = 0; n < P_PAGES; n++) {
        aPool[n] = pSave->aPool[n];
    }
    aUse = pSave->aUse; aPoolValue = pSave->aPoolValue; mapSymbols = pSave->mapSymbols;
    vecPoolWords = pSave->vecPoolWords; vecPoolRefs = pSave->vecPoolRefs; vecVisitTarnPool = pSave->vecVisitTarnPool;
    vecErrors = pSave->vecErrors; mapHeaderNames = pSave->mapHeaderNames; mapFieldAliases = pSave->mapFieldAliases;
    setPoolNames = pSave->setPoolNames; setDuplicates = pSave->setDuplicates;
    nLinksMade = pSave->nLinksMade; nPageZeroLiterals = pSave->nPageZeroLiterals; nRenamed = pSave->nRenamed;
    nPageZeroBitWords = pSave->nPageZeroBitWords; sPendingLabels = pSave->sPendingLabels;
    pText = pSave->pText; nPos = pSave->nPos; vecOpenConditionals = pSave->vecOpenConditionals;
    delete pSave;
}

// A conditional whose body was assembled is decided here: its .IF (and
// .ELSE) become comments, the PAL text kept.
static void DecideConditional(const OpenConditional &c)
{
    OutItem &ifItem = vecItems[c.nIfItem];
    ifItem.nKind = IK_COMMENT;
    ifItem.sComment = "PAL: " + c.sPal + "  (assembled)" + (ifItem.sComment.empty() ? "" : " " + ifItem.sComment);
    ifItem.sText.clear();
    if (c.fElse) {
        vecItems[c.nIfItem + 1].nKind = IK_COMMENT;
        vecItems[c.nIfItem + 1].sText.clear();
    }
}

// A ">" that ends the body of the innermost conditional being assembled:
// tarn's .ENDIF when it stands alone on its line, else the .IF goes back
// to a comment (the body's statements are palbart's in either case).
static void CloseConditional()
{
    if (vecOpenConditionals.empty() || vecOpenConditionals.back().nDepth != nCondDepth) {
        return;
    }
    OpenConditional c = vecOpenConditionals.back();
    vecOpenConditionals.pop_back();
    if (nPass != 2) {
        return;
    }
    bool fAlone = pText->find_first_not_of(" \t\f") == nPos;
    size_t nRest = pText->find_first_not_of(" \t\f", nPos + 1);
    bool fRestComment = nRest == std::string::npos || (*pText)[nRest] == '/';
    if (fAlone && fRestComment && sPendingLabels.empty()) {
        AddItem(IK_STATEMENT, ".ENDIF", "");
        return;
    }
    DecideConditional(c);
}

static void Conditional(const std::string &key, size_t nStart)
{
    fWasLabel = true;   // what follows the body on the line is read on
    bool fTrue = false;
    bool fCondTarnOK = false;
    std::string sCondTarn;
    SkipBlanks();
    if (key == "IFDEF" || key == "IFNDEF") {
        std::string sName = ScanName();
        if (sName.empty() || !IsAlpha(sName[0])) {
            Error(key + " needs a name");
            return;
        }
        std::string sKey = SymbolKey(sName);
        PalSymbol *pSym = FindSymbol(sKey);
        bool fDefined = pSym != nullptr && pSym->nKind != PK_UNDEFINED && pSym->fDefinedPass;
        fTrue = (key == "IFDEF") ? fDefined : !fDefined;
        // tarn's .IFDEF asks the same of the tarn name: defined above.
        std::string sTarnName;
        if (!fDefined) {
            fCondTarnOK = !IsTarnReserved(sKey) && mapHeaderNames.count(sKey) == 0;
            sTarnName = sKey;
        } else if (pSym->fPermanent) {
            PWORD n = 0;
            if (TarnBuiltin(sKey, &n) == TK_NONE) {
                mapHeaderNames[sKey] = {pSym->nKind == PK_MRI, pSym->nValue};
            }
            fCondTarnOK = true;
            sTarnName = sKey;
        } else {
            fCondTarnOK = pSym->fTarnWritten && !pSym->sTarn.empty();
            sTarnName = pSym->sTarn;
        }
        sCondTarn = std::string(key == "IFDEF" ? ".IFDEF " : ".IFNDEF ") + sTarnName;
    } else {
        Value v = EvaluateGroups('<');
        if (v.fUndefined && nPass == 1) {
            v.nWide = 0;   // palbart's first pass: a name not yet defined makes the whole value 0
        }
        bool fZero = v.nWide == 0;
        fTrue = (key == "IFZERO") ? fZero : !fZero;
        // tarn's .IF tests the 12-bit value it computes.
        fCondTarnOK = v.fOK && !v.fForward && v.nWide >= 0 && v.nWide <= P_WORD_MASK && v.nTarn == v.nWide &&
                      v.sTarn.find(REF_OPEN) == std::string::npos && v.sTarn.find('[') == std::string::npos;
        sCondTarn = ".IF " + v.sTarn;
    }
    SkipBlanks();
    if (Peek() != '<') {
        Error(key + " without its \"<\"");
        return;
    }
    nPos++;
    std::string sPal = StatementText(nStart);
    if (fCondTarnOK && WholeLineStart(nStart)) {
        std::string sIf = sCondTarn;
        std::string sComment = RestComment();
        if (fTrue) {
            AddItem(IK_STATEMENT, sIf, sComment);
            bool fElse = (key == "IFZERO");
            if (fElse) {
                AddItem(IK_STATEMENT, ".ELSE", "");
            }
            nCondDepth++;
            vecOpenConditionals.push_back({nCondDepth, vecItems.size() - (fElse ? 2 : 1), fElse, sPal});
            nPos = pText->size();
            return;
        }
        size_t nEnd = 0;
        if (FindSkippedEnd(&nEnd)) {
            AddItem(IK_STATEMENT, sIf, sComment);
            if (key == "IFZERO") {
                AddItem(IK_STATEMENT, ".ELSE", "");
            }
            WriteSkippedBody(nPiece + 1, nEnd);
            // The ">" line: its comment goes with the end of the conditional.
            const std::string &sClose = vecPieces[nEnd].second;
            size_t nSlash = sClose.find('/');
            std::string sCloseComment = (nSlash == std::string::npos) ? "" : sClose.substr(nSlash + 1);
            while (!sCloseComment.empty() && IsBlank(sCloseComment[0])) {
                sCloseComment.erase(0, 1);
            }
            int nSaveLine = nLine;
            nLine = vecPieces[nEnd].first;
            AddItem(IK_STATEMENT, ".ENDIF", sCloseComment);
            nLine = nSaveLine;
            nResumePiece = nEnd;
            nPos = pText->size();
            return;
        }
    }
    AddItem(IK_COMMENT, "", "PAL: " + sPal + (fTrue ? "  (assembled)" : "  (skipped)"));
    if (fTrue) {
        nCondDepth++;
    } else {
        fSkipping = true;
        nSkipDepth = 1;
        SkipConditional();
    }
}

static void TextDirective(size_t nStart)
{
    SkipBlanks();
    char cDelimiter = Peek();
    if (cDelimiter == '\0') {
        Error("TEXT without its string");
        return;
    }
    nPos++;
    std::vector<PWORD> words;
    std::vector<PWORD> codes;
    while (Peek() != cDelimiter) {
        if (Peek() == '\0') {
            Error("TEXT string without its closing delimiter");
            return;
        }
        codes.push_back(SixBit(Peek()));
        nPos++;
    }
    nPos++;
    codes.push_back(0);
    for (size_t n = 0; n < codes.size(); n += 2) {
        PWORD w = static_cast<PWORD>(codes[n] << 6);
        if (n + 1 < codes.size()) {
            w |= codes[n + 1];
        }
        words.push_back(w);
    }
    OutputData(words, "PAL: " + StatementText(nStart));
}

static void NameDirective(bool fFileName, size_t nStart)
{
    SkipBlanks();
    std::string sName, sExt;
    while (IsAlnum(Peek())) {
        sName += static_cast<char>(toupper(static_cast<unsigned char>(Peek())));
        nPos++;
    }
    if (fFileName && Peek() == '.') {
        nPos++;
        while (IsAlnum(Peek())) {
            sExt += static_cast<char>(toupper(static_cast<unsigned char>(Peek())));
            nPos++;
        }
    }
    size_t nNameWords = fFileName ? 3 : 2;
    std::vector<PWORD> words;
    for (size_t n = 0; n < nNameWords; n++) {
        PWORD w = 0;
        for (size_t k = 0; k < 2; k++) {
            size_t i = 2 * n + k;
            w = static_cast<PWORD>((w << 6) | (i < sName.size() ? SixBit(sName[i]) : 0));
        }
        words.push_back(w);
    }
    if (fFileName) {
        PWORD w = 0;
        for (size_t k = 0; k < 2; k++) {
            w = static_cast<PWORD>((w << 6) | (k < sExt.size() ? SixBit(sExt[k]) : 0));
        }
        words.push_back(w);
    }
    OutputData(words, "PAL: " + StatementText(nStart));
}

// The sign of a DUBL or FLTG number, if any; true when a digit follows.
static bool ReadSignedStart(bool *pfNegative)
{
    if (Peek() == '-' || Peek() == '+') {
        *pfNegative = Peek() == '-';
        nPos++;
    }
    return isdigit(static_cast<unsigned char>(Peek())) != 0;
}

// A decimal integer of 24 bits in two words, high first.
static void DoubleDirective(size_t nStart)
{
    SkipBlanks();
    size_t nNumber = nPos;
    bool fNegative = false;
    if (!ReadSignedStart(&fNegative)) {
        Error("DUBL needs a decimal number");
        return;
    }
    // palbart reads the digits into 64 bits (they wrap) and then wants a
    // 24-bit two's complement value.
    uint64_t n = 0;
    while (isdigit(static_cast<unsigned char>(Peek()))) {
        n = n * 10 + static_cast<uint64_t>(Peek() - '0');
        nPos++;
    }
    if (n > (fNegative ? 040000000ULL : 037777777ULL)) {
        Error("DUBL value overflow: " + pText->substr(nNumber, nPos - nNumber) + " needs more than 24 bits");
        return;
    }
    if (fNegative) {
        n = (0 - n);
    }
    n &= 077777777;
    OutputData({static_cast<PWORD>(n >> 12), static_cast<PWORD>(n & P_WORD_MASK)}, "PAL: " + StatementText(nStart));
}

// A floating-point number in three words: exponent, then a 24-bit two's
// complement fraction of magnitude 0.5 to 1. Only numbers with an exact
// binary value are brought over: for the others palbart's own rounding
// decides the last bits.
static void FloatDirective(size_t nStart)
{
    SkipBlanks();
    bool fNegative = false;
    if (!ReadSignedStart(&fNegative)) {
        Error("FLTG needs a number");
        return;
    }
    unsigned __int128 nNum = 0;
    unsigned __int128 nDen = 1;
    int nDigits = 0;
    int nFractionDigits = 0;
    bool fPoint = false;
    while (isdigit(static_cast<unsigned char>(Peek())) || (Peek() == '.' && !fPoint)) {
        if (Peek() == '.') {
            fPoint = true;
        } else {
            if (++nDigits > 30) {
                ErrorAlways("FLTG number with too many digits");
                return;
            }
            nNum = nNum * 10 + static_cast<unsigned>(Peek() - '0');
            if (fPoint) {
                nDen *= 10;
                nFractionDigits++;
            }
        }
        nPos++;
    }
    if ((*pText)[nPos - 1] == '.' && IsBlankOrClose(Peek())) {
        Error("illegal blank after the point of a FLTG number");
    }
    if (Peek() == 'E' || Peek() == 'e') {
        ErrorAlways("FLTG with an exponent: palbart does not finish it");
        nPos = pText->size();
        return;
    }
    if (nNum == 0) {
        ErrorAlways("FLTG zero: palbart does not finish it");
        return;
    }
    // The value is nNum / nDen; exact in binary only if nDen reduces to a power of two.
    while (nDen % 5 == 0 && nNum % 5 == 0) {
        nDen /= 5;
        nNum /= 5;
    }
    while (nDen % 2 == 0 && nNum % 2 == 0) {
        nDen /= 2;
        nNum /= 2;
    }
    int nDenBits = 0;
    while (nDen > 1 && nDen % 2 == 0) {
        nDen /= 2;
        nDenBits++;
    }
    int nNumBits = 0;
    for (unsigned __int128 t = nNum; t != 0; t >>= 1) {
        nNumBits++;
    }
    // The magnitude is 0.5 to 1 times 2 to the exponent, for negative
    // numbers too (-2.0 is -0.5 times 4).
    int nExponent = nNumBits - nDenBits;
    // palbart's own arithmetic loses the last bits of a fraction of more
    // than three digits or of more than 18 significant bits (measured):
    // only what it gives exactly is brought over.
    int nSignificant = nNumBits;
    for (unsigned __int128 t = nNum; t != 0 && (t & 1) == 0; t >>= 1) {
        nSignificant--;
    }
    bool fFraction = nDenBits > 0 || nFractionDigits > 0;
    std::string sNumber = StatementText(nStart);
    size_t nDigit = sNumber.find_first_of("0123456789+-");
    sNumber = (nDigit == std::string::npos) ? sNumber : sNumber.substr(nDigit);
    if (nDen != 1 || nNumBits > 23 || nExponent < -2048 || nExponent > 2047 ||
        (fFraction && (nFractionDigits > 3 || nSignificant > 18))) {
        ErrorAlways("FLTG " + sNumber + " is not one palbart computes exactly: its last bits are palbart's own rounding");
        return;
    }
    // The fraction: nNum / 2^nNumBits, as 23 bits after the sign.
    int nShift = 23 - nNumBits;
    uint32_t nFraction = static_cast<uint32_t>(nNum << nShift);
    if (fNegative) {
        nFraction = (0u - nFraction) & 077777777u;
    }
    OutputData({static_cast<PWORD>(nExponent & P_WORD_MASK), static_cast<PWORD>(nFraction >> 12),
                static_cast<PWORD>(nFraction & P_WORD_MASK)},
               "PAL: " + StatementText(nStart));
}

static void PageDirective(size_t nStart)
{
    SkipBlanks();
    PWORD nNew;
    std::string sTarn;
    if (AtTerminator(Peek())) {
        nNew = (nLoc & P_OFFSET_MASK) ? static_cast<PWORD>(((nLoc & P_PAGE_MASK) + P_PAGE_SIZE) & P_WORD_MASK) : nLoc;
        sTarn = ".PAGE";
    } else {
        Value v = EvaluateOperand();
        PWORD nPage = static_cast<PWORD>(v.nWide & P_WORD_MASK);
        nNew = static_cast<PWORD>((nPage * P_PAGE_SIZE) & P_WORD_MASK);
        sTarn = (nPage < P_PAGES) ? ".PAGE " + Octal(nPage) : ".ORG " + Octal(nNew);
    }
    AddItem(IK_STATEMENT, sTarn, "PAL: " + StatementText(nStart));
    fNeedOrigin = false;
    SetLocation(nNew);
}

static void Refuse(const std::string &key)
{
    ErrorAlways("PAL's " + key + " cannot be written in tarn with the same words");
    nPos = pText->size();
}

// A directive; returns false when the name is none.
static bool Directive(const std::string &key, size_t nStart)
{
    if (key == "TEXT") {
        TextDirective(nStart);
    } else if (key == "DEVICE" || key == "FILENA") {
        NameDirective(key == "FILENA", nStart);
    } else if (key == "ZBLOCK") {
        Value v = EvaluateOperand();
        std::vector<PWORD> words(static_cast<size_t>(v.nWide & P_WORD_MASK), 0);
        OutputData(words, "PAL: " + StatementText(nStart));
    } else if (key == "DECIMA") {
        nRadix = 10;
        AddItem(IK_COMMENT, "", "PAL: DECIMAL (numbers below are written in tarn's decimal form)");
    } else if (key == "OCTAL") {
        nRadix = 8;
        AddItem(IK_COMMENT, "", "PAL: OCTAL");
    } else if (key == "PAGE") {
        PageDirective(nStart);
    } else if (key == "FIELD") {
        Value v = EvaluateOperand();
        PWIDE n = v.nWide & P_WORD_MASK;
        if (n >= P_FIELD_COUNT) {
            Error("field " + Octal(static_cast<unsigned>(n)) + " is above 7");
            return true;
        }
        nField = static_cast<int>(n);
        fNeedOrigin = false;
        for (auto &pool : aPool) {
            pool.clear();
        }
        nLoc = START_LOCATION;
        NewVisit();
        AddItem(IK_STATEMENT, ".FIELD " + Octal(static_cast<unsigned>(n)), "");
    } else if (key == "EJECT" || key == "XLIST" || key == "FIXTAB" || key == "PAUSE" || key == "RIMPUN" ||
               key == "BINPUN") {
        // Listing, tables and tape type only; what follows is the next statement.
        // palbart drops text after EJECT and XLIST ("XLIST 5", "EJECT.",
        // "EJECT ;5" give no word) unless a ";" follows at once.
        if (key == "EJECT" || key == "XLIST") {
            size_t nRest = pText->find_first_not_of(" \t\f", nPos);
            bool fPlain = Peek() == ';' || nRest == std::string::npos || (*pText)[nRest] == '/';
            if (!fPlain) {
                Error("text after " + key + ": palbart reads no statement there");
            }
        }
        AddItem(IK_COMMENT, "", "PAL: " + StatementText(nStart) + " (listing and tables only)");
        fWasLabel = true;
    } else if (key == "EXPUNG") {
        ExpungePermanent();
        AddItem(IK_COMMENT, "", "PAL: EXPUNGE");
    } else if (key == "FIXMRI") {
        SkipBlanks();
        std::string sName = ScanName();
        SkipBlanks();
        if (sName.empty() || Peek() != '=') {
            Error("FIXMRI needs NAME=value");
            return true;
        }
        nPos++;
        Value v = EvaluateWord('\0');
        PalSymbol *pSym = EnterSymbol(SymbolKey(sName), sName);
        pSym->nKind = PK_MRI;
        pSym->nValue = static_cast<PWORD>(v.nWide & P_WORD_MASK);
        pSym->fPermanent = false;
        pSym->fDefinedPass = true;
        PWORD nBuiltin = 0;
        if (pSym->nDefsPass == 0 && TarnBuiltin(pSym->sKey, &nBuiltin) == TK_MRI && nBuiltin == pSym->nValue) {
            pSym->nDefsPass++;
            pSym->sTarn = pSym->sKey;
            AddItem(IK_COMMENT, "", "PAL: " + StatementText(nStart) + " (tarn's own " + pSym->sKey + ")");
        } else {
            pSym->sTarn = NewTarnName(pSym, sName);
            AddItem(IK_STATEMENT, ".OPDEF " + pSym->sTarn + " " + Octal(pSym->nValue), "PAL: " + StatementText(nStart));
        }
        pSym->nTarnValue = pSym->nValue;
        pSym->fTarnWritten = true;
    } else if (key == "IFDEF" || key == "IFNDEF" || key == "IFZERO" || key == "IFNZRO") {
        Conditional(key, nStart);
    } else if (key == "DUBL" || key == "FLTG") {
        // Numbers follow, on this line and the next, until a statement
        // that is no number.
        nNumberMode = (key == "DUBL") ? 'D' : 'F';
        SkipBlanks();
        if (!AtTerminator(Peek())) {
            if (nNumberMode == 'D') {
                DoubleDirective(nStart);
            } else {
                FloatDirective(nStart);
            }
        } else {
            AddItem(IK_COMMENT, "", "PAL: " + StatementText(nStart));
        }
    } else if (key == "NOPUNC") {
        fNoPunch = true;
        AddItem(IK_COMMENT, "", "PAL: NOPUNCH (the words below are counted, not loaded)");
    } else if (key == "ENPUNC") {
        if (fNoPunch) {
            fNeedOrigin = true;
        }
        fNoPunch = false;
        AddItem(IK_COMMENT, "", "PAL: ENPUNCH");
    } else if (key == "RELOC") {
        SkipBlanks();
        if (AtTerminator(Peek())) {
            if (fReloc) {
                fReloc = false;
                nLoc = nPhysical;
                NewVisit();
            }
            AddItem(IK_COMMENT, "", "PAL: RELOC (the counter is the loading address again)");
        } else {
            Value v = EvaluateOperand();
            if (!fReloc) {
                nPhysical = nLoc;
            }
            fReloc = true;
            nLoc = static_cast<PWORD>(v.nWide & P_WORD_MASK);
            AddItem(IK_COMMENT, "", "PAL: " + StatementText(nStart) +
                                        " (assembled for that address: words below are written as values)");
        }
    } else if (IsPseudoOp(key)) {
        Refuse(pText->substr(nStart, nPos - nStart));
    } else {
        return false;
    }
    return true;
}

// ---- Statements -------------------------------------------------------------

static void Label(const std::string &sName)
{
    std::string sKey = SymbolKey(sName);
    if (IsPseudoOp(sKey)) {
        Error("duplicate label \"" + sName + "\": a directive's name");
        return;
    }
    PalSymbol *pSym = EnterSymbol(sKey, sName);
    if (nPass == 1) {
        if (pSym->nKind != PK_UNDEFINED && !pSym->fPermanent && pSym->fDefinedPass && pSym->nValue != nLoc) {
            vecErrors.push_back({nLine, "duplicate tag \"" + sName + "\""});   // pass 2 takes pass 1's value
            setDuplicates.insert(sKey);
        }
    } else if ((pSym->nValue != nLoc || pSym->nKind != PK_VALUE) && setDuplicates.count(sKey) == 0) {
        Error("tag \"" + sName + "\" is at another address in the second pass");
    }
    pSym->nKind = PK_VALUE;
    pSym->nValue = nLoc;
    pSym->fPermanent = false;
    pSym->fLabel = true;
    pSym->nLabelField = nField;
    pSym->fDefinedPass = true;
    if (pSym->nDefsPass > 0 && pSym->nTarnValue == nLoc) {
        return;   // the same address again: one tarn label says it
    }
    pSym->sTarn = NewTarnName(pSym, sName);
    pSym->nTarnValue = nLoc;
    RecordTarnValue(pSym->sTarn, nLoc);
    if (fReloc || fNoPunch) {
        // tarn's counter is not PAL's here: the address goes in as an equate.
        pSym->fLabel = false;
        AddItem(IK_EQUATE, pSym->sTarn + " = " + Octal(nLoc), std::string("PAL: ") + sName + ", (a tag under " +
                                                                 (fReloc ? "RELOC)" : "NOPUNCH)"));
    } else if (nPass == 2) {
        sPendingLabels += pSym->sTarn + ": ";
    }
    pSym->fTarnWritten = true;
}

static void Equate(const std::string &sName, size_t nStart)
{
    Value v = EvaluateWord('\0');
    std::string sKey = SymbolKey(sName);
    if (IsPseudoOp(sKey)) {
        Error("a directive's name \"" + sName + "\" cannot be defined");
        return;
    }
    PalSymbol *pSym = EnterSymbol(sKey, sName);
    PWORD nValue = static_cast<PWORD>(v.fUndefined ? 0 : (v.nWide & P_WORD_MASK));
    if (nPass == 1 && pSym->fLabel && !pSym->fPermanent && pSym->fDefinedPass && setDuplicates.count(sKey) == 0) {
        vecErrors.push_back({nLine, "tag \"" + sName + "\" redefined with \"=\""});
        setDuplicates.insert(sKey);
    }
    pSym->nKind = PK_VALUE;
    pSym->nValue = nValue;
    pSym->fPermanent = false;
    pSym->fLabel = false;
    pSym->fDefinedPass = true;
    std::string sPal = StatementText(nStart);
    if (pSym->nDefsPass > 0 && pSym->nTarnValue == nValue) {
        AddItem(IK_COMMENT, "", "PAL: " + sPal + " (the value it has)");
        return;
    }
    PWORD nBuiltin = 0;
    TARN_KIND k = TarnBuiltin(sKey, &nBuiltin);
    if (pSym->nDefsPass == 0 && (k == TK_OPR || k == TK_IOT) && nBuiltin == nValue) {
        // The same as tarn's own mnemonic: tarn's name serves.
        pSym->nDefsPass++;
        pSym->sTarn = sKey;
        pSym->nTarnValue = nValue;
        pSym->fTarnWritten = true;
        AddItem(IK_COMMENT, "", "PAL: " + sPal + " (tarn's own " + sKey + ")");
        return;
    }
    std::string sTarn = NewTarnName(pSym, sName);
    bool fExact = v.fOK && !v.fForward && !v.fPool && v.nTarn == nValue && v.sTarn.find(REF_OPEN) == std::string::npos;
    pSym->sTarn = sTarn;
    pSym->nTarnValue = nValue;
    RecordTarnValue(sTarn, nValue);
    if (fExact) {
        AddItem(IK_EQUATE, sTarn + " = " + v.sTarn, "");
    } else {
        AddItem(IK_EQUATE, sTarn + " = " + Octal(nValue), "PAL: " + sPal);
    }
    pSym->fTarnWritten = true;
}

static void Origin(size_t nStart)
{
    if (fReloc) {
        ErrorAlways("an origin under RELOC cannot be written in tarn with the same words");
    }
    fNeedOrigin = false;
    nPos++;
    // The operand is one group: palbart reads what follows a blank as the
    // next statement ("*200 5" puts 0005 at 0200).
    Value v = EvaluateOperand();
    PWORD nNew = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    bool fExact = v.fOK && !v.fForward && !v.fPool && v.nTarn == nNew && v.nWide == nNew &&
                  v.sTarn.find(REF_OPEN) == std::string::npos;
    if (fExact) {
        AddItem(IK_STATEMENT, ".ORG " + v.sTarn, "");
    } else {
        AddItem(IK_STATEMENT, ".ORG " + Octal(nNew), "PAL: " + StatementText(nStart));
    }
    SetLocation(nNew);
}

// One statement from nPos; stops at its terminator.
static void StatementBody();

static void Statement()
{
    size_t nRefs = vecPoolRefs.size();
    fRefsKept = false;
    fLinkOnPageZero = false;
    StatementBody();
    if (nPass == 2 && !fRefsKept) {
        DropRefs(nRefs);
    }
}

static void StatementBody()
{
    size_t nStart = nPos;
    char c = Peek();
    if (c == '*') {
        Origin(nStart);
        return;
    }
    if (nNumberMode != 0) {
        if (isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || (c == '.' && nNumberMode == 'F')) {
            if (nNumberMode == 'D') {
                DoubleDirective(nStart);
            } else {
                FloatDirective(nStart);
            }
            return;
        }
        if (!IsAlpha(c) || pText->find(',', nPos) == std::string::npos) {
            nNumberMode = 0;
        }
    }
    if (c == '$') {
        fEnded = true;
        nPos = pText->size();
        return;
    }
    if (IsAlpha(c)) {
        size_t nSave = nPos;
        std::string sName = ScanName();
        size_t nAfterName = nPos;
        // A look past plain blanks only: a ">" here must stay for the statement.
        while (IsBlank(Peek())) {
            nPos++;
        }
        // palbart wants the "," of a tag and the "=" of an equate right
        // after the name.
        bool fBlankBefore = nPos != nAfterName;
        if (Peek() == ',') {
            if (fBlankBefore) {
                Error("illegal blank before the \",\" of tag \"" + sName + "\"");
            }
            nPos++;
            fWasLabel = true;
            Label(sName);
            return;
        }
        if (Peek() == '=') {
            if (fBlankBefore) {
                Error("illegal equals: a blank before the \"=\" of \"" + sName + "\"");
            }
            nPos++;
            Equate(sName, nStart);
            return;
        }
        std::string sKey = SymbolKey(sName);
        if (IsPseudoOp(sKey)) {
            nPos = nAfterName;
            Directive(sKey, nStart);
            return;
        }
        nPos = nSave;
    }
    Value v = EvaluateWord('\0');
    if (v.fUndefined && nPass == 1) {
        v.nWide = 0;
    }
    OutputWord(v, nStart, 0);
}

static void ProcessLine(const std::string &line)
{
    pText = &line;
    nPos = 0;
    if (fEnded) {
        AddItem(IK_COMMENT, "", line.empty() ? "" : "PAL (after $): " + line);
        return;
    }
    std::string sComment;
    bool fAny = false;
    size_t nItemsAtStart = vecItems.size();
    if (fSkipping) {
        SkipConditional();
        AddItem(IK_COMMENT, "", "PAL (skipped): " + line.substr(0, nPos));
        fAny = true;
    }
    while (nPos < line.size() && !fEnded) {
        SkipBlanks();
        char c = Peek();
        if (c == '\0') {
            break;
        }
        if (c == '/') {
            sComment = line.substr(nPos + 1);
            if (!sComment.empty() && IsBlank(sComment[0])) {
                sComment.erase(0, 1);
            }
            break;
        }
        if (c == ';') {
            nPos++;
            continue;
        }
        if (c == '>') {
            nPos++;   // a ">" without its body, as palbart takes it
            continue;
        }
        fStatementError = false;
        fWasLabel = false;
        size_t nItems = vecItems.size();
        Statement();
        if (fWasLabel) {
            continue;
        }
        if (vecItems.size() > nItems) {
            fAny = true;
        }
        if (fSkipping) {
            AddItem(IK_COMMENT, "", "PAL (skipped): " + line.substr(0, nPos));
            fAny = true;
            continue;
        }
        SkipBlanks();
        c = Peek();
        if (!AtTerminator(c)) {
            Error("unexpected text \"" + line.substr(nPos) + "\"");
            break;
        }
    }
    if (nPass != 2) {
        return;
    }
    if (vecItems.size() > nItemsAtStart) {
        fAny = true;   // also items made by a ">" or a conditional
    }
    while (!sComment.empty() && (sComment.back() == ' ' || sComment.back() == '\t')) {
        sComment.pop_back();
    }
    if (!sPendingLabels.empty()) {
        AddItem(IK_STATEMENT, "", sComment);
    } else if (fAny && !vecItems.empty() && vecItems.back().nLine == nLine && !sComment.empty()) {
        OutItem &last = vecItems.back();
        last.sComment = last.sComment.empty() ? sComment : sComment + " (" + last.sComment + ")";
    } else if (!fAny) {
        AddItem(IK_COMMENT, "", sComment);
        if (sComment.empty() && line.find_first_not_of(" \t\f") != std::string::npos) {
            vecItems.back().sComment = "PAL: " + line;
        }
    }
}

// Lines as the host sees them: LF or CR LF ends one, Ctrl-Z ends the file.
static std::vector<std::string> SplitLines(const std::string &source)
{
    std::vector<std::string> lines;
    std::string cur;
    bool fOpen = false;
    for (char c : source) {
        if (c == '\032') {
            break;
        }
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') {
                cur.pop_back();
            }
            lines.push_back(cur);
            cur.clear();
            fOpen = false;
            continue;
        }
        cur += c;
        fOpen = true;
    }
    if (fOpen) {
        if (!cur.empty() && cur.back() == '\r') {
            cur.pop_back();
        }
        lines.push_back(cur);
    }
    return lines;
}

// palbart turns each tab of a piece into blanks up to the next multiple of
// eight columns (a tab in TEXT or after " is a blank) and keeps no more
// than 130 columns: what a tab pushes past the last column is lost.
static std::string ExpandTabs(const std::string &piece)
{
    std::string out;
    for (char c : piece) {
        if (out.size() >= PAL_LINE_LENGTH) {
            break;
        }
        if (c == '\t') {
            out.append(8 - out.size() % 8, ' ');
        } else {
            out += c;
        }
    }
    return out;
}

static void RunPass(int pass, const std::vector<std::string> &lines)
{
    nPass = pass;
    nLoc = START_LOCATION;
    nField = 0;
    nRadix = 8;
    nVisit = -1;
    nCondDepth = 0;
    vecOpenConditionals.clear();
    fSandbox = false;
    fEnded = false;
    fNoPunch = false;
    nNumberMode = 0;
    fNeedOrigin = false;
    fReloc = false;
    nPhysical = 0;
    fSkipping = false;
    nSkipDepth = 0;
    sPendingLabels.clear();
    for (auto &pool : aPool) {
        pool.clear();
    }
    for (auto &entry : mapSymbols) {
        PalSymbol &s = entry.second;
        s.nDefsPass = 0;
        s.fTarnWritten = false;
        // IFDEF asks what is defined so far in this pass.
        s.fDefinedPass = s.fPermanent;
    }
    NewVisit();
    (void)lines;
    for (nPiece = 0; nPiece < vecPieces.size(); nPiece++) {
        nLine = vecPieces[nPiece].first;
        nResumePiece = 0;
        ProcessLine(vecPieces[nPiece].second);
        if (nResumePiece != 0) {
            nPiece = nResumePiece;   // a conditional body written for tarn to skip, and its ">" line
        }
    }
    if (pass == 2 && !fEnded) {
        // palbart requires the "$" (also when a body it skips swallowed it).
        nLine = nSourceLines;
        ErrorAlways("no $ at the end of the program");
    }
    // A body still open at the end has no ">" of its own: its .IF goes back
    // to a comment, as for one that does not end on a line of its own.
    while (pass == 2 && !vecOpenConditionals.empty()) {
        OpenConditional c = vecOpenConditionals.back();
        vecOpenConditionals.pop_back();
        DecideConditional(c);
    }
}

void ConvertPal(const std::string &source)
{
    vecItems.clear();
    vecPoolWords.clear();
    vecPoolRefs.clear();
    vecVisitTarnPool.clear();
    vecErrors.clear();
    nLinksMade = 0;
    nPageZeroLiterals = 0;
    nRenamed = 0;
    nPageZeroBitWords = 0;
    setDuplicates.clear();
    setPoolNames.clear();
    aUse.assign(P_MEMORY, 0);
    aPoolValue.assign(P_MEMORY, 0);
    mapHeaderNames.clear();
    mapFieldAliases.clear();
    InitializePalSymbols();
    std::vector<std::string> lines = SplitLines(source);
    nSourceLines = static_cast<int>(lines.size());
    // palbart reads a line of more than 130 characters as two: the first
    // 130, then the rest as a line of its own.
    vecPieces.clear();
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string &line = lines[n];
        for (size_t nStart = 0; nStart == 0 || nStart < line.size(); nStart += PAL_LINE_LENGTH) {
            vecPieces.push_back({static_cast<int>(n + 1), ExpandTabs(line.substr(nStart, PAL_LINE_LENGTH))});
        }
    }
    RunPass(1, lines);
    // Pass 2 runs twice from the table pass 1 left: the first run learns
    // the value every tarn name gets where it is defined, so that the
    // second can tell a use above that line (where palbart still has its
    // first-pass value) that tarn would read otherwise.
    std::map<std::string, PalSymbol> mapAfterPass1 = mapSymbols;
    std::vector<PalError> vecPass1Errors = vecErrors;
    mapTarnFinal.clear();
    for (int nRun = 0; nRun < 2; nRun++) {
        mapSymbols = mapAfterPass1;
        vecErrors = vecPass1Errors;
        vecItems.clear();
        vecPoolWords.clear();
        vecPoolRefs.clear();
        vecVisitTarnPool.clear();
        mapHeaderNames.clear();
        mapFieldAliases.clear();
        setPoolNames.clear();
        aUse.assign(P_MEMORY, 0);
        aPoolValue.assign(P_MEMORY, 0);
        nLinksMade = 0;
        nPageZeroLiterals = 0;
        nRenamed = 0;
        nPageZeroBitWords = 0;
        fRecordTarnValues = (nRun == 0);
        RunPass(2, lines);
    }
    std::stable_sort(vecErrors.begin(), vecErrors.end(),
                     [](const PalError &a, const PalError &b) { return a.nLine < b.nLine; });
    // A reference whose visit keeps no tarn pool names its word.
    for (PoolRef &r : vecPoolRefs) {
        if (!r.fInnerOK) {
            vecVisitTarnPool[static_cast<size_t>(r.nVisit)] = false;
        }
    }
    for (PoolRef &r : vecPoolRefs) {
        if (!vecVisitTarnPool[static_cast<size_t>(r.nVisit)]) {
            vecPoolWords[static_cast<size_t>(r.nWord)].fExplicit = true;
        }
    }
    for (PoolWord &w : vecPoolWords) {
        if (w.nVisit >= 0 && !vecVisitTarnPool[static_cast<size_t>(w.nVisit)]) {
            w.fExplicit = true;
        }
    }
}
