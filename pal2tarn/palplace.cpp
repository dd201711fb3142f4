// palplace.cpp - owns the placement of the pass: the counter and the
// field, RELOC and NOPUNCH, the pools and their references, the visits,
// the use of every word of memory; and the items of the tarn source.
#include "palplace.h"

#include "palreader.h"
#include "palsymbols.h"

#include <algorithm>

PalPlace  palPlace;
PalOutput palOutput;

// ---- Locations, visits and memory ----------------------------------------

void PalNewVisit()
{
    palPlace.nVisit++;
    if (palReader.nPass == 2) {
        int nPage = (palPlace.nLoc >> 7) & (P_PAGES - 1);
        // tarn's pool for this visit starts empty at the top of the page:
        // it gives palbart's words only if palbart's pool of the page is empty too.
        palPlace.vecVisitTarnPool.push_back(!palPlace.fPhased && nPage != 0 && palPlace.aPool[nPage].empty());
    }
}

// palbart places a page's pool when it leaves the page (and at PAGE, FIELD
// and the end): the words entered since the last placement, punched only
// if punching is on at that moment, from the lowest one up.
static void PlacePool(int nPage)
{
    int nHighest = -1;
    for (int n : palPlace.aPool[nPage]) {
        PoolWord &w = palPlace.vecPoolWords[static_cast<size_t>(n)];
        if (!w.fPlaced) {
            w.fPlaced = true;
            w.fUnpunched = palPlace.fNoPunch;
            nHighest = std::max(nHighest, static_cast<int>(w.nAddress));
        }
    }
    if (nHighest >= 0 && !palPlace.fNoPunch) {
        palPlace.nTapeAddress = static_cast<PWORD>((nHighest + 1) & P_WORD_MASK);
        palPlace.nTapeField = palPlace.nField;
    }
}

void PalPlaceCurrentPool()
{
    PlacePool((palPlace.nLoc >> 7) & (P_PAGES - 1));
}

void PalPlaceAllPools()
{
    for (int nPage = 0; nPage < P_PAGES; nPage++) {
        PlacePool(nPage);
    }
}

// Items written before the statement's own (labels alone on their lines
// just above go with it).
static void InsertBeforeStatement(const std::vector<OutItem> &items)
{
    if (palReader.nPass != 2) {
        return;
    }
    std::vector<OutItem> &v = palOutput.vecItems;
    size_t n = std::min(palPlace.nStatementItem, v.size());
    while (n > 0 && v[n - 1].nKind == IK_STATEMENT && v[n - 1].nTextLength == 0 && v[n - 1].nLabels >= 0) {
        n--;
    }
    v.insert(v.begin() + static_cast<long>(n), items.begin(), items.end());
}

// The run addresses of the phased blocks, as pass 1 met them: address
// (field times 10000 plus address) to the numbers of the blocks that run
// there (overlays share their addresses).
static std::map<int, std::set<int>> mapPhasedRun;

bool PalPhaseCrossing(PWORD nWord)
{
    if (nWord >= 06000 || (nWord & P_CURRENT) == 0) {
        return false;
    }
    PWORD nTarget = static_cast<PWORD>((palPlace.nLoc & P_PAGE_MASK) | (nWord & P_OFFSET_MASK));
    auto it = mapPhasedRun.find(palPlace.nField * 010000 + nTarget);
    bool fBlockWord = it != mapPhasedRun.end();
    if (!(palPlace.fPhased || palPlace.fReloc)) {
        return fBlockWord;
    }
    return !fBlockWord || it->second.count(palPlace.nPhaseBlock) == 0;
}

static OutItem MakeItem(const std::string &text, const std::string &comment)
{
    OutItem item;
    item.nKind = IK_STATEMENT;
    item.nLine = palReader.nLine;
    item.nVisit = palPlace.nVisit;
    PalSetItemText(item, text);
    PalSetItemComment(item, comment);
    return item;
}

