// paltarn.cpp - the table of tarn's predefined names as the converter uses
// them, and tarn's rules for operators, operate groups and comments.
#include "paltarn.h"

#include <unordered_map>

// tarn's base instruction set: names it defines in every source.
const PalTarnName aPalTarnNames[] = {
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
const size_t nPalTarnNames = sizeof aPalTarnNames / sizeof aPalTarnNames[0];
// Stops the build when a row is added or removed without this count being changed to match.
static_assert(sizeof aPalTarnNames / sizeof aPalTarnNames[0] == 51, "tarn's base set has 51 names");

// Asked about nearly every word of the program: indexed by name on its
// first use.
TARN_KIND PalTarnBuiltin(const std::string &name, PWORD *pValue)
{
    // Built once, by the first call, and then shared. The entries point into aPalTarnNames, which
    // lives as long as the program, so no row is copied. Lookup is exact and case-sensitive: "TAD"
    // is found, "tad" is not.
    static const std::unordered_map<std::string, const PalTarnName *, PalKeyHash> index = [] {
        std::unordered_map<std::string, const PalTarnName *, PalKeyHash> m;
        for (const PalTarnName &t : aPalTarnNames) {
            m.emplace(t.pName, &t);
        }
        return m;
    }();
    auto it = index.find(name);
    // On a miss *pValue is left untouched, so a caller must check for TK_NONE before reading it.
    if (it == index.end()) {
        return TK_NONE;
    }
    *pValue = it->second->nValue;
    return it->second->nKind;
}

bool PalTarnReserved(const std::string &name)
{
    // PalTarnBuiltin writes through its pointer on every hit without testing it for null, so it
    // needs a real target even though the value is dropped here.
    PWORD nDummy;
    return PalTarnBuiltin(name, &nDummy) != TK_NONE;
}

unsigned PalOperateGroup(PWORD n)
{
    // Bit 0400 separates group 1 from the others, and bit 0001 then separates 2 from 3: 07041
    // gives 1, 07450 gives 2, 07421 gives 3, and 06001, not an operate word, gives 0.
    if ((n & 07400) == 07000) {
        return 1;
    }
    return ((n & 07401) == 07400) ? 2 : (((n & 07401) == 07401) ? 3 : 0);
}

// tarn's operators work on 12 bits, left to right.
PWORD PalTarnApply(PWORD a, char op, PWORD b)
{
    switch (op) {
    case '+': return static_cast<PWORD>((a + b) & P_WORD_MASK);
    // The difference is formed as an int and may be negative; the mask wraps it to 12 bits, so 0 -
    // 1 gives 07777.
    case '-': return static_cast<PWORD>((a - b) & P_WORD_MASK);
    case '&': return static_cast<PWORD>(a & b);
    // Any other operator character is also taken as an OR.
    default:  return static_cast<PWORD>((a | b) & P_WORD_MASK);
    }
}

bool PalTarnWarnsOfComment(std::string_view comment)
{
    size_t n = comment.find_first_not_of(" \t");
    // One sign, with blanks around it, may precede the digit: "- 12" counts, "+-3" does not. An
    // empty or blank comment gives npos, tested before each index.
    if (n != std::string::npos && (comment[n] == '+' || comment[n] == '-')) {
        n = comment.find_first_not_of(" \t", n + 1);
    }
    return n != std::string::npos && comment[n] >= '0' && comment[n] <= '9';
}
