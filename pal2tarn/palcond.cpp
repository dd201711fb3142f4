// palcond.cpp - owns the conditionals of the pass: IFDEF, IFNDEF, IFZERO
// and IFNZRO as palbart decides them, the bodies it skips, and the tarn
// .IF/.ELSE/.ENDIF written for whole-line ones.
#include "palcond.h"

#include "palexpr.h"
#include "palplace.h"
#include "palreader.h"
#include "palsymbols.h"
#include "paltarn.h"

PalCond palCond;

static void CloseConditional();
static void DecideConditional(const PalOpenConditional &c);

// A ">" met among blanks closes the innermost body being assembled.
static void OnAngleClose()
{
    if (palCond.nCondDepth > 0) {
        CloseConditional();
        palCond.nCondDepth--;
    }
}

void PalResetCondPass()
{
    palCond = PalCond{};
    PalSetAngleCloseHandler(OnAngleClose);
}

void PalEnterSandbox()
{
    palCond.vecOpenConditionals.clear();
}

bool PalTakeSkippedBody(size_t *pFirst, size_t *pEnd)
{
    if (!palCond.fBodyPending) {
        return false;
    }
    palCond.fBodyPending = false;
    *pFirst = palCond.nBodyFirst;
    *pEnd = palCond.nBodyEnd;
    return true;
}

size_t PalTakeResumePiece()
{
    size_t n = palCond.nResumePiece;
    palCond.nResumePiece = 0;
    return n;
}

// The ">" line of a body written for tarn to skip: its comment goes with
// the end of the conditional.
void PalEndSkippedBody(size_t nEnd)
{
    std::string_view sClose = palSource.vecPieces[nEnd].second;
    size_t nSlash = sClose.find('/');
    std::string sCloseComment = (nSlash == std::string::npos) ? std::string() : std::string(sClose.substr(nSlash + 1));
    while (!sCloseComment.empty() && PalIsBlank(sCloseComment[0])) {
        sCloseComment.erase(0, 1);
    }
    int nSaveLine = palReader.nLine;
    palReader.nLine = palSource.vecPieces[nEnd].first;
    PalAddItem(IK_STATEMENT, ".ENDIF", sCloseComment);
    palReader.nLine = nSaveLine;
}

void PalCloseOpenConditionals()
{
    // A body still open at the end has no ">" of its own: its .IF goes back
    // to a comment, as for one that does not end on a line of its own.
    while (!palCond.vecOpenConditionals.empty()) {
        PalOpenConditional c = palCond.vecOpenConditionals.back();
        palCond.vecOpenConditionals.pop_back();
        DecideConditional(c);
    }
}

