// location.cpp - the location counter and field, word output to the
// listing, tape and memory map, the per-page literal pool, and phased
// blocks (assembled to run at one address, loaded at another).
#include "location.h"

#include <vector>

#include "listing.h"
#include "messages.h"
#include "source.h"
#include "tape.h"

WORD nPC;
WORD nField;
WORD nLiteralBase;
WORD anLiteralData[LITERAL_SLOTS];
BOOLEAN fPhased;
int32_t nPhaseDisplacement;

// The phased block being assembled: its number in the source (from 1, the
// same in both passes) and the line of its .PHASE.
static uint16_t nPhaseBlock;
static uint16_t nPhaseBlocks;
static uint32_t nPhaseLine;

// Where the words of pass 1 run: consecutive words of one block (0 for
// unphased code) in one field. Pass 2 reads them to tell which code a
// current-page reference reaches; without any .PHASE nothing reads them.
struct RUN_SPAN {
    uint16_t nBlock;
    WORD     nField;
    WORD     nStart;
    WORD     nEnd;       // just past the last word
};
static std::vector<RUN_SPAN> aRunSpans;
static bool fSourcePhases;     // pass 1 met a .PHASE
// The span being extended, the last of them: it joins aRunSpans when the
// next word starts another one, and at the end of pass 1.
static RUN_SPAN openSpan;
static bool fOpenSpan;

constexpr WORD START_PC          = 0200;    // each pass and each field starts here
constexpr WORD VECTOR_ADDRESS    = 07777;   // where the machine's start jump lives
constexpr WORD LAST_PAGE         = 07600;   // the page that holds it
constexpr WORD JMP_IN_PAGE       = 05200;   // JMP, current-page bit set
constexpr WORD JMP_INDIRECT_7776 = 05776;   // JMP @7776

// The words the code of this page's visit put over its literal pool
// (first > last: none), so that a literal placed there is told apart from
// one placed over an earlier visit's words.
static WORD nOverrunFirst = 1;
static WORD nOverrunLast = 0;

// Field and address as one number, as the listing shows them.
static uint32_t FullAddress(WORD nAddress)
{
    return static_cast<uint32_t>(nField) * FIELD_SIZE + nAddress;
}

void ResetLocation()
{
    nPC = START_PC;
    nField = 0;
    nLiteralBase = nPC + PAGE_SIZE;
    nOverrunFirst = 1;
    nOverrunLast = 0;
    fPhased = FALSE;
    nPhaseDisplacement = 0;
    nPhaseBlock = 0;
    nPhaseBlocks = 0;
    nPhaseLine = 0;
    if (nPass != 2) {
        aRunSpans.clear();
        fOpenSpan = false;
        fSourcePhases = false;
    } else if (fOpenSpan) {
        aRunSpans.push_back(openSpan);
        fOpenSpan = false;
    }
    SetListPhase(FALSE, 0);
}

// Pass 1: nWords words of the current block run from nStart on.
static void RecordRunWords(WORD nStart, WORD nWords)
{
    if (nPass != 1 || nWords == 0 || nStart > WORD_MASK) {
        return;
    }
    WORD nEnd = static_cast<WORD>((nStart + nWords > FIELD_SIZE) ? FIELD_SIZE : nStart + nWords);
    if (fOpenSpan) {
        if (openSpan.nBlock == nPhaseBlock && openSpan.nField == nField && openSpan.nEnd == nStart) {
            openSpan.nEnd = nEnd;
            return;
        }
        aRunSpans.push_back(openSpan);
    }
    openSpan = RUN_SPAN{nPhaseBlock, nField, nStart, nEnd};
    fOpenSpan = true;
}

// Where the word that runs at nRun is loaded: itself outside a phased
// block. False, with 'A', when that lies outside the field.
static BOOLEAN LoadAddress(WORD nRun, WORD *pLoad)
{
    int32_t nLoad = static_cast<int32_t>(nRun) + nPhaseDisplacement;
    if (nLoad < 0 || nLoad > WORD_MASK) {
        FlagText(ET_LOAD_PAST_FIELD, nullptr, nullptr, FullAddress(nRun),
                 (nLoad < 0) ? 0u : static_cast<uint32_t>(nLoad));
        return FALSE;
    }
    *pLoad = static_cast<WORD>(nLoad);
    return TRUE;
}

