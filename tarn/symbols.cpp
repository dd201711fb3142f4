// symbols.cpp - the hashed symbol table and its cross-references, the
// predefined instruction sets and the CPU they belong to.
#include "symbols.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

#include "messages.h"
#include "source.h"

_SYMBOL **Symbols;
uint32_t nSymbolSlots = SYMBOL_SLOTS;
static uint32_t nFilledSlots;     // names in the table
uint16_t nCPU;

constexpr uint32_t HASH_MULTIPLIER = 95;     // printable characters
constexpr int      HASH_BIAS       = ' ';    // blank hashes as 0

// ---- Predefined tables -------------------------------------------------
// Entered in this order; values are octal.

struct PREDEFINED {
    const char *Name;
    SYMBOL_TYPE Type;
    WORD        Value;
};

// Memory reference, operate, field and control instructions of both CPUs.
static const PREDEFINED aBaseSet[] = {
    {"AND",  SYMBOL_MRI, 00000}, {"TAD",  SYMBOL_MRI, 01000},
    {"ISZ",  SYMBOL_MRI, 02000}, {"DCA",  SYMBOL_MRI, 03000},
    {"JMS",  SYMBOL_MRI, 04000}, {"JMP",  SYMBOL_MRI, 05000},

    {"NOP",  SYMBOL_OPR, 07000}, {"IAC",  SYMBOL_OPR, 07001},
    {"RAL",  SYMBOL_OPR, 07004}, {"RTL",  SYMBOL_OPR, 07006},
    {"RAR",  SYMBOL_OPR, 07010}, {"RTR",  SYMBOL_OPR, 07012},
    {"BSW",  SYMBOL_OPR, 07002}, {"CML",  SYMBOL_OPR, 07020},
    {"CMA",  SYMBOL_OPR, 07040}, {"CIA",  SYMBOL_OPR, 07041},
    {"CLL",  SYMBOL_OPR, 07100}, {"STL",  SYMBOL_OPR, 07120},
    {"CLA",  SYMBOL_OPR, 07200}, {"GLK",  SYMBOL_OPR, 07204},
    {"STA",  SYMBOL_OPR, 07240}, {"HLT",  SYMBOL_OPR, 07402},
    {"OSR",  SYMBOL_OPR, 07404}, {"SKP",  SYMBOL_OPR, 07410},
    {"SNL",  SYMBOL_OPR, 07420}, {"SZL",  SYMBOL_OPR, 07430},
    {"SZA",  SYMBOL_OPR, 07440}, {"SNA",  SYMBOL_OPR, 07450},
    {"SMA",  SYMBOL_OPR, 07500}, {"SPA",  SYMBOL_OPR, 07510},
    {"LAS",  SYMBOL_OPR, 07604}, {"MQL",  SYMBOL_OPR, 07421},
    {"MQA",  SYMBOL_OPR, 07501}, {"SWP",  SYMBOL_OPR, 07521},
    {"CAM",  SYMBOL_OPR, 07621}, {"ACL",  SYMBOL_OPR, 07701},

    {"CDF",  SYMBOL_FIELD, 06201}, {"CIF",  SYMBOL_FIELD, 06202},
    {"CXF",  SYMBOL_FIELD, 06203},

    {"RDF",  SYMBOL_IOT, 06214}, {"RIF",  SYMBOL_IOT, 06224},
    {"RIB",  SYMBOL_IOT, 06234}, {"RMF",  SYMBOL_IOT, 06244},
    {"SKON", SYMBOL_IOT, 06000}, {"ION",  SYMBOL_IOT, 06001},
    {"IOF",  SYMBOL_IOT, 06002}, {"SRQ",  SYMBOL_IOT, 06003},
    {"GTF",  SYMBOL_IOT, 06004}, {"RTF",  SYMBOL_IOT, 06005},
    {"SGT",  SYMBOL_IOT, 06006}, {"CAF",  SYMBOL_IOT, 06007},
};