// A phased block ends where palbart's tape loads words where they are
// assembled again (an origin punched, or a pool that ends there): the
// .ENDPHASE goes before the statement that ends it, or before its last
// item (the origin's own line) when fBeforeLast.
static void EndPhase(bool fBeforeLast)
{
    if (!palPlace.fPhased) {
        return;
    }
    palPlace.fPhased = false;
    if (palReader.nPass != 2) {
        return;
    }
    std::vector<OutItem> &v = palOutput.vecItems;
    OutItem end = MakeItem(".ENDPHASE", "");
    if (fBeforeLast && !v.empty()) {
        v.insert(v.end() - 1, end);
    } else {
        InsertBeforeStatement({end});
    }
}

void PalEndPhase()
{
    if (palPlace.fPhased) {
        palPlace.fPhased = false;
        if (palReader.nPass == 2) {
            palOutput.vecItems.push_back(MakeItem(".ENDPHASE", ""));
        }
    }
}

bool PalStatementPhasedPool()
{
    return (palPlace.fPhased || palPlace.fReloc) && palPlace.fStatementPooled;
}

void PalPunchOrigin()
{
    // (an origin under NOPUNCH ends tarn's block too: the next word punched
    // begins another where the tape then stands)
    EndPhase(true);
    if (!palPlace.fNoPunch) {
        palPlace.nTapeAddress = palPlace.fReloc ? palPlace.nPhysical : palPlace.nLoc;
        palPlace.nTapeField = palPlace.nField;
    }
}

void PalSetLocation(PWORD nNew)
{
    nNew &= P_WORD_MASK;
    bool fNewPage = (nNew & P_PAGE_MASK) != (palPlace.nLoc & P_PAGE_MASK);
    if (fNewPage) {
        PalPlaceCurrentPool();
    }
    palPlace.nLoc = nNew;
    if (fNewPage) {
        PalNewVisit();
    }
}

static void MarkUse(int nF, PWORD nAddress, signed char nWhat, PWORD nValue)
{
    size_t n = static_cast<size_t>(nF) * 010000 + nAddress;
    if (palReader.nPass != 2) {
        return;
    }
    signed char nOld = palPlace.aUse[n];
    if ((nOld == 1 && nWhat == 2) || (nOld == 2 && nWhat == 1)) {
        PalReport("the literal pool at " + PalOctal(static_cast<unsigned>(n)) + " meets code (palbart's page overflow)");
    } else if (nOld == 2 && nWhat == 2 && palPlace.aPoolValue[n] != nValue) {
        PalReportAlways("a literal at " + PalOctal(static_cast<unsigned>(n)) +
                    " overwrites a literal of an earlier FIELD (palbart starts every pool anew at FIELD)");
    }
    if (nWhat == 1 || nOld == 0) {
        palPlace.aUse[n] = nWhat;
    }
    if (nWhat == 2) {
        palPlace.aPoolValue[n] = nValue;
    }
}

// The phased block that starts where the tape stands apart from the
// counter. Out of line, with the message below: the words that need
// neither (nearly all) pass through PalNoteTape without building a string.
static void __attribute__((noinline)) StartTapePhase(PWORD nLoad, int nShift)
{
    // tarn's assemble-here-load-there block: loaded where the tape
    // stands, assembled where the counter stands.
    palPlace.fPhased = true;
    palPlace.nPhaseShift = nShift;
    palPlace.nPhaseBlock++;
    InsertBeforeStatement({MakeItem(".ORG " + PalOctal(palPlace.nTapeAddress),
                                    "the tape loads the words below here (no origin punched since NOPUNCH)"),
                           MakeItem(".PHASE " + PalOctal(nLoad), "")});
    if (palReader.nPass == 2) {
        PalLoseTarnPool();   // its pool is palbart's, at the run page
    }
}

static void __attribute__((noinline)) ReportTapeElsewhere(PWORD nLoad)
{
    PalReportAlways("the words assembled for " +
                    PalOctal(static_cast<unsigned>(palPlace.nField * 010000 + nLoad)) + " load at " +
                    PalOctal(static_cast<unsigned>(palPlace.nTapeField * 010000 + palPlace.nTapeAddress)) +
                    " (no origin punched since NOPUNCH" + (palPlace.fReloc ? ", under RELOC" : ", in another field") +
                    "): write an origin after ENPUNCH");
    palPlace.nTapeAddress = nLoad;
    palPlace.nTapeField = palPlace.nField;
}

