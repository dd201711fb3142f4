// palsymbols.cpp - owns the table of every name of the program being
// converted (palbart's permanent symbols first), the tarn names given to
// them, and the directive table handed over by the pass driver.
#include "palsymbols.h"

#include "palreader.h"
#include "paltarn.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

PalNames      palNames;
PalTarnValues palTarnValues;

// Every word of the source that could be a name, by its key: its one
// spelling (upper case, in sSpellings), or none where two spellings meet.
// Open addressing over a flat array: every word of six characters or more
// is looked up (a shorter one is its key, and has no other spelling).
struct Spelling {
    PKEY     nKey = 0;       // 0: an empty slot
    uint32_t nOffset = 0;    // the spelling in sSpellings
    uint32_t nLength = 0;
    bool     fMixed = false; // two spellings met: the six characters only
};
struct Spellings {
    std::vector<Spelling> vecSlots;
    unsigned nBits = 0;
    size_t nUsed = 0;
    std::string sSpellings;
};
static Spellings palSpellings;

constexpr unsigned SPELLING_BITS = 10;   // 1024 slots at first; doubled at half full

static void StartSpellings()
{
    palSpellings = Spellings{};
    palSpellings.nBits = SPELLING_BITS;
    palSpellings.vecSlots.assign(size_t{1} << SPELLING_BITS, Spelling{});
}

// The slot of the key: its own, or the empty one where it would go.
static Spelling &SpellingSlot(PKEY nKey)
{
    size_t nMask = palSpellings.vecSlots.size() - 1;
    size_t n = PalKeySlot(nKey, palSpellings.nBits);
    while (palSpellings.vecSlots[n].nKey != 0 && palSpellings.vecSlots[n].nKey != nKey) {
        n = (n + 1) & nMask;
    }
    return palSpellings.vecSlots[n];
}

static void GrowSpellings()
{
    std::vector<Spelling> vecOld;
    vecOld.swap(palSpellings.vecSlots);
    palSpellings.nBits++;
    palSpellings.vecSlots.assign(size_t{1} << palSpellings.nBits, Spelling{});
    for (const Spelling &s : vecOld) {
        if (s.nKey != 0) {
            SpellingSlot(s.nKey) = s;
        }
    }
}

static const PalDirective *aDirectives;   // palbart's directives, by name
static size_t nDirectives;
// Their packed keys in a small open-addressed table (the first of a name
// is the one kept): the first word of nearly every statement is looked up.
constexpr size_t MAX_DIRECTIVES = 32;
constexpr unsigned DIRECTIVE_SLOT_BITS = 6;   // 64 slots: never half full
static PKEY anDirectiveSlots[size_t{1} << DIRECTIVE_SLOT_BITS];
static const PalDirective *apDirectiveSlots[size_t{1} << DIRECTIVE_SLOT_BITS];

static size_t DirectiveSlot(PKEY nKey)
{
    size_t nMask = (size_t{1} << DIRECTIVE_SLOT_BITS) - 1;
    size_t n = PalKeySlot(nKey, DIRECTIVE_SLOT_BITS);
    while (anDirectiveSlots[n] != 0 && anDirectiveSlots[n] != nKey) {
        n = (n + 1) & nMask;
    }
    return n;
}
// The first letters of the directives' names, one set per length of name:
// a key whose letter and length no directive has is none without a search.
constexpr size_t DIRECTIVE_LENGTHS = P_SIGNIFICANT + 1;
static uint32_t anDirectiveLetters[DIRECTIVE_LENGTHS];

static uint32_t FirstLetterBit(char c)
{
    return 1u << ((c >= 'A' && c <= 'Z') ? static_cast<unsigned>(c - 'A') : 26u);
}

static bool MayBeDirective(PKEY nKey)
{
    return (anDirectiveLetters[nKey >> 56] & FirstLetterBit(static_cast<char>(nKey & 0xFF))) != 0;
}

// ---- The index of the symbols ---------------------------------------------

constexpr unsigned SYMBOL_BITS = 10;   // 1024 slots at first; doubled at half full

