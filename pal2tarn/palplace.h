// palplace.h - where palbart puts every word: the location counter, the
// field, RELOC and NOPUNCH, the literal pools and their references, the
// page visits; and the items of the tarn source in their order.
#pragma once

#include "paltypes.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

constexpr PWORD START_LOCATION = 0200;

// Placeholders in a statement's text stand for a literal reference:
// REF_OPEN, the reference's number in decimal, REF_CLOSE.
constexpr char REF_OPEN  = '\001';
constexpr char REF_CLOSE = '\002';
// Before a name in a statement's text: a label of another field, which
// tarn flags; the line is written inside .NOWARN F.
constexpr char OTHER_FIELD_MARK = '\003';

// Literals written nested in tarn's [x] form, at most; deeper ones are
// written by name.
constexpr int TARN_LITERAL_DEPTH = 16;

enum ITEM_KIND : uint8_t { IK_COMMENT, IK_STATEMENT, IK_EQUATE };

// An item of the tarn source, a line each. An item a line of the source:
// kept small, its texts in one block beside the items (PalItemText,
// PalItemComment), its labels (rare) in a list beside them.
struct OutItem {
    ITEM_KIND   nKind;
    bool        fBare = false;   // a comment line without text: written as ";"
    int         nLine;       // source line
    int         nVisit;      // the page visit the statement lies in
    int         nLabels = -1;    // its labels ("A: B:") in palOutput.vecLabels, or none
    uint32_t    nText = 0;       // tarn statement (placeholders allowed) or equate "NAME = x":
    uint32_t    nTextLength = 0; //   where in palOutput.sTexts, and how long
    uint32_t    nComment = 0;    // the comment, without the leading "; ": likewise
    uint32_t    nCommentLength = 0;
};

// A word of a literal pool as palbart placed it.
struct PoolWord {
    int         nField;
    PWORD       nAddress;
    PWORD       nValue;
    int         nVisit;      // the visit that entered it
    bool        fLink;       // entered for an off-page reference
    bool        fExplicit;   // written as a named word at the end of the tarn source
    std::string sName;       // that word's name
    std::string sText;       // the PAL literal that entered it, "(x" or "[x"; empty for a link
    std::string sValueText;  // tarn text that gives its value at the end of the source, or empty
    bool        fPlaced = false;     // its page's pool was placed since it was entered
    bool        fUnpunched = false;  // placed under NOPUNCH: palbart's tape does not load it
};

// One use of a pool word by a statement.
struct PoolRef {
    int         nWord;       // index into vecPoolWords
    int         nVisit;
    std::string sInner;      // tarn text of the value, for the [x] form
    bool        fInnerOK;    // that text gives the value in tarn
    bool        fPageZero;   // a page-zero word: always written as a named word
};

// The placement of one pass (a skipped body's sandbox puts it back whole).
struct PalPlace {
    PWORD nLoc = START_LOCATION;   // location counter, 12 bits
    int   nField = 0;
    int   nVisit = -1;             // page visits in tarn's sense: a new one at each change of page
    bool  fNoPunch = false;        // between NOPUNCH and ENPUNCH
    PWORD nTapeAddress = START_LOCATION;   // where palbart's tape loads its next word (the origins and words punched so far)
    int   nTapeField = 0;                  // and in which field
    bool  fPhased = false;         // the words load where the tape puts them, not where they are assembled: tarn's .PHASE
    bool  fRelocValues = false;    // a RELOC block inside such a block: written as values, its tags as equates
    int   nPhaseShift = 0;         // load address minus run address there
    int   nPhaseBlock = 0;         // phased blocks begun in this pass (the last one's number)
    size_t nStatementItem = 0;     // the first item of the statement being read
    bool  fStatementPooled = false;   // the statement refers to a current-page pool word
    bool  fReloc = false;          // between RELOC addr and RELOC
    bool  fWordsInLine = false;    // emitting the words of one .DATA line
    PWORD nPhysical = 0;           // where the words load while fReloc
    std::vector<int> aPool[P_PAGES];                        // per page: indexes into vecPoolWords, top word first
    std::vector<signed char> aUse = std::vector<signed char>(P_MEMORY, 0);   // per word of memory: 0 free, 1 code, 2 pool word
    std::vector<PWORD> aPoolValue = std::vector<PWORD>(P_MEMORY, 0);        // per word of memory: the pool word placed there
    bool  fRefsKept = false;       // the statement's text holds its literal references
    bool  fLinkOnPageZero = false; // the statement is a link made on page 0
    std::vector<PoolWord> vecPoolWords;    // every pool word, in the order entered
    std::vector<PoolRef>  vecPoolRefs;     // every use of one
    std::vector<bool>     vecVisitTarnPool;   // per visit: tarn's own pool gives palbart's words
    std::set<std::string> setPoolNames;    // names given to pool words by their contents
    int   nPageZeroLiterals = 0;           // page-zero literal words placed
    std::string sPendingLabels;            // labels waiting for their statement
};