// The IM6100 peripheral chips: the IM6101 interface element (device
// number 1-31), the IM6103 parallel port (port 1-3), the IM6102 memory
// extension, DMA and timer controller.
static const PREDEFINED aIntersilSet[] = {
    {"READ1",  SYMBOL_PIE, 06000}, {"READ2",  SYMBOL_PIE, 06010},
    {"WRITE1", SYMBOL_PIE, 06001}, {"WRITE2", SYMBOL_PIE, 06011},
    {"SKIP1",  SYMBOL_PIE, 06002}, {"SKIP2",  SYMBOL_PIE, 06003},
    {"SKIP3",  SYMBOL_PIE, 06012}, {"SKIP4",  SYMBOL_PIE, 06013},
    {"RCRA",   SYMBOL_PIE, 06004}, {"WCRA",   SYMBOL_PIE, 06005},
    {"WCRB",   SYMBOL_PIE, 06015}, {"WVR",    SYMBOL_PIE, 06014},
    {"SFLAG1", SYMBOL_PIE, 06006}, {"SFLAG3", SYMBOL_PIE, 06016},
    {"CFLAG1", SYMBOL_PIE, 06007}, {"CFLAG3", SYMBOL_PIE, 06017},

    {"SETPA",  SYMBOL_PIO, 06300}, {"CLRPA",  SYMBOL_PIO, 06301},
    {"WPA",    SYMBOL_PIO, 06302}, {"RPA",    SYMBOL_PIO, 06303},
    {"SETPB",  SYMBOL_PIO, 06304}, {"CLRPB",  SYMBOL_PIO, 06305},
    {"WPB",    SYMBOL_PIO, 06306}, {"RPB",    SYMBOL_PIO, 06307},
    {"SETPC",  SYMBOL_PIO, 06310}, {"CLRPC",  SYMBOL_PIO, 06311},
    {"WPC",    SYMBOL_PIO, 06312}, {"RPC",    SYMBOL_PIO, 06313},
    {"SKPOR",  SYMBOL_PIO, 06314}, {"SKPIR",  SYMBOL_PIO, 06315},
    {"WSR",    SYMBOL_PIO, 06316}, {"RSR",    SYMBOL_PIO, 06317},

    {"LIF",    SYMBOL_IOT, 06254}, {"CLZE",   SYMBOL_IOT, 06130},
    {"CLSK",   SYMBOL_IOT, 06131}, {"CLOE",   SYMBOL_IOT, 06132},
    {"CLAB",   SYMBOL_IOT, 06133}, {"CLEN",   SYMBOL_IOT, 06134},
    {"CLSA",   SYMBOL_IOT, 06135}, {"CLBA",   SYMBOL_IOT, 06136},
    {"CLCA",   SYMBOL_IOT, 06137}, {"LCAR",   SYMBOL_IOT, 06205},
    {"RCAR",   SYMBOL_IOT, 06215}, {"LWCR",   SYMBOL_IOT, 06225},

    {"LEAR",   SYMBOL_FIELD, 06206},

    {"REAR",   SYMBOL_IOT, 06235}, {"LFSR",   SYMBOL_IOT, 06245},
    {"RFSR",   SYMBOL_IOT, 06255}, {"WRVR",   SYMBOL_IOT, 06275},
    {"SKOF",   SYMBOL_IOT, 06265},
};

// The HM6120: a three-bit rotate, panel control and the two stacks.
static const PREDEFINED aHarrisSet[] = {
    {"R3L",  SYMBOL_OPR, 07014},

    {"WSR",  SYMBOL_IOT, 06246}, {"GCF",  SYMBOL_IOT, 06256},
    {"PR0",  SYMBOL_IOT, 06206}, {"PR1",  SYMBOL_IOT, 06216},
    {"PR2",  SYMBOL_IOT, 06226}, {"PR3",  SYMBOL_IOT, 06236},
    {"PRS",  SYMBOL_IOT, 06000}, {"PGO",  SYMBOL_IOT, 06003},
    {"PEX",  SYMBOL_IOT, 06004}, {"CPD",  SYMBOL_IOT, 06266},
    {"SPD",  SYMBOL_IOT, 06276}, {"PPC1", SYMBOL_IOT, 06205},
    {"PPC2", SYMBOL_IOT, 06245}, {"PAC1", SYMBOL_IOT, 06215},
    {"PAC2", SYMBOL_IOT, 06255}, {"RTN1", SYMBOL_IOT, 06225},
    {"RTN2", SYMBOL_IOT, 06265}, {"POP1", SYMBOL_IOT, 06235},
    {"POP2", SYMBOL_IOT, 06275}, {"RSP1", SYMBOL_IOT, 06207},
    {"RSP2", SYMBOL_IOT, 06227}, {"LSP1", SYMBOL_IOT, 06217},
    {"LSP2", SYMBOL_IOT, 06237},
};