// The slot of the key: its own, or the empty one where it would go.
static size_t SymbolSlot(PKEY nKey)
{
    size_t nMask = palNames.vecSlotKeys.size() - 1;
    size_t n = PalKeySlot(nKey, palNames.nSlotBits);
    while (palNames.vecSlotKeys[n] != 0 && palNames.vecSlotKeys[n] != nKey) {
        n = (n + 1) & nMask;
    }
    return n;
}

// The index made anew, of 2^nBits slots, from the symbols it held and
// keeps (fKeepPermanent false: the permanent ones dropped).
static void RebuildIndex(unsigned nBits, bool fKeepPermanent)
{
    std::vector<uint32_t> vecKept;
    vecKept.reserve(palNames.nIndexed);
    for (size_t n = 0; n < palNames.vecSlotKeys.size(); n++) {
        if (palNames.vecSlotKeys[n] != 0 && (fKeepPermanent || !palNames.dqSymbols[palNames.vecSlotSymbols[n]].fPermanent)) {
            vecKept.push_back(palNames.vecSlotSymbols[n]);
        }
    }
    palNames.nSlotBits = nBits;
    palNames.vecSlotKeys.assign(size_t{1} << nBits, 0);
    palNames.vecSlotSymbols.assign(size_t{1} << nBits, 0);
    for (uint32_t nSymbol : vecKept) {
        const std::string &sKey = palNames.dqSymbols[nSymbol].sKey;
        PKEY nKey = PalPackKey(sKey.data(), sKey.size());
        size_t nSlot = SymbolSlot(nKey);
        palNames.vecSlotKeys[nSlot] = nKey;
        palNames.vecSlotSymbols[nSlot] = nSymbol;
    }
    palNames.nIndexed = vecKept.size();
}

// A new symbol of that key, undefined, in the index.
static PalSymbol *AddSymbol(PKEY nKey, std::string &&key, std::string &&spelling)
{
    if (palNames.vecSlotKeys.empty()) {
        RebuildIndex(SYMBOL_BITS, true);   // (a table never initialized)
    }
    size_t nSlot = SymbolSlot(nKey);
    palNames.vecSlotKeys[nSlot] = nKey;
    palNames.vecSlotSymbols[nSlot] = static_cast<uint32_t>(palNames.dqSymbols.size());
    palNames.dqSymbols.emplace_back();
    PalSymbol &s = palNames.dqSymbols.back();
    s.sKey = std::move(key);
    s.sSpelling = std::move(spelling);
    s.nKind = PK_UNDEFINED;
    s.nValue = 0;
    s.fPermanent = false;
    s.fLabel = false;
    s.fTag = false;
    s.nLabelField = 0;
    s.fDefinedPass = false;
    s.nDefsPass = 0;
    s.nTarnValue = 0;
    s.fTarnWritten = false;
    s.fBuiltinKnown = false;
    s.nBuiltinKind = TK_NONE;
    s.nBuiltinValue = 0;
    if (++palNames.nIndexed * 2 > palNames.vecSlotKeys.size()) {
        RebuildIndex(palNames.nSlotBits + 1, true);
    }
    return &s;
}

// The packed key of a key given as a string: an empty one, or one longer
// than six characters (no name of the source has either), gets a count
// of its own in the top byte.
static PKEY KeyOf(const std::string &key)
{
    PKEY nKey = PalPackKey(key.data(), key.size());
    if (key.empty()) {
        return PKEY{P_SIGNIFICANT + 1} << 56;
    }
    if (key.size() > static_cast<size_t>(P_SIGNIFICANT)) {
        return (nKey & ((PKEY{1} << 56) - 1)) | (PKEY{P_SIGNIFICANT + 2} << 56);
    }
    return nKey;
}

struct PERMANENT {
    const char *pName;
    PAL_KIND    nKind;
    PWORD       nValue;
};