// The tarn source, line by line: kept through a sandbox (its items are the
// skipped body's text).
struct PalOutput {
    std::vector<OutItem> vecItems;
    std::vector<std::string> vecLabels;        // the labels of items, by their nLabels
    std::string sTexts;                        // the texts of items, one after another (a text changed is written anew)
    std::vector<std::string> vecLateEquates;   // "NAME = x" written after the last statement
};

// ---- Data --------------------------------------------------------------
extern PalPlace  palPlace;
extern PalOutput palOutput;

// ---- Code --------------------------------------------------------------
const std::string &PalItemLabels(const OutItem &item);
// The item's labels, "A: B:", or empty.
std::string_view PalItemText(const OutItem &item);
std::string_view PalItemComment(const OutItem &item);
// The item's text and comment (valid until an item's text is set).
void PalSetItemText(OutItem &item, std::string_view text);
void PalSetItemComment(OutItem &item, std::string_view comment);
// Gives the item another text or comment.
void PalResetPlace();
// The start of a pass: counter at 0200 of field 0, no pools, no items; the first visit.
void PalNewVisit();
// A new page visit.
void PalSetLocation(PWORD nNew);
// Moves the counter (a new page is a new visit).
void PalNoteTape();
// Where palbart's tape loads the next word: a phased block begins or ends
// there (before the statement's text is decided).
void PalEmitWord(PWORD nValue);
// A word of code at the counter; the counter advances.
void PalSetField(int nField);
// FIELD: the counter at 0200 of that field, every pool begun anew.
void PalSetNoPunch(bool fOn);
// NOPUNCH and ENPUNCH.
void PalPunchOrigin();
// An origin was given: while punching, palbart's tape loads from the counter on.
void PalPlaceCurrentPool();
// PAGE places the page's pool (palbart does, even where PAGE does not move).
void PalPlaceAllPools();
// The end of the pass places every pool.
int PalPoolPage();
// The page whose pool takes a literal or link made here (under RELOC the
// page the words load in).
PWORD PalSeenAddress(PWORD nAddress);
// The address of a current-page pool word as the code sees it (under
// RELOC on the page it runs in).
void PalRelocOrigin(PWORD nNew, const std::string &comment);
// An origin under RELOC: both counters move.
bool PalPhaseCrossing(PWORD nWord);
// The word is a current-page reference between a phased block and other
// code of its run page (or a run-page word of no code): tarn refuses it
// written so (W), so it is written as the number.
void PalEndPhase();
// The end of the source: a phased block still open ends.
bool PalStatementPhasedPool();
// The statement lies in a phased block and uses its page's pool (tarn
// would see the pool word, written unphased, as other code of its run page).
void PalReserveWords(size_t nWords, const std::string &comment);
// Words palbart counts without punching them (NOPUNCH): tarn's counter moves past them.
void PalStartReloc(PWORD nAddress);
// RELOC address: the counter runs at that address, the words load where they were.
void PalEndReloc();
// RELOC alone: the counter is the loading address again.
int PalEnterPool(int nPage, PWORD nValue, bool fLink);
// Finds or enters the value in the page's pool; the word's index (-1 when full).
void PalSetPoolText(int nWord, const std::string &text);
// The PAL literal that entered the word.
void PalNamePoolWord(int nWord, const std::string &inner);
// A page-zero word is named after what it holds: a name (PZ.NAME), else its value (PZ.77).
void PalSetPoolValueText(int nWord, const std::string &text);
// The tarn text of the word's value, for its definition by name (kept
// only where it reads the same at the end of the source).
std::string PalUsePool(int nWord, const std::string &inner, bool fInnerOK, bool fPageZero);
// A use of a pool word; the text standing for it.
void PalLoseTarnPool();
// The visit's pool cannot be tarn's own: its words are written out by name.
void PalStartStatementRefs();
// A statement begins: its references are not kept yet, it made no link on page 0.
void PalKeepRefs();
// The statement's text holds its literal references.
void PalNoteLinkOnPageZero();
// The statement is a link made on page 0.
void PalDropRefs(size_t nRefsBefore);
// The references made since are written as numbers: their words by name.
void PalSettlePools();
// After the last pass: which visits keep tarn's pool, which words are named.
void PalAddItem(ITEM_KIND k, std::string text, std::string comment);
// An item of the tarn source (pass 2); a statement takes the pending labels.
void PalAddLateEquate(const std::string &text);
// An equate written at the end of the source, where every name it uses is defined.
void PalAddLabel(const std::string &name);
// A label for the next statement.
void PalOutputData(const std::vector<PWORD> &words, const std::string &comment);
// Words as .DATA lines (eight a line), placed one by one.
void PalOutputText(const std::vector<PWORD> &words, const std::string &statement, const std::string &comment);
// Words written as one statement that gives them (as .DATA under NOPUNCH, with the comment).