// A word loaded onto one already loaded is refused when either belongs to
// a phased block: copied to where it runs, the block would carry the wrong
// one of the two. (Unphased code may overwrite itself, as it always could.)
static BOOLEAN CheckLoadOverlap(WORD nLoad)
{
    if (IsMarked(nField, nLoad) && (fPhased || IsPhasedWord(nField, nLoad))) {
        FlagText(ET_PHASE_OVERLAP, nullptr, nullptr, FullAddress(nLoad));
        return TRUE;
    }
    return FALSE;
}

static void MarkLoaded(WORD nLoad)
{
    MarkBitMap(nField, nLoad);
    if (fPhased) {
        MarkPhasedWord(nField, nLoad);
    }
}

BOOLEAN SetPC(WORD nNew)
{
    if (nNew > WORD_MASK) {
        FlagText(ET_LOCATION_RANGE, nullptr, nullptr, nNew);
        return FALSE;
    }
    // Inside a phased block the load address moves with the run address.
    if (fPhased) {
        int32_t nLoad = static_cast<int32_t>(nNew) + nPhaseDisplacement;
        if (nLoad < 0 || nLoad > WORD_MASK) {
            FlagText(ET_PHASE_MOVE, nullptr, nullptr, FullAddress(nNew));
            return FALSE;
        }
    }
    // The page of a counter that has run past 07777 is no page of the
    // field: every bit above the offset is compared, so leaving it places
    // the pool of the field's last page.
    if ((nNew & ~OFFSET_MASK) != (nPC & ~OFFSET_MASK) || nLiteralBase == nPC) {
        DumpLiterals();
        nLiteralBase = (nNew & PAGE_MASK) + PAGE_SIZE;
    }
    nPC = nNew;
    return TRUE;
}

BOOLEAN CarryEmptyPool()
{
    if (nPC < nLiteralBase) {
        return FALSE;
    }
    if ((nLiteralBase & OFFSET_MASK) == 0) {
        // Code ran over the end of the page: the empty pool goes with it.
        nLiteralBase = (nPC & PAGE_MASK) + PAGE_SIZE;
        return FALSE;
    }
    return TRUE;
}

static void OutputOtherCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource);

void OutputCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource)
{
    // Most words: below the pool, within the field, not phased, so loaded
    // where they run.
    if (nPC < nLiteralBase && nPC <= WORD_MASK && !fPhased) {
        if (nPass == 1) {
            if (fOpenSpan && openSpan.nEnd == nPC && openSpan.nBlock == nPhaseBlock && openSpan.nField == nField) {
                openSpan.nEnd = static_cast<WORD>(nPC + 1);
            } else {
                RecordRunWords(nPC, 1);
            }
        } else if (nPass == 2) {
            // Unphased code may overwrite itself, not a phased block's word.
            if (IsMarked(nField, nPC) && IsPhasedWord(nField, nPC)) {
                CheckLoadOverlap(nPC);
            }
            if (fList) {
                List(&nField, &nPC, &nCode, fSource);
            }
            Punch(nPC, nCode);
            MarkBitMap(nField, nPC);
        }
        nPC++;
        return;
    }
    OutputOtherCode(nCode, fList, fSource);
}

