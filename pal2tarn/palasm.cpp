// palasm.cpp - the pass driver: owns the passes over the PAL program, the
// statements of a line (tags, equates, origins, words, directives through
// the symbol table) and the sandbox that writes a body palbart skips.
#include "palasm.h"

#include "palcond.h"
#include "paldirectives.h"
#include "palexpr.h"
#include "palplace.h"
#include "palreader.h"
#include "palsymbols.h"
#include "paltarn.h"

#include <algorithm>
#include <cctype>

PalCounts palCounts;

// The driver's part of the pass.
struct PalPass {
    bool fEnded = false;          // "$" met
    int  nPageZeroBitWords = 0;   // words on page 0 whose current-page bit tarn leaves clear
};
static PalPass palPass;

static void ProcessLine(const std::string_view &line);

static bool SameText(const std::string &a, const std::string &b)
{
    auto squeeze = [](const std::string &t) {
        std::string r;
        for (char c : t) {
            if (c == OTHER_FIELD_MARK) {
                continue;
            }
            if (PalIsBlank(c)) {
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

// A word of code from the cursor: its tarn text is moved into the outline.
static void OutputWord(size_t nStart)
{
    // (pass 1 reads the value alone: no tarn text formed)
    PalValue v = PalEvaluateWordValue('\0');
    if (v.fUndefined && palReader.nPass == 1) {
        v.nWide = 0;
    }
    PWORD nWord = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    PalNoteTape();
    if (palReader.nPass == 2) {
        if (palPlace.fNoPunch) {
            PalReserveWords(1, "PAL (not punched): " + PalStatementText(nStart));
            PalEmitWord(nWord);
            return;
        }
        bool fExact = v.fOK && (v.nTarn == nWord || palReader.fSandbox) && !PalStatementPhasedPool() && !(palPlace.fReloc && palPlace.fRelocValues) &&
                      !PalPhaseCrossing(nWord);
        if (palPlace.fLinkOnPageZero && fExact) {
            palPass.nPageZeroBitWords++;
        }
        if (fExact) {
            // The PAL text is cut out only for a word that may show it.
            std::string sComment;
            if (v.fComment) {
                std::string sPal = PalStatementText(nStart);
                if (!SameText(sPal, v.sTarn)) {
                    sComment = "PAL: " + sPal;
                }
            }
            PalAddItem(IK_STATEMENT, std::move(v.sTarn), std::move(sComment));
            PalKeepRefs();
        } else {
            PalAddItem(IK_STATEMENT, PalOctal4(nWord), "PAL: " + PalStatementText(nStart));
        }
    }
    PalEmitWord(nWord);
}

// ---- Statements -------------------------------------------------------------

static void Label(const std::string &sName)
{
    std::string sKey = PalSymbolKey(sName);
    if (PalIsDirective(sKey) && palReader.nPass == 1) {
        palNames.mapDirectiveTags.emplace(sKey, palReader.nLine);   // the tag takes the name over
    }
    PalSymbol *pSym = PalEnterSymbol(sKey, sName);
    bool fOtherField = pSym->fLabel && pSym->nLabelField != palPlace.nField;
    if (palReader.nPass == 1) {
        if (pSym->nKind != PK_UNDEFINED && !pSym->fPermanent && pSym->fDefinedPass && pSym->nValue != palPlace.nLoc) {
            PalReportNow("duplicate tag \"" + sName + "\"");   // pass 2 takes pass 1's value
            PalMarkDuplicate(sKey);
        }
    } else if ((pSym->nValue != palPlace.nLoc || pSym->nKind != PK_VALUE) && palNames.setDuplicates.count(sKey) == 0) {
        PalReport("tag \"" + sName + "\" is at " + PalOctal4(palPlace.nLoc) + " in the second pass, at " +
                  PalOctal4(pSym->nValue) + " in the first");
    }
    pSym->nKind = PK_VALUE;
    pSym->nValue = palPlace.nLoc;
    pSym->fPermanent = false;
    pSym->fLabel = true;
    pSym->fTag = true;
    pSym->nLabelField = palPlace.nField;
    pSym->fDefinedPass = true;
    if (pSym->nDefsPass > 0 && pSym->nTarnValue == palPlace.nLoc && !fOtherField) {
        return;   // the same address again: one tarn label says it (in another field it is another label)
    }
    pSym->sTarn = PalNewTarnName(pSym, sName);
    pSym->nTarnValue = palPlace.nLoc;
    PalRecordTarnValue(pSym->sTarn, palPlace.nLoc);
    if (palPlace.fNoPunch || (palPlace.fReloc && palPlace.fRelocValues)) {
        // a word not loaded, or not where tarn's counter stands: the
        // address goes in as an equate
        pSym->fLabel = false;
        PalAddItem(IK_EQUATE, pSym->sTarn + " = " + PalOctal(palPlace.nLoc),
                   std::string("PAL: ") + sName + (palPlace.fNoPunch ? ", (a tag under NOPUNCH)" : ", (a tag under RELOC)"));
    } else if (palReader.nPass == 2) {
        PalAddLabel(pSym->sTarn);
    }
    pSym->fTarnWritten = true;
}

static void Equate(const std::string &sName, size_t nStart)
{
    PalValue v = PalEvaluateWord('\0');
    std::string sKey = PalSymbolKey(sName);
    if (PalIsDirective(sKey)) {
        PalReport("a directive's name \"" + sName + "\" cannot be defined");
        return;
    }
    PalSymbol *pSym = PalEnterSymbol(sKey, sName);
    PWORD nValue = static_cast<PWORD>(v.fUndefined ? 0 : (v.nWide & P_WORD_MASK));
    if (palReader.nPass == 1 && pSym->fLabel && !pSym->fPermanent && pSym->fDefinedPass && palNames.setDuplicates.count(sKey) == 0) {
        PalReportNow("tag \"" + sName + "\" redefined with \"=\"");
        PalMarkDuplicate(sKey);
    }
    pSym->nKind = PK_VALUE;
    pSym->nValue = nValue;
    pSym->fPermanent = false;
    pSym->fLabel = false;
    pSym->fTag = false;
    pSym->fDefinedPass = true;
    std::string sPal = PalStatementText(nStart);
    if (pSym->nDefsPass > 0 && pSym->nTarnValue == nValue) {
        PalAddItem(IK_COMMENT, "", "PAL: " + sPal + " (the value it has)");
        return;
    }
    PWORD nBuiltin = 0;
    TARN_KIND k = PalTarnBuiltin(sKey, &nBuiltin);
    if (pSym->nDefsPass == 0 && (k == TK_OPR || k == TK_IOT) && nBuiltin == nValue) {
        // The same as tarn's own mnemonic: tarn's name serves.
        pSym->nDefsPass++;
        pSym->sTarn = sKey;
        pSym->nTarnValue = nValue;
        pSym->fTarnWritten = true;
        PalAddItem(IK_COMMENT, "", "PAL: " + sPal + " (tarn's own " + sKey + ")");
        return;
    }
    std::string sTarn = PalNewTarnName(pSym, sName);
    bool fExact = v.fOK && !v.fForward && !v.fPool && v.nTarn == nValue && v.sTarn.find(REF_OPEN) == std::string::npos;
    pSym->sTarn = sTarn;
    pSym->nTarnValue = nValue;
    PalRecordTarnValue(sTarn, nValue);
    // One that uses a name defined further down: tarn wants an equate's
    // names defined above it, so it goes to the end of the source (not from
    // a body palbart skips, nor from inside a conditional, which it would leave).
    bool fLater = v.fOK && v.fForward && !v.fPool && v.nTarn == nValue && v.sTarn.find(REF_OPEN) == std::string::npos &&
                  !palReader.fSandbox && palCond.vecOpenConditionals.empty() && palCond.nCondDepth == 0;
    if (fExact) {
        PalAddItem(IK_EQUATE, sTarn + " = " + v.sTarn, "");
    } else if (fLater) {
        PalAddItem(IK_COMMENT, "", "PAL: " + sPal + " (at the end: it uses a name defined below)");
        PalAddLateEquate(sTarn + " = " + v.sTarn);
        return;   // uses above the end are forward references in tarn
    } else {
        PalAddItem(IK_EQUATE, sTarn + " = " + PalOctal(nValue), "PAL: " + sPal);
    }
    pSym->fTarnWritten = true;
}

static void Origin(size_t nStart)
{
    palReader.nPos++;
    // The operand is one group: palbart reads what follows a blank as the
    // next statement ("*200 5" puts 0005 at 0200).
    PalValue v = PalEvaluateOperand();
    PWORD nNew = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    if (palPlace.fReloc) {
        // Both counters move; tarn's is the loading one.
        PalRelocOrigin(nNew, "PAL: " + PalStatementText(nStart) + " (under RELOC)");
        return;
    }
    // (the origin that ends a phased block comes after its .ENDPHASE: tarn's
    // "*" is the load address there)
    bool fExact = v.fOK && !v.fForward && !v.fPool && v.nTarn == nNew && v.nWide == nNew &&
                  v.sTarn.find(REF_OPEN) == std::string::npos && !palPlace.fPhased;
    if (fExact) {
        PalAddItem(IK_STATEMENT, ".ORG " + v.sTarn, "");
    } else {
        PalAddItem(IK_STATEMENT, ".ORG " + PalOctal(nNew), "PAL: " + PalStatementText(nStart));
    }
    PalSetLocation(nNew);
    PalPunchOrigin();
}

// One statement from palReader.nPos; stops at its terminator.
static void StatementBody();

static void Statement()
{
    size_t nRefs = palPlace.vecPoolRefs.size();
    PalStartStatementRefs();
    StatementBody();
    if (palReader.nPass == 2 && !palPlace.fRefsKept) {
        PalDropRefs(nRefs);
    }
}

static void StatementBody()
{
    size_t nStart = palReader.nPos;
    char c = PalPeek();
    if (c == '*') {
        PalEndNumbers();   // an origin ends a run of DUBL or FLTG numbers
        Origin(nStart);
        return;
    }
    if (PalNumberStatement(nStart)) {
        return;
    }
    if (c == '$') {
        palPass.fEnded = true;
        palReader.nPos = palReader.pText->size();
        return;
    }
    if (PalIsAlpha(c)) {
        // The first name read as its packed key; its spelling and its key
        // as a string are made only where the statement is no word.
        size_t nSave = palReader.nPos;
        PKEY nKey = PalScanPackedKey();
        size_t nAfterName = palReader.nPos;
        // A look past plain blanks only: a ">" here must stay for the statement.
        while (PalIsBlank(PalPeek())) {
            palReader.nPos++;
        }
        // palbart wants the "," of a tag and the "=" of an equate right
        // after the name.
        bool fBlankBefore = palReader.nPos != nAfterName;
        char cAfter = PalPeek();
        const PalDirective *pDirective = PalFindDirectiveKey(nKey);
        if (cAfter != ',' && cAfter != '=' && pDirective == nullptr && palNames.mapDirectiveTags.empty()) {
            palReader.nPos = nSave;   // the usual statement: a word
            OutputWord(nStart);
            return;
        }
        std::string sName = std::string(palReader.pText->substr(nSave, nAfterName - nSave));
        std::string sKey = PalSymbolKey(sName);
        if (fBlankBefore && (cAfter == ',' || cAfter == '=') && sKey == "TEXT" && pDirective != nullptr) {
            // TEXT takes any character as its delimiter, these two too.
            palReader.nPos = nAfterName;
            pDirective->pHandler(sKey, nStart);
            return;
        }
        if (PalPeek() == ',') {
            if (fBlankBefore) {
                PalReport("illegal blank before the \",\" of tag \"" + sName + "\"");
            }
            palReader.nPos++;
            PalReadOn();
            Label(sName);
            return;
        }
        if (PalPeek() == '=') {
            if (fBlankBefore) {
                PalReport("illegal equals: a blank before the \"=\" of \"" + sName + "\"");
            }
            palReader.nPos++;
            Equate(sName, nStart);
            return;
        }
        if (pDirective != nullptr) {
            palReader.nPos = nAfterName;
            pDirective->pHandler(sKey, nStart);
            return;
        }
        auto itTag = palNames.mapDirectiveTags.find(sKey);
        if (palReader.nPass == 2 && itTag != palNames.mapDirectiveTags.end() && itTag->second > palReader.nLine) {
            // palbart's first pass met the directive here, before the tag.
            PalReportAlways("\"" + sName + "\" is the directive here in palbart's first pass and the tag of line " +
                            std::to_string(itTag->second) + " in its second");
        }
        palReader.nPos = nSave;
    }
    OutputWord(nStart);
}

static void ProcessLine(const std::string_view &line)
{
    PalSetText(&line);
    if (palPass.fEnded) {
        PalAddItem(IK_COMMENT, "", line.empty() ? std::string() : "PAL (after $): " + std::string(line));
        return;
    }
    std::string sComment;
    bool fCommentMet = false;   // a "/" comment, perhaps empty
    bool fAny = false;
    size_t nItemsAtStart = palOutput.vecItems.size();
    if (palCond.fSkipping) {
        PalSkipConditional();
        PalAddItem(IK_COMMENT, "", "PAL (skipped): " + std::string(line.substr(0, palReader.nPos)));
        fAny = true;
    }
    while (palReader.nPos < line.size() && !palPass.fEnded) {
        PalSkipBlanks();
        char c = PalPeek();
        if (c == '\0') {
            break;
        }
        if (c == '/') {
            fCommentMet = true;
            if (palReader.nPass == 2) {   // only the second pass writes it
                size_t nFrom = palReader.nPos + 1;
                if (nFrom < line.size() && PalIsBlank(line[nFrom])) {
                    nFrom++;
                }
                size_t nTo = line.size();   // (trailing blanks are not kept)
                while (nTo > nFrom && (line[nTo - 1] == ' ' || line[nTo - 1] == '\t')) {
                    nTo--;
                }
                if (nFrom < nTo) {
                    sComment.assign(line, nFrom, nTo - nFrom);
                }
            }
            break;
        }
        if (c == ';') {
            palReader.nPos++;
            continue;
        }
        if (c == '>') {
            palReader.nPos++;   // a ">" without its body, as palbart takes it
            continue;
        }
        PalStartStatement();
        size_t nItems = palOutput.vecItems.size();
        Statement();
        if (palReader.fWasLabel) {
            continue;
        }
        if (palOutput.vecItems.size() > nItems) {
            fAny = true;
        }
        if (palCond.fSkipping) {
            PalAddItem(IK_COMMENT, "", "PAL (skipped): " + std::string(line.substr(0, palReader.nPos)));
            fAny = true;
            continue;
        }
        PalSkipBlanks();
        c = PalPeek();
        if (!PalAtTerminator(c)) {
            PalReport("unexpected text \"" + std::string(line.substr(palReader.nPos)) + "\"");
            break;
        }
    }
    if (palReader.nPass != 2) {
        return;
    }
    if (palOutput.vecItems.size() > nItemsAtStart) {
        fAny = true;   // also items made by a ">" or a conditional
    }
    while (!sComment.empty() && (sComment.back() == ' ' || sComment.back() == '\t')) {
        sComment.pop_back();
    }
    if (!palPlace.sPendingLabels.empty()) {
        PalAddItem(IK_STATEMENT, "", std::move(sComment));
    } else if (fAny && !palOutput.vecItems.empty() && palOutput.vecItems.back().nLine == palReader.nLine && !sComment.empty()) {
        OutItem &last = palOutput.vecItems.back();
        if (last.nCommentLength == 0) {
            PalSetItemComment(last, sComment);
        } else {
            PalSetItemComment(last, sComment + " (" + std::string(PalItemComment(last)) + ")");
        }
    } else if (!fAny) {
        bool fNoComment = sComment.empty();
        PalAddItem(IK_COMMENT, "", std::move(sComment));
        if (fNoComment && fCommentMet) {
            palOutput.vecItems.back().fBare = true;   // a "/" alone is a ";" alone
        } else if (fNoComment && line.find_first_not_of(" \t\f") != std::string::npos) {
            PalSetItemComment(palOutput.vecItems.back(), "PAL: " + std::string(line));
        }
    }
}



// The lines of a body that palbart skips, written in tarn for the other
// variant (tarn skips them here too): read as if assembled, then the state
// of every module put back as it was; only the items written stay.
static void WriteSkippedBody(size_t nFirst, size_t nEnd)
{
    struct Saved {
        PalReader reader;
        PalNames names;
        PalPlace place;
        PalExpr expr;
        PalCond cond;
        PalDirectives directives;
        PalPass pass;
    };
    Saved *pSave = new Saved{palReader, palNames, palPlace, palExpr, palCond, palDirectives, palPass};
    PalSetSandbox(true);
    PalEnterSandbox();
    for (size_t n = nFirst; n < nEnd; n++) {
        PalStartLine(n);
        ProcessLine(palSource.vecPieces[n].second);
    }
    palReader = pSave->reader;
    palNames = pSave->names;
    palPlace = pSave->place;
    palExpr = pSave->expr;
    palCond = pSave->cond;
    palDirectives = pSave->directives;
    palPass = pSave->pass;
    delete pSave;
}

static void RunPass(int pass)
{
    PalStartPass(pass);
    PalResetPlace();
    PalResetExprPass();
    PalResetCondPass();
    PalResetDirectivesPass();
    palPass.fEnded = false;
    PalResetSymbolsPass();
    PalNewVisit();
    for (size_t nPiece = 0; nPiece < palSource.vecPieces.size(); nPiece++) {
        PalStartLine(nPiece);
        ProcessLine(palSource.vecPieces[nPiece].second);
        size_t nFirst = 0;
        size_t nEnd = 0;
        if (PalTakeSkippedBody(&nFirst, &nEnd)) {
            if (pass == 2) {
                WriteSkippedBody(nFirst, nEnd);
            }
            PalEndSkippedBody(nEnd);
        }
        size_t nResume = PalTakeResumePiece();
        if (nResume != 0) {
            nPiece = nResume;   // a conditional body written for tarn to skip, and its ">" line
        }
    }
    // palbart writes the same tape without the "$" (it only warns of it),
    // also when a body it skips swallowed the "$".
    palCounts.fNoEndMark = !palPass.fEnded;
    PalPlaceAllPools();
    PalEndPhase();
    if (pass == 2) {
        PalCloseOpenConditionals();
    }
}

void ConvertPal(const std::string &source)
{
    PalResetReader();
    InitializePalSymbols(aPalDirectives, nPalDirectives);
    PalReadSource(source);
    PalLearnSpellings();
    PalResetExprRun();
    palPass = PalPass{};
    RunPass(1);
    // Pass 2 runs twice from the table pass 1 left: the first run learns
    // the value every tarn name gets where it is defined, so that the
    // second can tell a use above that line (where palbart still has its
    // first-pass value) that tarn would read otherwise. Both runs start
    // from the same state and differ only in the values their uses above
    // a definition read: where every such use of the first run read the
    // value recorded in the end, the second would repeat the first step
    // for step, and is not run.
    PalNames namesAfterPass1 = palNames;
    namesAfterPass1.mapHeaderNames.clear();
    std::vector<PalError> vecPass1Errors = palReader.vecErrors;
    for (int nRun = 0; nRun < 2; nRun++) {
        palNames = namesAfterPass1;
        palReader.vecErrors = vecPass1Errors;
        PalResetExprRun();
        palPass = PalPass{};
        PalStartTarnValues(nRun == 0);
        RunPass(2);
        if (nRun == 0 && PalTarnValuesSettled()) {
            break;
        }
    }
    std::stable_sort(palReader.vecErrors.begin(), palReader.vecErrors.end(),
                     [](const PalError &a, const PalError &b) { return a.nLine < b.nLine; });
    PalSettlePools();
    palCounts.nSourceLines = palSource.nSourceLines;
    palCounts.nLinksMade = palExpr.nLinksMade;
    palCounts.nPageZeroLiterals = palPlace.nPageZeroLiterals;
    palCounts.nRenamed = palNames.nRenamed;
    palCounts.nPageZeroBitWords = palPass.nPageZeroBitWords;
}