void PalSkipConditional()
{
    // From here to the matching ">", over lines; comments are not comments
    // here. A "$" ends the skip too, however deep: palbart assembles what
    // follows it (and the program goes on).
    while (palReader.nPos < palReader.pText->size()) {
        char c = (*palReader.pText)[palReader.nPos++];
        if (c == '$') {
            palCond.fSkipping = false;
            palCond.nSkipDepth = 0;
            return;
        }
        if (c == '<') {
            palCond.nSkipDepth++;
        } else if (c == '>') {
            if (--palCond.nSkipDepth == 0) {
                palCond.fSkipping = false;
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
    if (palReader.pText->find_first_not_of(" \t\f") != nStart || !palPlace.sPendingLabels.empty() || palCond.fSkipping) {
        return false;
    }
    size_t n = palReader.pText->find_first_not_of(" \t\f", palReader.nPos);
    if (n == std::string::npos) {
        return true;
    }
    return (*palReader.pText)[n] == '/' && palReader.pText->find_first_of("<>", n) == std::string::npos;
}

static std::string RestComment()
{
    size_t n = palReader.pText->find_first_not_of(" \t\f", palReader.nPos);
    if (n == std::string::npos) {
        return "";
    }
    std::string s = std::string(palReader.pText->substr(n + 1));
    while (!s.empty() && PalIsBlank(s[0])) {
        s.erase(0, 1);
    }
    while (!s.empty() && PalIsBlank(s.back())) {
        s.pop_back();
    }
    return s;
}

// Where palbart's count of "<" and ">" ends a skipped body: a line of its
// own holding the ">", with nothing in between that is not whole lines
// without "<" and ">", and no "$" on the way (palbart's skip stops there).
static bool FindSkippedEnd(size_t *pEnd)
{
    if (palReader.pText->find('$', palReader.nPos) != std::string::npos) {
        return false;
    }
    for (size_t n = palReader.nPiece + 1; n < palSource.vecPieces.size(); n++) {
        std::string_view line = palSource.vecPieces[n].second;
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

// A conditional whose body was assembled is decided here: its .IF (and
// .ELSE) become comments, the PAL text kept.
static void DecideConditional(const PalOpenConditional &c)
{
    OutItem &ifItem = palOutput.vecItems[c.nIfItem];
    ifItem.nKind = IK_COMMENT;
    std::string sComment(PalItemComment(ifItem));
    PalSetItemComment(ifItem, "PAL: " + c.sPal + "  (assembled)" + (sComment.empty() ? "" : " " + sComment));
    PalSetItemText(ifItem, "");
    if (c.fElse) {
        palOutput.vecItems[c.nIfItem + 1].nKind = IK_COMMENT;
        PalSetItemText(palOutput.vecItems[c.nIfItem + 1], "");
    }
}

// A ">" that ends the body of the innermost conditional being assembled:
// tarn's .ENDIF when it stands alone on its line, else the .IF goes back
// to a comment (the body's statements are palbart's in either case).
static void CloseConditional()
{
    if (palCond.vecOpenConditionals.empty() || palCond.vecOpenConditionals.back().nDepth != palCond.nCondDepth) {
        return;
    }
    PalOpenConditional c = palCond.vecOpenConditionals.back();
    palCond.vecOpenConditionals.pop_back();
    if (palReader.nPass != 2) {
        return;
    }
    bool fAlone = palReader.pText->find_first_not_of(" \t\f") == palReader.nPos;
    size_t nRest = palReader.pText->find_first_not_of(" \t\f", palReader.nPos + 1);
    bool fRestComment = nRest == std::string::npos || (*palReader.pText)[nRest] == '/';
    if (fAlone && fRestComment && palPlace.sPendingLabels.empty()) {
        PalAddItem(IK_STATEMENT, ".ENDIF", "");
        return;
    }
    DecideConditional(c);
}

void PalConditional(const std::string &key, size_t nStart)
{
    PalReadOn();   // what follows the body on the line is read on
    bool fTrue = false;
    bool fCondTarnOK = false;
    std::string sCondTarn;
    PalSkipBlanks();
    if (key == "IFDEF" || key == "IFNDEF") {
        std::string sName = PalScanName();
        if (sName.empty() || !PalIsAlpha(sName[0])) {
            PalReport(key + " needs a name");
            return;
        }
        std::string sKey = PalSymbolKey(sName);
        PalSymbol *pSym = PalFindSymbol(sKey);
        bool fDefined = pSym != nullptr && pSym->nKind != PK_UNDEFINED && pSym->fDefinedPass;
        fTrue = (key == "IFDEF") ? fDefined : !fDefined;
        // tarn's .IFDEF asks the same of the tarn name: defined above.
        std::string sTarnName;
        if (!fDefined) {
            sTarnName = PalTarnBaseName(sKey);
            fCondTarnOK = !PalTarnReserved(sTarnName) && palNames.mapHeaderNames.count(sKey) == 0;
        } else if (pSym->fPermanent) {
            PWORD n = 0;
            if (PalTarnBuiltin(sKey, &n) == TK_NONE) {
                PalNeedHeaderName(sKey, pSym->nKind == PK_MRI, pSym->nValue);
            }
            fCondTarnOK = true;
            sTarnName = sKey;
        } else {
            fCondTarnOK = pSym->fTarnWritten && !pSym->sTarn.empty();
            sTarnName = pSym->sTarn;
        }
        sCondTarn = std::string(key == "IFDEF" ? ".IFDEF " : ".IFNDEF ") + sTarnName;
    } else {
        PalValue v = PalEvaluateGroups('<');
        if (v.fUndefined && palReader.nPass == 1) {
            v.nWide = 0;   // palbart's first pass: a name not yet defined makes the whole value 0
        }
        bool fZero = v.nWide == 0;
        fTrue = (key == "IFZERO") ? fZero : !fZero;
        // tarn's .IF tests the 12-bit value it computes.
        fCondTarnOK = v.fOK && !v.fForward && v.nWide >= 0 && v.nWide <= P_WORD_MASK && v.nTarn == v.nWide &&
                      v.sTarn.find(REF_OPEN) == std::string::npos && v.sTarn.find('[') == std::string::npos;
        sCondTarn = ".IF " + v.sTarn;
    }
    PalSkipBlanks();
    if (PalPeek() != '<') {
        PalReport(key + " without its \"<\"");
        return;
    }
    palReader.nPos++;
    std::string sPal = PalStatementText(nStart);
    if (fCondTarnOK && WholeLineStart(nStart)) {
        std::string sIf = sCondTarn;
        std::string sComment = RestComment();
        if (fTrue) {
            PalAddItem(IK_STATEMENT, sIf, sComment);
            bool fElse = (key == "IFZERO");
            if (fElse) {
                PalAddItem(IK_STATEMENT, ".ELSE", "");
            }
            palCond.nCondDepth++;
            palCond.vecOpenConditionals.push_back({palCond.nCondDepth, palOutput.vecItems.size() - (fElse ? 2 : 1), fElse, sPal});
            palReader.nPos = palReader.pText->size();
            return;
        }
        size_t nEnd = 0;
        if (FindSkippedEnd(&nEnd)) {
            PalAddItem(IK_STATEMENT, sIf, sComment);
            if (key == "IFZERO") {
                PalAddItem(IK_STATEMENT, ".ELSE", "");
            }
            // The pass driver writes the body (it alone can read lines);
            // the ".ENDIF" follows it.
            palCond.fBodyPending = true;
            palCond.nBodyFirst = palReader.nPiece + 1;
            palCond.nBodyEnd = nEnd;
            palCond.nResumePiece = nEnd;
            palReader.nPos = palReader.pText->size();
            return;
        }
    }
    PalAddItem(IK_COMMENT, "", "PAL: " + sPal + (fTrue ? "  (assembled)" : "  (skipped)"));
    if (fTrue) {
        palCond.nCondDepth++;
    } else {
        palCond.fSkipping = true;
        palCond.nSkipDepth = 1;
        PalSkipConditional();
    }
}