// The table palbart 2.13 starts with (its -p output).
static const PERMANENT aPermanent[] = {
    {"AND", PK_MRI, 00000}, {"DCA", PK_MRI, 03000}, {"FADD", PK_MRI, 01000},
    {"FDIV", PK_MRI, 04000}, {"FGET", PK_MRI, 05000}, {"FMPY", PK_MRI, 03000},
    {"FPUT", PK_MRI, 06000}, {"FSUB", PK_MRI, 02000}, {"I", PK_MRI, 00400},
    {"ISZ", PK_MRI, 02000}, {"JMP", PK_MRI, 05000}, {"JMS", PK_MRI, 04000},
    {"TAD", PK_MRI, 01000}, {"Z", PK_MRI, 00000},
    {"ACL", PK_VALUE, 07701}, {"BSW", PK_VALUE, 07002}, {"CAF", PK_VALUE, 06007},
    {"CDF", PK_VALUE, 06201}, {"CDI", PK_VALUE, 06203}, {"CEP", PK_VALUE, 06106},
    {"CIA", PK_VALUE, 07041}, {"CIF", PK_VALUE, 06202}, {"CLA", PK_VALUE, 07200},
    {"CLL", PK_VALUE, 07100}, {"CMA", PK_VALUE, 07040}, {"CML", PK_VALUE, 07020},
    {"CMP", PK_VALUE, 06104}, {"CNP", PK_VALUE, 06104}, {"DCEA", PK_VALUE, 06611},
    {"DCIM", PK_VALUE, 06611}, {"DCMA", PK_VALUE, 06601}, {"DCXA", PK_VALUE, 06641},
    {"DEAC", PK_VALUE, 06616}, {"DEAL", PK_VALUE, 06615}, {"DFSC", PK_VALUE, 06622},
    {"DFSE", PK_VALUE, 06621}, {"DIMA", PK_VALUE, 06616}, {"DIML", PK_VALUE, 06615},
    {"DISK", PK_VALUE, 06623}, {"DMAC", PK_VALUE, 06626}, {"DMAR", PK_VALUE, 06603},
    {"DMAW", PK_VALUE, 06605}, {"DMMT", PK_VALUE, 06646}, {"DPI", PK_VALUE, 06100},
    {"DSAC", PK_VALUE, 06612}, {"DTCA", PK_VALUE, 06762}, {"DTLA", PK_VALUE, 06766},
    {"DTLB", PK_VALUE, 06774}, {"DTRA", PK_VALUE, 06761}, {"DTRB", PK_VALUE, 06772},
    {"DTSF", PK_VALUE, 06771}, {"DTXA", PK_VALUE, 06764}, {"DXAC", PK_VALUE, 06645},
    {"DXAL", PK_VALUE, 06643}, {"EPI", PK_VALUE, 06103}, {"FEXT", PK_VALUE, 00000},
    {"FNOR", PK_VALUE, 07000}, {"GLK", PK_VALUE, 07204}, {"GTF", PK_VALUE, 06004},
    {"HLT", PK_VALUE, 07402}, {"IAC", PK_VALUE, 07001}, {"IOF", PK_VALUE, 06002},
    {"ION", PK_VALUE, 06001}, {"IOT", PK_VALUE, 06000}, {"KCC", PK_VALUE, 06032},
    {"KCF", PK_VALUE, 06030}, {"KCLR", PK_VALUE, 06700}, {"KGOA", PK_VALUE, 06706},
    {"KIE", PK_VALUE, 06035}, {"KLSA", PK_VALUE, 06704}, {"KRB", PK_VALUE, 06036},
    {"KRS", PK_VALUE, 06034}, {"KRSB", PK_VALUE, 06707}, {"KSAF", PK_VALUE, 06705},
    {"KSBF", PK_VALUE, 06703}, {"KSDR", PK_VALUE, 06701}, {"KSEN", PK_VALUE, 06702},
    {"KSF", PK_VALUE, 06031}, {"LAS", PK_VALUE, 07604}, {"MQA", PK_VALUE, 07501},
    {"MQL", PK_VALUE, 07421}, {"NOP", PK_VALUE, 07000}, {"OPR", PK_VALUE, 07000},
    {"OSR", PK_VALUE, 07404}, {"PCE", PK_VALUE, 06020}, {"PCF", PK_VALUE, 06022},
    {"PLS", PK_VALUE, 06026}, {"PPC", PK_VALUE, 06024}, {"PSF", PK_VALUE, 06021},
    {"RAL", PK_VALUE, 07004}, {"RAR", PK_VALUE, 07010}, {"RCC", PK_VALUE, 06016},
    {"RDF", PK_VALUE, 06214}, {"RFC", PK_VALUE, 06014}, {"RIB", PK_VALUE, 06234},
    {"RIF", PK_VALUE, 06224}, {"RMF", PK_VALUE, 06244}, {"RPE", PK_VALUE, 06010},
    {"RRB", PK_VALUE, 06012}, {"RSF", PK_VALUE, 06011}, {"RTF", PK_VALUE, 06005},
    {"RTL", PK_VALUE, 07006}, {"RTR", PK_VALUE, 07012}, {"SGT", PK_VALUE, 06006},
    {"SKON", PK_VALUE, 06000}, {"SKP", PK_VALUE, 07410}, {"SMA", PK_VALUE, 07500},
    {"SMP", PK_VALUE, 06101}, {"SNA", PK_VALUE, 07450}, {"SNL", PK_VALUE, 07420},
    {"SNP", PK_VALUE, 06101}, {"SPA", PK_VALUE, 07510}, {"SPO", PK_VALUE, 06107},
    {"SQROOT", PK_VALUE, 00002}, {"SQUARE", PK_VALUE, 00001}, {"SRQ", PK_VALUE, 06003},
    {"STA", PK_VALUE, 07240}, {"STL", PK_VALUE, 07120}, {"SWP", PK_VALUE, 07521},
    {"SZA", PK_VALUE, 07440}, {"SZL", PK_VALUE, 07430}, {"TCF", PK_VALUE, 06042},
    {"TFL", PK_VALUE, 06040}, {"TLS", PK_VALUE, 06046}, {"TPC", PK_VALUE, 06044},
    {"TSF", PK_VALUE, 06041}, {"TSK", PK_VALUE, 06045}, {"TTCL", PK_VALUE, 06411},
    {"TTI", PK_VALUE, 06402}, {"TTINCR", PK_VALUE, 06401}, {"TTO", PK_VALUE, 06404},
    {"TTRL", PK_VALUE, 06414}, {"TTSKP", PK_VALUE, 06421}, {"TTSL", PK_VALUE, 06412},
    {"TTXOF", PK_VALUE, 06422}, {"TTXON", PK_VALUE, 06424},
};
static_assert(sizeof aPermanent / sizeof aPermanent[0] == 136, "palbart has 136 permanent symbols");

