// location.cpp - the location counter and field, word output to the
// listing, tape and memory map, and the per-page literal pool.
#include "location.h"

#include "listing.h"
#include "messages.h"
#include "source.h"
#include "tape.h"

WORD nPC;
WORD nField;
WORD nLiteralBase;
WORD anLiteralData[LITERAL_SLOTS];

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
}

BOOLEAN SetPC(WORD nNew)
{
    if (nNew > WORD_MASK) {
        FlagText(ET_LOCATION_RANGE, nullptr, nullptr, nNew);
        return FALSE;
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

void OutputCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource)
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
    if (nPass == 2) {
        if (fList) {
            List(&nField, &nPC, &nCode, fSource);
        }
        if (fInField) {
            Punch(nPC, nCode);
            MarkBitMap(nField, nPC);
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
        // Code of this visit that ran into the pool has its own P; else
        // a page left and entered again starts a new pool over the words
        // of its earlier one, which earlier code still points at.
        if (nAddress >= nOverrunFirst && nAddress <= nOverrunLast) {
            FlagText(ET_LITERAL_ON_CODE, nullptr, nullptr, FullAddress(nAddress), nValue);
        } else if (IsMarked(nField, nAddress)) {
            FlagText(ET_LITERAL_ON_USED, nullptr, nullptr, FullAddress(nAddress), nValue);
        }
        List(&nField, &nAddress, &nValue, FALSE);
        Punch(nAddress, nValue);
        MarkBitMap(nField, nAddress);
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
            MarkBitMap(nField, static_cast<WORD>(nPC + i));
        }
    }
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