template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) { return N; }

static_assert(CountOf(aBaseSet) == 51, "base instruction set has 51 entries");
static_assert(CountOf(aIntersilSet) == 50, "IM6100 set has 50 entries");
static_assert(CountOf(aHarrisSet) == 24, "HM6120 set has 24 entries");

// ---- Hashing and lookup --------------------------------------------------

// The name's 32-bit hash, its magnitude, from its hash sum: the home
// slot is taken from it by HashCode.
static inline uint32_t HashMagnitude(uint32_t nHash)
{
    // Unsigned arithmetic gives the same bits as a wrapping 32-bit signed sum.
    if (static_cast<int32_t>(nHash) < 0) {
        nHash = 0u - nHash;      // magnitude; -2^31 becomes 2^31
    }
    return nHash;
}

static inline uint32_t HashStep(uint32_t nHash, char ch)
{
    int32_t nChar = static_cast<signed char>(ch) - HASH_BIAS;
    return nHash * HASH_MULTIPLIER + static_cast<uint32_t>(nChar);
}

static uint32_t HashValue(const char *pName)
{
    uint32_t nHash = 0;
    for (const char *p = pName; *p != '\0'; p++) {
        nHash = HashStep(nHash, *p);
    }
    return HashMagnitude(nHash);
}

// The hash of names that differ only in their last characters (L001,
// L002, ...) differs only in its low bits, and taken modulo the table's
// size such names fill runs of neighbouring slots that every probe must
// walk. Multiplied by an odd 64-bit constant (2^64 over the golden ratio)
// every bit of the hash reaches the high half of the product; that half,
// scaled to the table's size, is the home slot, so that a lookup costs
// the same however the program's names are spelled.
constexpr uint64_t HASH_MIX = 0x9E3779B97F4A7C15u;

static inline uint32_t HomeSlot(uint32_t nHash)
{
    uint64_t nMixed = static_cast<uint64_t>(nHash) * HASH_MIX;
    uint64_t nHigh = nMixed >> 32;
    return static_cast<uint32_t>((nHigh * nSymbolSlots) >> 32);
}

uint32_t HashCode(const char *pName)
{
    return HomeSlot(HashValue(pName));
}

// The slot after nSlot, from the last back to the first.
static inline uint32_t NextSlot(uint32_t nSlot)
{
    return nSlot + 1 == nSymbolSlots ? 0 : nSlot + 1;
}

static bool IsPrime(uint32_t n)
{
    for (uint32_t d = 3; d <= n / d; d += 2) {
        if (n % d == 0) {
            return false;
        }
    }
    return n % 2 != 0;
}

// A table of nSlots empty slots; the run ends when there is no memory.
static _SYMBOL **NewTable(uint32_t nSlots)
{
    _SYMBOL **pTable = static_cast<_SYMBOL **>(calloc(nSlots, sizeof(_SYMBOL *)));
    if (pTable == nullptr) {
        FatalError("%s - Symbol table full.  Assembly aborted.\n", szProgramName);
    }
    return pTable;
}

// Moves every name into a table of the next prime above twice the size,
// each at its home slot there or the first free slot after it. Which slot
// a name holds shows nowhere: the report lists the names sorted.
static void GrowTable()
{
    uint32_t nOldSlots = nSymbolSlots;
    if (nOldSlots > (UINT32_MAX - 1) / 2 / sizeof(_SYMBOL *)) {
        FatalError("%s - Symbol table full.  Assembly aborted.\n", szProgramName);
    }
    uint32_t nNewSlots = 2 * nOldSlots + 1;
    while (!IsPrime(nNewSlots)) {
        nNewSlots += 2;
    }
    _SYMBOL **pOld = Symbols;
    Symbols = NewTable(nNewSlots);
    nSymbolSlots = nNewSlots;
    for (uint32_t i = 0; i < nOldSlots; i++) {
        if (pOld[i] == nullptr) {
            continue;
        }
        uint32_t nSlot = HomeSlot(pOld[i]->nHash);
        while (Symbols[nSlot] != nullptr) {
            nSlot = NextSlot(nSlot);
        }
        Symbols[nSlot] = pOld[i];
    }
    free(pOld);
}