std::string PalSymbolKey(const std::string &name)
{
    // Formed in place: every name of every statement comes here.
    std::string sKey(name, 0, static_cast<size_t>(P_SIGNIFICANT));
    for (char &c : sKey) {
        c = PalToUpper(c);
    }
    return sKey;
}

std::string PalScanKey()
{
    std::string_view text = *palReader.pText;
    size_t nStart = PalSpanName();
    size_t n = palReader.nPos;
    std::string sKey(text, nStart, std::min(n - nStart, static_cast<size_t>(P_SIGNIFICANT)));
    for (char &c : sKey) {
        c = PalToUpper(c);
    }
    return sKey;
}

// The letters only grow until the table is emptied: a name no longer a
// memory reference costs a lookup, never a wrong answer.
static void NoteMRIKey(const std::string &key)
{
    char c = key.empty() ? '\0' : key[0];
    palNames.nMRILetters |= 1u << ((c >= 'A' && c <= 'Z') ? static_cast<unsigned>(c - 'A') : 26u);
}

void InitializePalSymbols(const PalDirective *aTable, size_t nTable)
{
    aDirectives = aTable;
    nDirectives = std::min(nTable, MAX_DIRECTIVES);
    std::fill(anDirectiveLetters, anDirectiveLetters + DIRECTIVE_LENGTHS, 0u);
    std::fill(std::begin(anDirectiveSlots), std::end(anDirectiveSlots), PKEY{0});
    for (size_t n = 0; n < nDirectives; n++) {
        size_t nLength = strlen(aTable[n].pName);
        if (nLength == 0 || nLength > static_cast<size_t>(P_SIGNIFICANT)) {
            continue;   // (no name of the source has such a key)
        }
        PKEY nKey = PalPackKey(aTable[n].pName, nLength);
        size_t nSlot = DirectiveSlot(nKey);
        if (anDirectiveSlots[nSlot] == 0) {
            anDirectiveSlots[nSlot] = nKey;
            apDirectiveSlots[nSlot] = &aTable[n];
        }
        anDirectiveLetters[nLength] |= FirstLetterBit(aTable[n].pName[0]);
    }
    palNames = PalNames{};
    palTarnValues = PalTarnValues{};
    RebuildIndex(SYMBOL_BITS, true);
    for (const PERMANENT &p : aPermanent) {
        PalSymbol &s = *AddSymbol(PalPackKey(p.pName, strlen(p.pName)), p.pName, p.pName);
        s.nKind = p.nKind;
        s.nValue = p.nValue;
        s.fPermanent = true;
        s.fDefinedPass = true;
        s.sTarn = p.pName;
        s.nTarnValue = p.nValue;
        if (p.nKind == PK_MRI) {
            NoteMRIKey(s.sKey);
        }
    }
}

