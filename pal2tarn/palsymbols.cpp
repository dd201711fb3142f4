// palsymbols.cpp - palbart's permanent symbols, tarn's predefined names and
// the table of every name of the program being converted.
#include "palsymbols.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

std::map<std::string, PalSymbol> mapSymbols;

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

struct TARN_NAME {
    const char *pName;
    TARN_KIND   nKind;
    PWORD       nValue;
};

// tarn's base instruction set: names it defines in every source.
static const TARN_NAME aTarnNames[] = {
    {"AND", TK_MRI, 00000}, {"TAD", TK_MRI, 01000}, {"ISZ", TK_MRI, 02000},
    {"DCA", TK_MRI, 03000}, {"JMS", TK_MRI, 04000}, {"JMP", TK_MRI, 05000},
    {"NOP", TK_OPR, 07000}, {"IAC", TK_OPR, 07001}, {"RAL", TK_OPR, 07004},
    {"RTL", TK_OPR, 07006}, {"RAR", TK_OPR, 07010}, {"RTR", TK_OPR, 07012},
    {"BSW", TK_OPR, 07002}, {"CML", TK_OPR, 07020}, {"CMA", TK_OPR, 07040},
    {"CIA", TK_OPR, 07041}, {"CLL", TK_OPR, 07100}, {"STL", TK_OPR, 07120},
    {"CLA", TK_OPR, 07200}, {"GLK", TK_OPR, 07204}, {"STA", TK_OPR, 07240},
    {"HLT", TK_OPR, 07402}, {"OSR", TK_OPR, 07404}, {"SKP", TK_OPR, 07410},
    {"SNL", TK_OPR, 07420}, {"SZL", TK_OPR, 07430}, {"SZA", TK_OPR, 07440},
    {"SNA", TK_OPR, 07450}, {"SMA", TK_OPR, 07500}, {"SPA", TK_OPR, 07510},
    {"LAS", TK_OPR, 07604}, {"MQL", TK_OPR, 07421}, {"MQA", TK_OPR, 07501},
    {"SWP", TK_OPR, 07521}, {"CAM", TK_OPR, 07621}, {"ACL", TK_OPR, 07701},
    {"CDF", TK_FIELD, 06201}, {"CIF", TK_FIELD, 06202}, {"CXF", TK_FIELD, 06203},
    {"RDF", TK_IOT, 06214}, {"RIF", TK_IOT, 06224}, {"RIB", TK_IOT, 06234},
    {"RMF", TK_IOT, 06244}, {"SKON", TK_IOT, 06000}, {"ION", TK_IOT, 06001},
    {"IOF", TK_IOT, 06002}, {"SRQ", TK_IOT, 06003}, {"GTF", TK_IOT, 06004},
    {"RTF", TK_IOT, 06005}, {"SGT", TK_IOT, 06006}, {"CAF", TK_IOT, 06007},
};
static_assert(sizeof aTarnNames / sizeof aTarnNames[0] == 51, "tarn's base set has 51 names");

// palbart's directives (without its -a option: BANK, TITLE and the like
// are ordinary names then).
static const char *const aPseudoOps[] = {
    "BINPUN", "DECIMA", "DEVICE", "DUBL", "EJECT", "ENPUNC", "EXPUNG",
    "FIELD", "FILENA", "FIXMRI", "FIXTAB", "FLTG", "IFDEF", "IFNDEF", "IFNZRO",
    "IFZERO", "NOPUNC", "OCTAL", "PAGE", "PAUSE",
    "RELOC", "RIMPUN", "TEXT", "XLIST", "ZBLOCK",
};

std::string SymbolKey(const std::string &name)
{
    // Formed in place: every name of every statement comes here.
    std::string sKey(name, 0, static_cast<size_t>(P_SIGNIFICANT));
    for (char &c : sKey) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return sKey;
}

void InitializePalSymbols()
{
    mapSymbols.clear();
    for (const PERMANENT &p : aPermanent) {
        PalSymbol &s = mapSymbols[p.pName];
        s.sKey = p.pName;
        s.sSpelling = p.pName;
        s.nKind = p.nKind;
        s.nValue = p.nValue;
        s.fPermanent = true;
        s.fLabel = false;
        s.nLabelField = 0;
        s.fDefinedPass = true;
        s.nDefsPass = 0;
        s.sTarn = p.pName;
        s.nTarnValue = p.nValue;
        s.fTarnWritten = false;
        s.fNeedsHeader = false;
    }
}

PalSymbol *FindSymbol(const std::string &key)
{
    auto it = mapSymbols.find(key);
    return (it == mapSymbols.end()) ? nullptr : &it->second;
}

PalSymbol *EnterSymbol(const std::string &key, const std::string &spelling)
{
    auto it = mapSymbols.find(key);
    if (it != mapSymbols.end()) {
        return &it->second;
    }
    PalSymbol &s = mapSymbols[key];
    s.sKey = key;
    s.sSpelling = spelling;
    s.nKind = PK_UNDEFINED;
    s.nValue = 0;
    s.fPermanent = false;
    s.fLabel = false;
    s.nLabelField = 0;
    s.fDefinedPass = false;
    s.nDefsPass = 0;
    s.nTarnValue = 0;
    s.fTarnWritten = false;
    s.fNeedsHeader = false;
    return &s;
}

// Both tables are asked about nearly every word of the program: each is
// indexed by name once, on its first use.
TARN_KIND TarnBuiltin(const std::string &name, PWORD *pValue)
{
    static const std::unordered_map<std::string, const TARN_NAME *> index = [] {
        std::unordered_map<std::string, const TARN_NAME *> m;
        for (const TARN_NAME &t : aTarnNames) {
            m.emplace(t.pName, &t);
        }
        return m;
    }();
    auto it = index.find(name);
    if (it == index.end()) {
        return TK_NONE;
    }
    *pValue = it->second->nValue;
    return it->second->nKind;
}

bool IsTarnReserved(const std::string &name)
{
    PWORD nDummy;
    return TarnBuiltin(name, &nDummy) != TK_NONE;
}

bool IsPseudoOp(const std::string &key)
{
    static const std::unordered_set<std::string> index(std::begin(aPseudoOps), std::end(aPseudoOps));
    return index.count(key) != 0;
}

void ExpungePermanent()
{
    for (auto it = mapSymbols.begin(); it != mapSymbols.end();) {
        if (it->second.fPermanent) {
            it = mapSymbols.erase(it);
        } else {
            ++it;
        }
    }
}