// A name looked up: its hash, its length and, when it is short enough to
// be kept in a record, its two key words as the record holds them.
struct NAME_KEY {
    uint32_t nHash;
    size_t   nLength;
    uint64_t an[2];
};

static inline void FormKey(const char *pName, NAME_KEY *pKey)
{
    alignas(8) char ach[SYMBOL_KEY_SIZE] = {};
    uint32_t nHash = 0;
    size_t i = 0;
    for (; i < SYMBOL_KEY_SIZE && pName[i] != '\0'; i++) {
        nHash = HashStep(nHash, pName[i]);
        ach[i] = pName[i];
    }
    for (; pName[i] != '\0'; i++) {
        nHash = HashStep(nHash, pName[i]);
    }
    pKey->nHash = HashMagnitude(nHash);
    pKey->nLength = i;
    memcpy(pKey->an, ach, sizeof pKey->an);
}

// Whether a record holds the name: its hash first, then the name itself.
static inline bool SameName(const _SYMBOL *pSym, const char *pName, const NAME_KEY *pKey)
{
    if (pSym->nHash != pKey->nHash) {
        return false;
    }
    if (pKey->nLength < SYMBOL_KEY_SIZE) {
        uint64_t an[2];
        memcpy(an, pSym->achKey, sizeof an);
        return ((an[0] ^ pKey->an[0]) | (an[1] ^ pKey->an[1])) == 0;
    }
    return strcmp(pSym->Name, pName) == 0;
}

[[noreturn]] static __attribute__((noinline, cold)) void TableFull()
{
    FatalError("%s - Symbol table full.  Assembly aborted.\n", szProgramName);
}

// A new record for a name not in the table, in the empty slot nSlot
// that its search ended on.
static __attribute__((noinline)) _SYMBOL *EnterSymbol(const char *pName, const NAME_KEY *pKey, uint32_t nSlot)
{
    // At three quarters full the probe runs grow long: the table grows,
    // and the new name goes where the larger table puts it.
    if (nFilledSlots + 1 > nSymbolSlots / 4 * 3) {
        GrowTable();
        nSlot = HomeSlot(pKey->nHash);
        while (Symbols[nSlot] != nullptr) {
            nSlot = NextSlot(nSlot);
        }
    }

    _SYMBOL *pSym = static_cast<_SYMBOL *>(calloc(1, sizeof(_SYMBOL)));
    if (pSym == nullptr) {
        OutOfMemory();
    }
    if (pKey->nLength < SYMBOL_KEY_SIZE) {
        memcpy(pSym->achKey, pKey->an, sizeof pSym->achKey);
        pSym->Name = pSym->achKey;
    } else {
        char *pCopy = static_cast<char *>(malloc(pKey->nLength + 1));
        if (pCopy == nullptr) {
            OutOfMemory();
        }
        memcpy(pCopy, pName, pKey->nLength + 1);
        pSym->Name = pCopy;
    }
    pSym->nHash = pKey->nHash;
    pSym->Type = SYMBOL_UNDEFINED;
    pSym->Value = 0;
    pSym->pFirstRef = nullptr;
    pSym->pLastRef = nullptr;
    pSym->nRefSpace = 0;
    pSym->pHandler = nullptr;
    pSym->nDefinedPass = 0;
    Symbols[nSlot] = pSym;
    nFilledSlots++;
    return pSym;
}

_SYMBOL *LookupSymbol(const char *pName, BOOLEAN fEnter)
{
    NAME_KEY key;
    FormKey(pName, &key);
    const uint32_t nHome = HomeSlot(key.nHash);
    uint32_t nSlot = nHome;
    for (;;) {
        _SYMBOL *pSym = Symbols[nSlot];
        if (pSym == nullptr) {
            return fEnter ? EnterSymbol(pName, &key, nSlot) : nullptr;
        }
        if (SameName(pSym, pName, &key)) {
            return pSym;
        }
        nSlot = NextSlot(nSlot);
        if (nSlot == nHome) {
            // The table grows long before this; a table filled some
            // other way still ends the run rather than probe forever.
            TableFull();
        }
    }
}