void PalMakeMRI(PalSymbol *pSym)
{
    pSym->nKind = PK_MRI;
    NoteMRIKey(pSym->sKey);
}

PalSymbol *PalFindSymbolKey(PKEY nKey)
{
    if (palNames.vecSlotKeys.empty()) {
        return nullptr;
    }
    size_t nSlot = SymbolSlot(nKey);
    return palNames.vecSlotKeys[nSlot] == 0 ? nullptr : &palNames.dqSymbols[palNames.vecSlotSymbols[nSlot]];
}

PalSymbol *PalFindSymbol(const std::string &key)
{
    PKEY nKey = KeyOf(key);
    return nKey == 0 ? nullptr : PalFindSymbolKey(nKey);
}

PalSymbol *PalEnterSymbol(const std::string &key, const std::string &spelling)
{
    PKEY nKey = KeyOf(key);
    PalSymbol *pSym = PalFindSymbolKey(nKey);
    return pSym != nullptr ? pSym : AddSymbol(nKey, std::string(key), std::string(spelling));
}

PalSymbol *PalEnterSymbolAt(PKEY nKey, size_t nStart, size_t nEnd)
{
    PalSymbol *pSym = PalFindSymbolKey(nKey);
    if (pSym != nullptr) {
        return pSym;
    }
    std::string_view text = *palReader.pText;
    std::string sKey(text, nStart, std::min(nEnd - nStart, static_cast<size_t>(P_SIGNIFICANT)));
    for (char &c : sKey) {
        c = PalToUpper(c);
    }
    return AddSymbol(nKey, std::move(sKey), std::string(text.substr(nStart, nEnd - nStart)));
}

// The last name scanned: a statement's first name is read again as a
// memory reference and again as a term, and an address's first one as I
// or Z and again as a term. A cache of the scan, not state: the text it
// was scanned in has its own number for the whole run, never changed.
struct ScanMemo {
    uint64_t nText = ~uint64_t{0};
    size_t   nStart = 0;
    size_t   nEnd = 0;
    PKEY     nKey = 0;
};
static ScanMemo scanMemo;

PKEY PalScanPackedKey()
{
    uint64_t nText = PalTextNumber();
    if (scanMemo.nText == nText && scanMemo.nStart == palReader.nPos) {
        palReader.nPos = scanMemo.nEnd;
        return scanMemo.nKey;
    }
    std::string_view text = *palReader.pText;
    const char *p = text.data();
    size_t nSize = text.size();
    size_t nStart = palReader.nPos;
    size_t n = nStart;
    PKEY nKey = 0;
    while (n < nSize && PalIsAlnum(p[n])) {
        if (n - nStart < static_cast<size_t>(P_SIGNIFICANT)) {
            nKey |= static_cast<PKEY>(static_cast<unsigned char>(PalToUpper(p[n]))) << (8 * (n - nStart));
        }
        n++;
    }
    palReader.nPos = n;
    nKey |= static_cast<PKEY>(std::min(n - nStart, static_cast<size_t>(P_SIGNIFICANT))) << 56;
    scanMemo = ScanMemo{nText, nStart, n, nKey};
    return nKey;
}