// A word in or past the pool, past the field's end or in a phased block.
static __attribute__((noinline)) void OutputOtherCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource)
{
    if (CarryEmptyPool()) {
        // The word still goes out, over a literal's address.
        FlagText(ET_CODE_IN_POOL, nullptr, nullptr, FullAddress(nPC));
        if (nOverrunFirst > nOverrunLast) {
            nOverrunFirst = nPC;
        }
        nOverrunLast = nPC;
    }
    // Code that has run past 07777 has no place in the field: each such
    // word is flagged 'A' and listed, but neither punched (the tape would
    // wrap it onto page 0 of the field) nor marked in the memory map.
    BOOLEAN fInField = (nPC <= WORD_MASK) ? TRUE : FALSE;
    if (!fInField) {
        FlagText(ET_PAST_FIELD, nullptr, nullptr, nPC, nField);
    }
    WORD nLoad = nPC;
    if (fInField && fPhased) {
        fInField = LoadAddress(nPC, &nLoad);
    }
    RecordRunWords(nPC, 1);
    if (nPass == 2) {
        if (fInField) {
            CheckLoadOverlap(nLoad);
        }
        if (fList) {
            List(&nField, &nPC, &nCode, fSource);
        }
        if (fInField) {
            Punch(nLoad, nCode);
            MarkLoaded(nLoad);
        }
    }
    // The counter stops at the top of its 16 bits rather than wrapping
    // back onto page 0, so such words keep their 'A'.
    if (nPC < UINT16_MAX) {
        nPC++;
    }
}

void DumpLiterals()
{
    if (nPass != 2) {
        return;
    }
    for (WORD nAddress = nLiteralBase; (nAddress & OFFSET_MASK) != 0; nAddress++) {
        WORD nValue = anLiteralData[nAddress & OFFSET_MASK];
        // A phased pool is loaded with the displacement of its block's
        // words, so that copying the block puts it at the top of its page.
        WORD nLoad = nAddress;
        BOOLEAN fPlaced = fPhased ? LoadAddress(nAddress, &nLoad) : TRUE;
        // Code of this visit that ran into the pool has its own P; else
        // a page left and entered again starts a new pool over the words
        // of its earlier one, which earlier code still points at.
        if (nAddress >= nOverrunFirst && nAddress <= nOverrunLast) {
            FlagText(ET_LITERAL_ON_CODE, nullptr, nullptr, FullAddress(nAddress), nValue);
        } else if (fPlaced && !CheckLoadOverlap(nLoad) && IsMarked(nField, nLoad)) {
            FlagText(ET_LITERAL_ON_USED, nullptr, nullptr, FullAddress(nAddress), nValue);
        }
        List(&nField, &nAddress, &nValue, FALSE);
        if (fPlaced) {
            Punch(nLoad, nValue);
            MarkLoaded(nLoad);
            MarkPoolWord(nField, nLoad);
        }
    }
    nOverrunFirst = 1;
    nOverrunLast = 0;
}

BOOLEAN EnterLiteral(WORD nValue, WORD *pAddress)
{
    for (WORD nAddress = nLiteralBase; (nAddress & OFFSET_MASK) != 0; nAddress++) {
        if (anLiteralData[nAddress & OFFSET_MASK] == nValue) {
            *pAddress = nAddress;
            return TRUE;
        }
    }
    if (nLiteralBase <= nPC + 1) {
        FlagText(ET_POOL_FULL, nullptr, nullptr, nValue, FullAddress(nLiteralBase));
        return FALSE;
    }
    nLiteralBase--;
    anLiteralData[nLiteralBase & OFFSET_MASK] = nValue;
    *pAddress = nLiteralBase;
    return TRUE;
}

WORD ReserveBlock(WORD nWords)
{
    // Code that ran exactly to the end of a page leaves the empty pool on
    // the boundary; the block starts the new page, so the pool moves with
    // it, as it does for the next word of code.
    CarryEmptyPool();
    if (static_cast<uint32_t>(nPC) + nWords > nLiteralBase) {
        WORD nAsked = nWords;
        nWords = (nPC < nLiteralBase) ? static_cast<WORD>(nLiteralBase - nPC) : 0;
        FlagText(ET_BLOCK_CUT, nullptr, nullptr, nAsked, nWords);
    }
    // Marked in pass 2 only, like every word: a block that pass 1 reserved
    // at another place must not mark words that pass 2 never used.
    if (nPass == 2) {
        for (WORD i = 0; i < nWords; i++) {
            int32_t nLoad = static_cast<int32_t>(nPC) + i + nPhaseDisplacement;
            if (nLoad >= 0 && nLoad <= WORD_MASK) {
                MarkLoaded(static_cast<WORD>(nLoad));
            }
        }
    }
    RecordRunWords(nPC, nWords);
    return nWords;
}