// ---- Cross-references ----------------------------------------------------

// Makes room for more references than the nRefs the block holds. The
// block doubles, so the copies come to about one per reference in all.
static void GrowReferences(_SYMBOL *pSym, size_t nRefs)
{
    size_t nSpace = (nRefs == 0) ? FIRST_REF_SPACE : 2 * nRefs;
    if (nSpace > UINT32_MAX || nSpace > SIZE_MAX / sizeof(_CREF)) {
        OutOfMemory();
    }
    _CREF *pBlock = static_cast<_CREF *>(realloc(pSym->pFirstRef, nSpace * sizeof(_CREF)));
    if (pBlock == nullptr) {
        OutOfMemory();
    }
    pSym->pFirstRef = pBlock;
    pSym->pLastRef = (nRefs == 0) ? nullptr : pBlock + (nRefs - 1);
    pSym->nRefSpace = static_cast<uint32_t>(nSpace);
}

void AddReference(_SYMBOL *pSym, BOOLEAN fDefinition)
{
    if (nPass != 2 || pSym == nullptr) {
        return;
    }
    // One entry per line; the first mention on the line decides its mark.
    _CREF *pLast = pSym->pLastRef;
    if (pLast != nullptr && pLast->nLine == nSourceLine && pLast->nFile == nSourceFileNumber) {
        return;
    }
    size_t nRefs = (pLast == nullptr) ? 0 : static_cast<size_t>(pLast - pSym->pFirstRef) + 1;
    if (nRefs >= pSym->nRefSpace) {
        GrowReferences(pSym, nRefs);
    }
    _CREF *pRef = pSym->pFirstRef + nRefs;
    pRef->nLine = nSourceLine;
    pRef->fDefinition = fDefinition ? TRUE : FALSE;
    pRef->nFile = nSourceFileNumber;
    pSym->pLastRef = pRef;
}

BOOLEAN IsDefinedAbove(const _SYMBOL *pSym)
{
    if (pSym == nullptr || pSym->Type == SYMBOL_UNDEFINED) {
        return FALSE;
    }
    // Instructions and directives are there before the first line.
    return (pSym->nDefinedPass == nPass || pSym->Type >= SYMBOL_MRI) ? TRUE : FALSE;
}

const _CREF *EndOfReferences(const _SYMBOL *pSym)
{
    return (pSym->pLastRef == nullptr) ? nullptr : pSym->pLastRef + 1;
}

// ---- Definitions ------------------------------------------------------------

// What a symbol of a kind is, in the words of an error text.
static const char *KindPhrase(SYMBOL_TYPE nType)
{
    switch (nType) {
    case SYMBOL_UNDEFINED: return "left undefined by pass 1";
    case SYMBOL_LABEL:     return "a label";
    case SYMBOL_EQUATE:    return "an equate";
    case SYMBOL_OPDEF:     return "a user opcode";
    case SYMBOL_MULTIPLE:  return "defined more than once";
    case SYMBOL_PSEUDO:    return "a directive";
    default:               return "an instruction";
    }
}

void DefineSymbol(_SYMBOL *pSym, SYMBOL_TYPE nType, int32_t nValue)
{
    pSym->nDefinedPass = nPass;
    if (nPass == 1) {
        if (pSym->Type == SYMBOL_UNDEFINED) {
            pSym->Type = nType;
            pSym->Value = nValue;
        } else {
            pSym->Type = SYMBOL_MULTIPLE;   // the value stays the first one
        }
    } else if (pSym->Type != nType) {
        FlagText(ET_KIND_CHANGED, pSym->Name, KindPhrase(pSym->Type));
    }
}

void CheckSameValue(const _SYMBOL *pSym, SYMBOL_TYPE nType, int32_t nValue)
{
    // Pass 2 keeps the value of pass 1, which every earlier word was built
    // with; a different value here means code shifted against its labels.
    if (nPass == 2 && pSym->Type == nType && pSym->Value != nValue) {
        FlagText((nType == SYMBOL_LABEL) ? ET_LABEL_MOVED : ET_VALUE_CHANGED, pSym->Name, nullptr,
                 static_cast<uint32_t>(nValue) & 0xFFFFu, static_cast<uint32_t>(pSym->Value) & 0xFFFFu);
    }
}