TARN_KIND PalSymbolTarnBuiltin(PalSymbol *pSym, PWORD *pValue)
{
    // The key never changes: tarn's table is asked once (every memory
    // reference asks of its opcode).
    if (!pSym->fBuiltinKnown) {
        PWORD n = 0;
        pSym->nBuiltinKind = PalTarnBuiltin(pSym->sKey, &n);
        pSym->nBuiltinValue = n;
        pSym->fBuiltinKnown = true;
    }
    if (pSym->nBuiltinKind != TK_NONE) {
        *pValue = pSym->nBuiltinValue;
    }
    return pSym->nBuiltinKind;
}

const PalDirective *PalFindDirectiveKey(PKEY nKey)
{
    // A tag of a directive's name takes it over: from its definition on in
    // the first pass, everywhere in the second (palbart's table keeps it).
    // Most words asked about are no directive: that filter first.
    if ((nKey >> 56) > static_cast<PKEY>(P_SIGNIFICANT) || !MayBeDirective(nKey)) {
        return nullptr;
    }
    size_t nSlot = DirectiveSlot(nKey);
    if (anDirectiveSlots[nSlot] == 0) {
        return nullptr;
    }
    PalSymbol *pSym = PalFindSymbolKey(nKey);
    if (pSym != nullptr && pSym->nKind != PK_UNDEFINED) {
        return nullptr;
    }
    return apDirectiveSlots[nSlot];
}

const PalDirective *PalFindDirective(const std::string &key)
{
    return PalFindDirectiveKey(KeyOf(key));
}

bool PalIsDirective(const std::string &key)
{
    return PalFindDirective(key) != nullptr;
}

void PalExpungePermanent()
{
    RebuildIndex(palNames.nSlotBits, false);
}

void PalRecordTarnValue(const std::string &name, PWORD nValue)
{
    if (palReader.nPass == 2 && palTarnValues.fRecordTarnValues && !palReader.fSandbox) {
        palTarnValues.mapTarnFinal[name] = nValue;
    }
}

// A new definition of the symbol: its tarn name (KEY, KEY_2 for the
// second, KEY_1 for a name tarn itself predefines).
std::string PalNewTarnName(PalSymbol *pSym, const std::string &spelling)
{
    pSym->nDefsPass++;
    std::string sName = PalTarnBaseName(pSym->sKey);
    if (pSym->nDefsPass > 1 || PalTarnReserved(sName)) {
        // The suffix must stay within tarn's significant characters.
        std::string sSuffix = "_" + std::to_string(pSym->nDefsPass);
        if (sName.size() + sSuffix.size() > static_cast<size_t>(P_TARN_SIGNIFICANT)) {
            sName = pSym->sKey;
        }
        sName += sSuffix;
    }
    std::string sUpper;
    for (char c : spelling) {
        sUpper += PalToUpper(c);
    }
    if (palReader.nPass == 2 && sName != sUpper) {
        palNames.nRenamed++;
    }
    return sName;
}


// The characters of words, for the scan of the whole source: 1 a letter,
// 2 a digit, 0 anything else (as PalIsAlpha and PalIsAlnum).
struct WordClasses {
    unsigned char a[256];
    constexpr WordClasses() : a()
    {
        for (int c = 0; c < 256; c++) {
            a[c] = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? 1 : (c >= '0' && c <= '9') ? 2 : 0;
        }
    }
};
static constexpr WordClasses aWordClass;