void SkipWords(WORD nWords)
{
    nPC = static_cast<WORD>(nPC + nWords);
}

void ChangeField(WORD nNewField)
{
    // Leaving the page places its pool in the old field. On page 0 the
    // move to 0000 leaves nothing, so pending page-0 literals are placed
    // by the move to 0200 below: after the field setting, in the new field.
    SetPC(0);
    nField = nNewField;
    if (nPass == 2) {
        PunchField(nField);
    }
    SetPC(START_PC);
}

void PlaceVector(WORD nVector)
{
    if ((nVector & PAGE_MASK) == LAST_PAGE) {
        anLiteralData[VECTOR_ADDRESS & OFFSET_MASK] =
            static_cast<WORD>(JMP_IN_PAGE | (nVector & OFFSET_MASK));
        nLiteralBase = VECTOR_ADDRESS;
    } else {
        anLiteralData[(VECTOR_ADDRESS - 1) & OFFSET_MASK] = nVector;
        anLiteralData[VECTOR_ADDRESS & OFFSET_MASK] = JMP_INDIRECT_7776;
        nLiteralBase = VECTOR_ADDRESS - 1;
    }
}

// ---- Phased blocks ----------------------------------------------------

BOOLEAN RefusePhased(const char *pDirective)
{
    if (!fPhased) {
        return FALSE;
    }
    FlagText(ET_PHASE_DIRECTIVE, pDirective, nullptr, nPhaseLine);
    return TRUE;
}

void BeginPhase(WORD nRun)
{
    // The page being left places its pool where it stands, unphased.
    DumpLiterals();
    nPhaseDisplacement = static_cast<int32_t>(nPC) - static_cast<int32_t>(nRun);
    fPhased = TRUE;
    nPhaseBlock = ++nPhaseBlocks;
    nPhaseLine = nSourceLine;
    if (nPass == 1) {
        fSourcePhases = true;
    }
    nPC = nRun;
    nLiteralBase = static_cast<WORD>((nRun & PAGE_MASK) + PAGE_SIZE);
    SetListPhase(TRUE, nPhaseDisplacement);
}

void EndPhase()
{
    if (!fPhased) {
        FlagText(ET_NO_PHASE);
        return;
    }
    DumpLiterals();
    int32_t nLoad = static_cast<int32_t>(nPC) + nPhaseDisplacement;
    nPC = static_cast<WORD>((nLoad < 0) ? 0 : (nLoad > UINT16_MAX) ? UINT16_MAX : nLoad);
    nLiteralBase = static_cast<WORD>((nPC & PAGE_MASK) + PAGE_SIZE);
    fPhased = FALSE;
    nPhaseDisplacement = 0;
    nPhaseBlock = 0;
    SetListPhase(FALSE, 0);
}

void CheckPageReference(WORD nAddress)
{
    if (nPass != 2 || !fSourcePhases) {
        return;
    }
    // The current pool is the referring code's own.
    if ((nLiteralBase & OFFSET_MASK) != 0 && nAddress >= nLiteralBase &&
        (nAddress & PAGE_MASK) == (nLiteralBase & PAGE_MASK)) {
        return;
    }
    bool fOwn = false;
    bool fOther = false;
    for (const RUN_SPAN &span : aRunSpans) {
        if (span.nField == nField && nAddress >= span.nStart && nAddress < span.nEnd) {
            if (span.nBlock == nPhaseBlock) {
                fOwn = true;
            } else {
                fOther = true;
            }
        }
    }
    // A word of no code at all (an equate's address) is left to the program.
    if (fOther && !fOwn) {
        FlagText(fPhased ? ET_PHASE_OUTSIDE : ET_PHASE_INSIDE, nullptr, nullptr, FullAddress(nAddress));
    }
}

void FinishLocation()
{
    if (fPhased) {
        FlagText(ET_OPEN_PHASE, nullptr, nullptr, nPhaseLine);
        if (szErrorFlags[0] != '\0') {
            ListMarked("end of file", CurrentFileName(), FALSE);
        }
        EndPhase();
    }
    DumpLiterals();
}