// palbart's tape loads the next word after the last one punched: after
// ENPUNCH without an origin that is not where the word is assembled, and
// tarn's .PHASE follows it (from the statement on, its words loaded where
// the tape stands). Called before the statement's text is decided.
void PalNoteTape()
{
    if (!palPlace.fNoPunch) {
        PWORD nLoad = palPlace.fReloc ? palPlace.nPhysical : palPlace.nLoc;
        int nShift = static_cast<int>(palPlace.nTapeAddress) - static_cast<int>(nLoad);
        if (palPlace.fPhased && (nShift != palPlace.nPhaseShift || palPlace.nField != palPlace.nTapeField)) {
            EndPhase(false);   // the tape loads this word where it runs, or elsewhere again
        }
        if (!palPlace.fPhased && nShift != 0 && palPlace.nField == palPlace.nTapeField && !palPlace.fReloc) {
            StartTapePhase(nLoad, nShift);
        } else if (!palPlace.fPhased && (nShift != 0 || palPlace.nField != palPlace.nTapeField)) {
            ReportTapeElsewhere(nLoad);
        }
    }
}

// A word of code: its address is taken, the counter advances (a new page
// reached by running on is a new visit, as in tarn).
void PalEmitWord(PWORD nValue)
{
    PalNoteTape();
    if (!palPlace.fNoPunch) {
        palPlace.nTapeAddress = static_cast<PWORD>((palPlace.nTapeAddress + 1) & P_WORD_MASK);
    }
    if ((palPlace.fPhased || palPlace.fReloc) && palReader.nPass == 1) {
        PWORD nRun = (palPlace.fReloc && palPlace.fRelocValues) ? palPlace.nPhysical : palPlace.nLoc;
        mapPhasedRun[palPlace.nField * 010000 + nRun].insert(palPlace.nPhaseBlock);
    }
    if (palPlace.fReloc) {
        if (!palPlace.fNoPunch) {
            MarkUse(palPlace.nField, palPlace.nPhysical, 1, nValue);
        }
        PWORD nNextPhysical = static_cast<PWORD>((palPlace.nPhysical + 1) & P_WORD_MASK);
        bool fNewPage = (nNextPhysical & P_PAGE_MASK) != (palPlace.nPhysical & P_PAGE_MASK);
        if (fNewPage) {
            PlacePool((palPlace.nPhysical >> 7) & (P_PAGES - 1));   // the loading page's
        }
        palPlace.nPhysical = nNextPhysical;
        palPlace.nLoc = static_cast<PWORD>((palPlace.nLoc + 1) & P_WORD_MASK);
        if (fNewPage) {
            PalNewVisit();
        }
        return;
    }
    if (!palPlace.fNoPunch) {
        MarkUse(palPlace.nField, palPlace.fPhased ? static_cast<PWORD>(palPlace.nTapeAddress - 1) & P_WORD_MASK
                                                  : palPlace.nLoc,
                1, nValue);
    }
    if (palPlace.nLoc == P_WORD_MASK) {
        // palbart's counter wraps to 0000 of the field; tarn's would run past it.
        if (palReader.nPass == 2 && !palReader.fSandbox && !palPlace.fWordsInLine && !palPlace.fNoPunch) {
            PalAddItem(IK_STATEMENT, ".ORG 0", "PAL's counter wraps to 0000 here");
        } else if (palPlace.fWordsInLine) {
            PalReportAlways("the words of this statement run past " + PalWhere(palPlace.nField, P_WORD_MASK) +
                            ": palbart puts the next ones at " + PalWhere(palPlace.nField, 0));
        }
    }
    PWORD nNext = static_cast<PWORD>((palPlace.nLoc + 1) & P_WORD_MASK);
    bool fNewPage = (nNext & P_PAGE_MASK) != (palPlace.nLoc & P_PAGE_MASK);
    PalSetLocation(nNext);
    if (fNewPage && palReader.nPass == 2) {
        // Run on into the page: tarn's pool would still stand at the top
        // of the page left when the first word here needs it.
        PalLoseTarnPool();
    }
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


// A page-zero word that holds a name gets a name after it (PZ.NAME,
// PZ1.NAME in field 1): a name no PAL name can be, as PAL names hold no ".".
void PalNamePoolWord(int nWord, const std::string &inner)
{
    PoolWord &w = palPlace.vecPoolWords[static_cast<size_t>(nWord)];
    if ((w.nAddress & P_PAGE_MASK) != 0) {
        return;
    }
    std::string sInner = inner;
    while (!sInner.empty() && (sInner.back() == ')' || sInner.back() == ']' || PalIsBlank(sInner.back()))) {
        sInner.pop_back();
    }
    bool fName = !sInner.empty() && PalIsAlpha(sInner[0]);
    bool fConstant = !sInner.empty();
    for (char c : sInner) {
        fName = fName && PalIsAlnum(c);
        fConstant = fConstant && !PalIsAlpha(c) && c != '.' && c != '(' && c != '[';
    }
    if (!fName && !fConstant) {
        return;   // an expression of names: named after its address
    }
    // A word that holds a name is named after it, a constant after its
    // value (PZ.77); a name taken already keeps the address form.
    std::string sPrefix = (w.nField == 0 ? std::string("PZ.") : "PZ" + std::to_string(w.nField) + ".");
    std::string sName = sPrefix + (fName ? PalTarnBaseName(PalSymbolKey(sInner)) : PalOctal(w.nValue));
    if (sName.size() > static_cast<size_t>(P_TARN_SIGNIFICANT)) {
        sName = sPrefix + PalSymbolKey(sInner);
    }
    if (palPlace.setPoolNames.insert(sName).second) {
        w.sName = sName;
    }
}

void PalSetPoolValueText(int nWord, const std::string &text)
{
    PoolWord &w = palPlace.vecPoolWords[static_cast<size_t>(nWord)];
    // Only a text that reads the same at the end of the source: no
    // location counter, no literal within.
    if (w.sValueText.empty() && text.find_first_of("*[") == std::string::npos &&
        text.find(REF_OPEN) == std::string::npos) {
        w.sValueText = text;
    }
}

// Finds or enters the value in the pool of the page; the word's index.
int PalEnterPool(int nPage, PWORD nValue, bool fLink)
{
    std::vector<int> &pool = palPlace.aPool[nPage];
    for (int n : pool) {
        if (palPlace.vecPoolWords[static_cast<size_t>(n)].nValue == nValue) {
            return n;
        }
    }
    PWORD nAddress = static_cast<PWORD>(nPage * P_PAGE_SIZE + P_OFFSET_MASK - pool.size());
    if (pool.size() >= P_PAGE_SIZE - 1) {
        PalReport("the literal pool of the page at " + PalWhere(palPlace.nField, static_cast<PWORD>(nPage * P_PAGE_SIZE)) + " is full");
        return -1;
    }
    if (palPlace.fReloc && palReader.nPass == 2) {
        // Under RELOC the pool is the one of the page the words load in:
        // its words are written by name where palbart puts them.
        PalLoseTarnPool();
    }
    PoolWord w;
    w.nField = palPlace.nField;
    w.nAddress = nAddress;
    w.nValue = nValue;
    w.nVisit = palPlace.nVisit;
    w.fLink = fLink;
    w.fExplicit = false;
    w.sName = PoolName(palPlace.nField, nAddress);
    palPlace.vecPoolWords.push_back(w);
    int nIndex = static_cast<int>(palPlace.vecPoolWords.size() - 1);
    pool.push_back(nIndex);
    MarkUse(palPlace.nField, nAddress, 2, nValue);
    if (nPage == 0 && palReader.nPass == 2) {
        palPlace.nPageZeroLiterals++;
    }
    // tarn enters a literal only above the word being assembled.
    if (palReader.nPass == 2 && nPage == (palPlace.nLoc >> 7) && nAddress <= palPlace.nLoc) {
        palPlace.vecVisitTarnPool[static_cast<size_t>(palPlace.nVisit)] = false;
    }
    return nIndex;
}

// A use of a pool word; returns the text standing for it.
std::string PalUsePool(int nWord, const std::string &inner, bool fInnerOK, bool fPageZero)
{
    if (!fPageZero) {
        palPlace.fStatementPooled = true;
    }
    if (palReader.fSandbox) {
        return "[" + inner + "]";   // that variant's own literal
    }
    if (palReader.nPass != 2 || nWord < 0) {
        return "0";
    }
    if (fPageZero) {
        palPlace.vecPoolWords[static_cast<size_t>(nWord)].fExplicit = true;
        return palPlace.vecPoolWords[static_cast<size_t>(nWord)].sName;
    }
    palPlace.vecPoolRefs.push_back({nWord, palPlace.nVisit, inner, fInnerOK, false});
    return std::string(1, REF_OPEN) + std::to_string(palPlace.vecPoolRefs.size() - 1) + REF_CLOSE;
}

// ---- Items of the tarn source ---------------------------------------------


// An item formed in its place in the outline, its texts moved in.
static void PushItem(ITEM_KIND k, std::string &&labels, std::string &&text, std::string &&comment)
{
    OutItem &item = palOutput.vecItems.emplace_back();
    item.nKind = k;
    item.nLine = palReader.nLine;
    if (!labels.empty()) {
        item.nLabels = static_cast<int>(palOutput.vecLabels.size());
        palOutput.vecLabels.push_back(std::move(labels));
    }
    PalSetItemText(item, text);
    PalSetItemComment(item, comment);
    item.nVisit = palPlace.nVisit;
}

void PalAddItem(ITEM_KIND k, std::string text, std::string comment)
{
    if (palReader.nPass != 2) {
        return;
    }
    // Labels wait for the next statement; a comment line does not take them.
    if (k == IK_STATEMENT) {
        PushItem(k, std::move(palPlace.sPendingLabels), std::move(text), std::move(comment));
        palPlace.sPendingLabels.clear();
    } else if (k == IK_EQUATE && !palPlace.sPendingLabels.empty()) {
        PushItem(IK_STATEMENT, std::move(palPlace.sPendingLabels), "", "");
        palPlace.sPendingLabels.clear();
        PushItem(k, "", std::move(text), std::move(comment));
    } else {
        PushItem(k, "", std::move(text), std::move(comment));
    }
}

void PalDropRefs(size_t nRefsBefore)
{
    for (size_t n = nRefsBefore; n < palPlace.vecPoolRefs.size(); n++) {
        palPlace.vecPoolWords[static_cast<size_t>(palPlace.vecPoolRefs[n].nWord)].fExplicit = true;
        palPlace.vecPoolRefs[n].fInnerOK = false;
    }
    if (nRefsBefore < palPlace.vecPoolRefs.size() || palPlace.fLinkOnPageZero) {
        palPlace.vecVisitTarnPool[static_cast<size_t>(palPlace.nVisit)] = false;
    }
}

// A code word: the statement's tarn text when it gives palbart's word, else

// The words of one statement, one by one.
static void EmitWords(const std::vector<PWORD> &words)
{
    palPlace.fWordsInLine = words.size() > 1;
    for (size_t n = 0; n < words.size(); n++) {
        if (n + 1 == words.size()) {
            palPlace.fWordsInLine = false;   // the last word may end the field
        }
        PalEmitWord(words[n]);
    }
    palPlace.fWordsInLine = false;
}

void PalReserveWords(size_t nWords, const std::string &comment)
{
    if (nWords == 0 || palReader.nPass != 2) {
        PalAddItem(IK_COMMENT, "", comment);
        return;
    }
    // (not .BLOCK: tarn maps its words as loaded, and a phased block may
    // load onto them as palbart's tape does)
    PWORD nCounter = palPlace.fReloc ? palPlace.nPhysical : palPlace.nLoc;
    bool fWraps = nCounter + nWords > P_WORD_MASK;
    PalAddItem(IK_STATEMENT,
               fWraps ? ".ORG " + PalOctal(static_cast<unsigned>((nCounter + nWords) & P_WORD_MASK))
                      : ".ORG *+" + PalOctal(static_cast<unsigned>(nWords)),
               comment);
    PalLoseTarnPool();   // (palbart lets such words lie over its pool)
}

void PalOutputData(const std::vector<PWORD> &words, const std::string &comment)
{
    if (palPlace.fNoPunch) {
        PalReserveWords(words.size(), "not punched: " + comment);
        for (PWORD w : words) {
            PalEmitWord(w);
        }
        return;
    }
    for (size_t n = 0; n < words.size(); n += 8) {
        std::string s = ".DATA ";
        for (size_t k = n; k < words.size() && k < n + 8; k++) {
            if (k > n) {
                s += ", ";
            }
            s += PalOctal4(words[k]);
        }
        PalAddItem(IK_STATEMENT, s, n == 0 ? comment : "");
    }
    EmitWords(words);
}

void PalOutputText(const std::vector<PWORD> &words, const std::string &statement, const std::string &comment)
{
    if (palPlace.fNoPunch) {
        PalOutputData(words, comment);
        return;
    }
    PalAddItem(IK_STATEMENT, statement, "");
    EmitWords(words);
}


void PalResetPlace()
{
    if (palReader.nPass == 1) {
        mapPhasedRun.clear();
    }
    palPlace = PalPlace{};
    palOutput.vecItems.clear();
    if (palReader.nPass == 2) {
        // About an item a line, and a few the source's lines do not hold
        // (origins, fields, pools): no regrowth, which would copy them all
        // into twice the room.
        palOutput.vecItems.reserve(palSource.vecPieces.size() + palSource.vecPieces.size() / 8 + 64);
    }
    palOutput.vecLateEquates.clear();
    palOutput.vecLabels.clear();
    palOutput.sTexts.clear();
    if (palReader.nPass == 2) {
        palOutput.sTexts.reserve(palSource.vecPieces.size() * 32);   // about the texts of an item a line
    }
}

const std::string &PalItemLabels(const OutItem &item)
{
    static const std::string sNone;
    return item.nLabels >= 0 ? palOutput.vecLabels[static_cast<size_t>(item.nLabels)] : sNone;
}

std::string_view PalItemText(const OutItem &item)
{
    return std::string_view(palOutput.sTexts).substr(item.nText, item.nTextLength);
}

std::string_view PalItemComment(const OutItem &item)
{
    return std::string_view(palOutput.sTexts).substr(item.nComment, item.nCommentLength);
}

// A text at the end of the block; an empty one takes no room.
static void PlaceText(std::string_view text, uint32_t *pWhere, uint32_t *pLength)
{
    *pWhere = static_cast<uint32_t>(palOutput.sTexts.size());
    *pLength = static_cast<uint32_t>(text.size());
    palOutput.sTexts.append(text.data(), text.size());
}

void PalSetItemText(OutItem &item, std::string_view text)
{
    PlaceText(text, &item.nText, &item.nTextLength);
}

void PalSetItemComment(OutItem &item, std::string_view comment)
{
    PlaceText(comment, &item.nComment, &item.nCommentLength);
}

void PalSetField(int nField)
{
    PalEndPhase();   // (tarn's .FIELD stands outside a phased block)
    PalPlaceAllPools();
    palPlace.nField = nField;
    for (auto &pool : palPlace.aPool) {
        pool.clear();
    }
    palPlace.nLoc = START_LOCATION;
    PalNewVisit();
    PalPunchOrigin();   // (under NOPUNCH not even the field is punched)
}

void PalSetNoPunch(bool fOn)
{
    palPlace.fNoPunch = fOn;
}

int PalPoolPage()
{
    return ((palPlace.fReloc ? palPlace.nPhysical : palPlace.nLoc) >> 7) & (P_PAGES - 1);
}

PWORD PalSeenAddress(PWORD nAddress)
{
    if (!palPlace.fReloc) {
        return nAddress;
    }
    // The word lies at the top of the loading page; the code sees it on
    // its own page, at the same place.
    return static_cast<PWORD>((palPlace.nLoc & P_PAGE_MASK) | (nAddress & P_OFFSET_MASK));
}

void PalRelocOrigin(PWORD nNew, const std::string &comment)
{
    // (inside tarn's .PHASE an .ORG moves both counters too)
    PWORD nNewPhysical = static_cast<PWORD>((palPlace.nPhysical + nNew - palPlace.nLoc) & P_WORD_MASK);
    PalAddItem(IK_STATEMENT, ".ORG " + PalOctal(palPlace.fRelocValues ? nNewPhysical : (nNew & P_WORD_MASK)), comment);
    // palbart places the loading page's pool here when the new run page is
    // not that page, but not always: literals still to be placed then are
    // refused.
    int nLoadPage = (palPlace.nPhysical >> 7) & (P_PAGES - 1);
    bool fUnplaced = false;
    for (int n : palPlace.aPool[nLoadPage]) {
        fUnplaced = fUnplaced || !palPlace.vecPoolWords[static_cast<size_t>(n)].fPlaced;
    }
    if (fUnplaced && (nNew & P_PAGE_MASK) != (palPlace.nPhysical & P_PAGE_MASK)) {
        PalReportAlways("an origin under RELOC while the pool of the page at " +
                        PalOctal(static_cast<unsigned>(palPlace.nField * 010000 + (palPlace.nPhysical & P_PAGE_MASK))) +
                        " holds literals: where palbart punches them cannot be told");
    }
    bool fNewPage = (nNewPhysical & P_PAGE_MASK) != (palPlace.nPhysical & P_PAGE_MASK);
    palPlace.nPhysical = nNewPhysical;
    palPlace.nLoc = static_cast<PWORD>(nNew & P_WORD_MASK);
    if (fNewPage) {
        PalNewVisit();
    }
    PalPunchOrigin();
}

void PalStartReloc(PWORD nAddress)
{
    if (!palPlace.fReloc) {
        palPlace.nPhysical = palPlace.nLoc;
        // Inside a block the tape loads elsewhere tarn's blocks cannot
        // nest: there the words are written as values.
        palPlace.fRelocValues = palPlace.fPhased;
        if (palReader.nPass == 2) {
            PalLoseTarnPool();   // the page's pool is shared with the block: by name
        }
    }
    if (!palPlace.fRelocValues) {
        palPlace.nPhaseBlock++;
    }
    palPlace.fReloc = true;
    palPlace.nLoc = nAddress;
}

void PalEndReloc()
{
    if (palPlace.fReloc) {
        palPlace.fReloc = false;
        palPlace.nLoc = palPlace.nPhysical;
        PalNewVisit();
    }
}

void PalSetPoolText(int nWord, const std::string &text)
{
    palPlace.vecPoolWords[static_cast<size_t>(nWord)].sText = text;
}

void PalLoseTarnPool()
{
    palPlace.vecVisitTarnPool[static_cast<size_t>(palPlace.nVisit)] = false;
}

void PalStartStatementRefs()
{
    palPlace.fRefsKept = false;
    palPlace.fLinkOnPageZero = false;
    palPlace.fStatementPooled = false;
    palPlace.nStatementItem = palOutput.vecItems.size();
}

void PalKeepRefs()
{
    palPlace.fRefsKept = true;
}

void PalNoteLinkOnPageZero()
{
    palPlace.fLinkOnPageZero = true;
}

void PalAddLateEquate(const std::string &text)
{
    if (palReader.nPass == 2) {
        palOutput.vecLateEquates.push_back(text);
    }
}

void PalAddLabel(const std::string &name)
{
    palPlace.sPendingLabels += name + ": ";
}

void PalSettlePools()
{
    // A reference whose visit keeps no tarn pool names its word; so does
    // one to a word palbart does not punch (tarn's pool would load it).
    for (PoolRef &r : palPlace.vecPoolRefs) {
        if (!r.fInnerOK || palPlace.vecPoolWords[static_cast<size_t>(r.nWord)].fUnpunched) {
            palPlace.vecVisitTarnPool[static_cast<size_t>(r.nVisit)] = false;
        }
    }
    for (PoolRef &r : palPlace.vecPoolRefs) {
        if (!palPlace.vecVisitTarnPool[static_cast<size_t>(r.nVisit)]) {
            palPlace.vecPoolWords[static_cast<size_t>(r.nWord)].fExplicit = true;
        }
    }
    for (PoolWord &w : palPlace.vecPoolWords) {
        if (w.nVisit >= 0 && !palPlace.vecVisitTarnPool[static_cast<size_t>(w.nVisit)]) {
            w.fExplicit = true;
        }
    }
}