void PalLearnSpellings()
{
    StartSpellings();
    for (const auto &piece : palSource.vecPieces) {
        std::string_view line = piece.second;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(line.data());
        size_t nSize = line.size();
        for (size_t n = 0; n < nSize;) {
            // Past what is no letter or digit, then past the run of them:
            // a run that begins with a digit is no name. (The string's
            // terminating NUL ends the run at the line's end.)
            while (n < nSize && aWordClass.a[p[n]] == 0) {
                n++;
            }
            if (n >= nSize) {
                break;
            }
            size_t nStart = n;
            bool fName = aWordClass.a[p[n]] == 1;
            while (aWordClass.a[p[n]] != 0) {
                n++;
            }
            size_t nLength = n - nStart;
            if (!fName || nLength < static_cast<size_t>(P_SIGNIFICANT)) {
                continue;   // a shorter name is its key: one spelling, the key's own
            }
            PKEY nKey = PalPackKey(reinterpret_cast<const char *>(p + nStart), nLength);
            // Every word of the source comes here: its spelling is kept
            // only for a key not met before, else compared in place (past
            // the six characters its key holds).
            Spelling &s = SpellingSlot(nKey);
            if (s.nKey == 0) {
                s.nKey = nKey;
                s.nOffset = static_cast<uint32_t>(palSpellings.sSpellings.size());
                s.nLength = static_cast<uint32_t>(nLength);
                for (size_t k = nStart; k < n; k++) {
                    palSpellings.sSpellings += PalToUpper(static_cast<char>(p[k]));
                }
                if (++palSpellings.nUsed * 2 > palSpellings.vecSlots.size()) {
                    GrowSpellings();
                }
                continue;
            }
            if (s.fMixed || nLength == static_cast<size_t>(P_SIGNIFICANT)) {
                // (a word of six characters is its key)
                s.fMixed = s.fMixed || s.nLength != nLength;
                continue;
            }
            const char *pKnown = palSpellings.sSpellings.data() + s.nOffset;
            bool fSame = s.nLength == nLength;
            for (size_t k = P_SIGNIFICANT; fSame && k < nLength; k++) {
                fSame = pKnown[k] == PalToUpper(static_cast<char>(p[nStart + k]));
            }
            if (!fSame) {
                s.fMixed = true;
            }
        }
    }
}

std::string PalTarnBaseName(const std::string &key)
{
    if (key.empty() || key.size() > static_cast<size_t>(P_SIGNIFICANT) || palSpellings.vecSlots.empty() ||
        std::any_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return key;   // no word of the source has such a key (keys are upper case)
    }
    const Spelling &s = SpellingSlot(PalPackKey(key.data(), key.size()));
    if (s.nKey == 0 || s.fMixed) {
        return key;
    }
    return palSpellings.sSpellings.substr(s.nOffset, std::min(static_cast<size_t>(s.nLength), static_cast<size_t>(P_TARN_SIGNIFICANT)));
}

void PalNeedHeaderName(const std::string &key, bool fMRI, PWORD nValue)
{
    palNames.mapHeaderNames[key] = {fMRI, nValue};
}

void PalMarkDuplicate(const std::string &key)
{
    palNames.setDuplicates.insert(key);
}

void PalStartTarnValues(bool fRecord)
{
    palTarnValues.fRecordTarnValues = fRecord;
    palTarnValues.mapTarnRead.clear();
}

PWORD PalForwardTarnValue(const std::string &name, PWORD nBefore)
{
    if (palTarnValues.mapTarnFinal.empty() && !palTarnValues.fRecordTarnValues) {
        return nBefore;   // pass 1: nothing recorded, nothing to note
    }
    auto it = palTarnValues.mapTarnFinal.find(name);
    PWORD nValue = (it != palTarnValues.mapTarnFinal.end()) ? it->second : nBefore;
    if (palTarnValues.fRecordTarnValues) {
        auto itRead = palTarnValues.mapTarnRead.emplace(name, std::make_pair(nValue, false)).first;
        if (itRead->second.first != nValue) {
            itRead->second.second = true;
        }
    }
    return nValue;
}

bool PalTarnValuesSettled()
{
    // A use that read no recorded value read none at any time (the values
    // are only added to): the next run reads the same there.
    for (const auto &entry : palTarnValues.mapTarnRead) {
        if (entry.second.second) {
            return false;
        }
        auto it = palTarnValues.mapTarnFinal.find(entry.first);
        if (it != palTarnValues.mapTarnFinal.end() && it->second != entry.second.first) {
            return false;
        }
    }
    return true;
}

void PalResetSymbolsPass()
{
    for (PalSymbol &s : palNames.dqSymbols) {   // (expunged ones too: no harm)
        s.nDefsPass = 0;
        s.fTarnWritten = false;
        // IFDEF asks what is defined so far in this pass.
        s.fDefinedPass = s.fPermanent;
    }
}