// ---- Sorting for the report ------------------------------------------------

int CompareSymbols(const void *p1, const void *p2)
{
    const _SYMBOL *pSym1 = *static_cast<_SYMBOL *const *>(p1);
    const _SYMBOL *pSym2 = *static_cast<_SYMBOL *const *>(p2);
    if (pSym1 == nullptr || pSym2 == nullptr) {
        // Empty slots gather at the end.
        return (pSym1 == nullptr ? 1 : 0) - (pSym2 == nullptr ? 1 : 0);
    }
    return strcmp(pSym1->Name, pSym2->Name);
}

// A name's first eight bytes as one number, the first byte highest and
// zeros past the name's end: numbers in this order are the names in
// strcmp's order, up to those eight bytes.
static uint64_t SortKey(const char *pName)
{
    uint64_t nKey = 0;
    int i = 0;
    for (; i < 8 && pName[i] != '\0'; i++) {
        nKey = (nKey << 8) | static_cast<unsigned char>(pName[i]);
    }
    return nKey << (8 * (8 - i));
}

struct SORT_ENTRY {
    uint64_t nKey;
    _SYMBOL *pSym;
};

void SortSymbols()
{
    // The filled slots only, each with its key: most pairs of names differ
    // in their first eight bytes, and are ordered without a call.
    std::vector<SORT_ENTRY> aEntries;
    aEntries.reserve(nFilledSlots);
    for (uint32_t i = 0; i < nSymbolSlots; i++) {
        if (Symbols[i] != nullptr) {
            aEntries.push_back(SORT_ENTRY{SortKey(Symbols[i]->Name), Symbols[i]});
        }
    }
    std::sort(aEntries.begin(), aEntries.end(), [](const SORT_ENTRY &a, const SORT_ENTRY &b) {
        // Names alike in their first eight bytes: the report's order itself.
        return (a.nKey != b.nKey) ? a.nKey < b.nKey : CompareSymbols(&a.pSym, &b.pSym) < 0;
    });
    // Empty slots gather at the end.
    for (uint32_t i = 0; i < nSymbolSlots; i++) {
        Symbols[i] = (i < aEntries.size()) ? aEntries[i].pSym : nullptr;
    }
}

// ---- Predefined symbols ----------------------------------------------------

// An entry already in the table (also a user's label or equate) is taken
// over in place and keeps its cross-references.
static void EnterSet(const PREDEFINED *pSet, size_t nCount)
{
    for (size_t i = 0; i < nCount; i++) {
        _SYMBOL *pSym = LookupSymbol(pSet[i].Name, TRUE);
        pSym->Type = pSet[i].Type;
        pSym->Value = pSet[i].Value;
        pSym->pHandler = nullptr;
    }
}

void InitializeSymbols(const PSEUDO_OP *pPseudoOps, size_t nCount)
{
    // The records of an earlier run in the same process are left to the
    // process's end, as every other record of the assembler.
    free(Symbols);
    Symbols = NewTable(SYMBOL_SLOTS);
    nSymbolSlots = SYMBOL_SLOTS;
    nFilledSlots = 0;
    nCPU = 0;
    EnterSet(aBaseSet, CountOf(aBaseSet));
    for (size_t i = 0; i < nCount; i++) {
        _SYMBOL *pSym = LookupSymbol(pPseudoOps[i].Name, TRUE);
        pSym->Type = SYMBOL_PSEUDO;
        pSym->Value = 0;
        pSym->pHandler = pPseudoOps[i].pHandler;
    }
}

void ResetSymbolsPass()
{
    nCPU = 0;
}

void IntersilMnemonics()
{
    EnterSet(aIntersilSet, CountOf(aIntersilSet));
}

void HarrisMnemonics()
{
    EnterSet(aHarrisSet, CountOf(aHarrisSet));
}

void SelectCPU(uint16_t nNewCPU)
{
    if (nNewCPU == CPU_IM6100) {
        IntersilMnemonics();
    } else if (nNewCPU == CPU_HM6120) {
        HarrisMnemonics();
    } else {
        return;
    }
    nCPU = nNewCPU;
}
