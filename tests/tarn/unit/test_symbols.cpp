// test_symbols.cpp - unit tests of the symbol table: hashing and probing,
// cross-references, the sort, the predefined sets and the CPU directives.
#include "fixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
// Lets this process take only cbSpare bytes more address space than it has
// now, so that an allocation fails where a test wants it to (in a death
// test's child; status 2 when the limit cannot be set).
void LimitAddressSpace(rlim_t cbSpare)
{
    unsigned long nPages = 0;
    FILE *pStat = fopen("/proc/self/statm", "r");
    if (pStat == nullptr || fscanf(pStat, "%lu", &nPages) != 1) {
        exit(2);
    }
    fclose(pStat);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(nPages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + cbSpare;
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        exit(2);
    }
}
#endif

int FilledSlots()
{
    int n = 0;
    for (uint32_t i = 0; i < nSymbolSlots; i++) {
        if (Symbols[i] != nullptr) n++;
    }
    return n;
}

int SlotOf(const _SYMBOL *pSym)
{
    for (uint32_t i = 0; i < nSymbolSlots; i++) {
        if (Symbols[i] == pSym) return static_cast<int>(i);
    }
    return -1;
}

// Names that hash to the given slot, made up as Q0, Q1, ...
std::vector<std::string> NamesHashingTo(unsigned nSlot, size_t nWanted)
{
    std::vector<std::string> out;
    for (int i = 0; out.size() < nWanted && i < 1000000; i++) {
        std::string name = "Q" + std::to_string(i);
        if (HashCode(name.c_str()) == nSlot) out.push_back(name);
    }
    return out;
}

// How many entries of each kind the table holds.
std::map<SYMBOL_TYPE, int> KindCounts()
{
    std::map<SYMBOL_TYPE, int> counts;
    for (uint32_t i = 0; i < nSymbolSlots; i++) {
        if (Symbols[i] != nullptr) counts[Symbols[i]->Type]++;
    }
    return counts;
}

std::vector<std::pair<uint32_t, bool>> RefsOf(const _SYMBOL *pSym)
{
    std::vector<std::pair<uint32_t, bool>> out;
    for (const _CREF *p = pSym->pFirstRef; p != EndOfReferences(pSym); p++) {
        out.emplace_back(p->nLine, p->fDefinition != 0);
    }
    return out;
}

}  // namespace

class SymbolTable : public TarnTest {};
using SymbolTableDeathTest = SymbolTable;

// ---- Hashing and lookup ------------------------------------------------------

// Names spelled in sequence (L001, L002, ...) and names made at random
// cost a lookup alike: the average successful probe stays near what
// linear probing gives names of random home slots, (1 + 1 / (1 - a)) / 2
// at load a, in the first table and in the grown one. Home slots taken as
// the hash modulo the size clustered such names into runs that made the
// probes three to seven times as long.
TEST_F(SymbolTable, ProbesStayShortHoweverNamesAreSpelled)
{
    auto Sequential = [](int i) {
        char sz[16];
        snprintf(sz, sizeof sz, "L%03d", i);
        return std::string(sz);
    };
    auto Numbered = [](int i) { return "TAG" + std::to_string(i); };
    auto Random = [](int i) {
        std::string name;
        uint32_t n = static_cast<uint32_t>(i) * 2654435761u + 12345u;
        for (int k = 0; k < 6; k++) {
            n = n * 1103515245u + 12345u;
            name += static_cast<char>('A' + (n >> 16) % 26);
        }
        return name;
    };
    const struct {
        const char *what;
        std::function<std::string(int)> name;
        int count;
        bool grown;            // the table has grown once they are in
    } cases[] = {
        {"sequential", Sequential, 500, false},
        {"sequential", Sequential, 749, true},
        {"numbered", Numbered, 4000, true},
        {"random", Random, 500, false},
        {"random", Random, 749, true},
    };
    for (const auto &c : cases) {
        ResetRun();
        std::vector<std::string> names;
        for (int i = 0; i < c.count; i++) {
            names.push_back(c.name(i));
            LookupSymbol(names.back().c_str(), TRUE);
        }
        ASSERT_EQ(nSymbolSlots > SYMBOL_SLOTS, c.grown) << c.what << " " << c.count;
        double probes = 0;
        for (const std::string &name : names) {
            uint32_t nHome = HashCode(name.c_str());
            ASSERT_LT(nHome, nSymbolSlots);
            int nSlot = SlotOf(LookupSymbol(name.c_str(), FALSE));
            ASSERT_GE(nSlot, 0);
            probes += 1 + (static_cast<uint32_t>(nSlot) + nSymbolSlots - nHome) % nSymbolSlots;
        }
        double load = static_cast<double>(FilledSlots()) / nSymbolSlots;
        double expected = (1 + 1 / (1 - load)) / 2;
        EXPECT_LT(probes / c.count, 1.25 * expected) << c.what << " " << c.count << " at load " << load;
    }
}

TEST_F(SymbolTable, LookupEntersFindsAndDeclines)
{
    EXPECT_EQ(LookupSymbol("NEWNAME", FALSE), nullptr);
    int nBefore = FilledSlots();

    _SYMBOL *pSym = LookupSymbol("NEWNAME", TRUE);
    ASSERT_NE(pSym, nullptr);
    EXPECT_STREQ(pSym->Name, "NEWNAME");
    EXPECT_EQ(pSym->Type, SYMBOL_UNDEFINED);
    EXPECT_EQ(pSym->Value, 0);
    EXPECT_EQ(pSym->pFirstRef, nullptr);
    EXPECT_EQ(pSym->pLastRef, nullptr);
    EXPECT_EQ(FilledSlots(), nBefore + 1);

    EXPECT_EQ(LookupSymbol("NEWNAME", TRUE), pSym);
    EXPECT_EQ(LookupSymbol("NEWNAME", FALSE), pSym);
    EXPECT_EQ(FilledSlots(), nBefore + 1);
    // Names compare exactly; the scanner has already folded case.
    EXPECT_EQ(LookupSymbol("newname", FALSE), nullptr);
    EXPECT_EQ(LookupSymbol("NEWNAM", FALSE), nullptr);
}

// Names of every length are kept whole and told apart by every byte: the
// short ones in their record, the longer ones in a copy of their own.
TEST_F(SymbolTable, NamesOfEveryLengthAreTheirOwn)
{
    std::vector<std::string> names;
    for (size_t n = 1; n <= 40; n++) {
        names.push_back(std::string(n, 'Q'));
        names.push_back(std::string(n - 1, 'Q') + "R");         // differs in the last byte only
    }
    std::vector<_SYMBOL *> entered;
    for (const std::string &name : names) {
        _SYMBOL *pSym = LookupSymbol(name.c_str(), TRUE);
        ASSERT_NE(pSym, nullptr);
        EXPECT_EQ(std::string(pSym->Name), name);
        pSym->Value = static_cast<int32_t>(entered.size());
        entered.push_back(pSym);
    }
    for (size_t i = 0; i < names.size(); i++) {
        EXPECT_EQ(LookupSymbol(names[i].c_str(), FALSE), entered[i]) << names[i];
        EXPECT_EQ(entered[i]->Value, static_cast<int32_t>(i)) << names[i];
    }
    EXPECT_EQ(LookupSymbol(std::string(41, 'Q').c_str(), FALSE), nullptr);
}

TEST_F(SymbolTable, CollisionsProbeToTheNextSlotAndWrap)
{
    for (uint32_t i = 0; i < nSymbolSlots; i++) Symbols[i] = nullptr;
    std::vector<std::string> last = NamesHashingTo(SYMBOL_SLOTS - 1, 3);
    ASSERT_EQ(last.size(), 3u);

    _SYMBOL *p0 = LookupSymbol(last[0].c_str(), TRUE);
    _SYMBOL *p1 = LookupSymbol(last[1].c_str(), TRUE);
    _SYMBOL *p2 = LookupSymbol(last[2].c_str(), TRUE);
    EXPECT_EQ(SlotOf(p0), SYMBOL_SLOTS - 1);
    EXPECT_EQ(SlotOf(p1), 0);
    EXPECT_EQ(SlotOf(p2), 1);
    // Each is found again along the same probe path.
    EXPECT_EQ(LookupSymbol(last[2].c_str(), FALSE), p2);
    EXPECT_EQ(LookupSymbol(last[1].c_str(), FALSE), p1);
    EXPECT_STREQ(p2->Name, last[2].c_str());
}

TEST_F(SymbolTable, TableGrowsAndFindsEveryNameAgain)
{
    EXPECT_EQ(nSymbolSlots, SYMBOL_SLOTS);
    _SYMBOL *pTAD = LookupSymbol("TAD", FALSE);
    ASSERT_NE(pTAD, nullptr);

    std::vector<_SYMBOL *> entered;
    for (int i = 0; i < 5000; i++) {
        std::string name = "F" + std::to_string(i);
        entered.push_back(LookupSymbol(name.c_str(), TRUE));
    }
    EXPECT_GT(nSymbolSlots, 5000u * 4 / 3);
    EXPECT_LE(FilledSlots() * 4, static_cast<int>(nSymbolSlots) * 3);
    EXPECT_EQ(LookupSymbol("TAD", FALSE), pTAD);      // moved, found, the same record
    for (int i = 0; i < 5000; i++) {
        std::string name = "F" + std::to_string(i);
        ASSERT_EQ(LookupSymbol(name.c_str(), FALSE), entered[static_cast<size_t>(i)]) << name;
    }
    EXPECT_EQ(LookupSymbol("ABSENT", FALSE), nullptr);
    // The next run starts small again.
    ResetRun();
    EXPECT_EQ(nSymbolSlots, SYMBOL_SLOTS);
    EXPECT_EQ(LookupSymbol("F1", FALSE), nullptr);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
// A table that cannot grow is full: with the address space limited to a
// little more than the process holds, the larger table's block fails.
TEST_F(SymbolTableDeathTest, TableThatCannotGrowIsFull)
{
    auto Exhaust = []() {
        int i = 0;
        while (nSymbolSlots < 60000) {
            LookupSymbol(("G" + std::to_string(i++)).c_str(), TRUE);
        }
        // Up to the last name the table takes before it grows again.
        for (int nLeft = static_cast<int>(nSymbolSlots / 4 * 3) - FilledSlots(); nLeft > 0; nLeft--) {
            LookupSymbol(("G" + std::to_string(i++)).c_str(), TRUE);
        }
        LimitAddressSpace(256u << 10);
        LookupSymbol("LAST", TRUE);
        exit(3);
    };
    EXPECT_EXIT(Exhaust(), ::testing::ExitedWithCode(1),
                "^TARN - Symbol table full\\.  Assembly aborted\\.\n$");
}
#endif

// ---- Cross-references --------------------------------------------------------

TEST_F(SymbolTable, ReferencesOnePerLineFirstMentionDecides)
{
    _SYMBOL *pSym = LookupSymbol("X", TRUE);
    nSourceLine = 10;
    AddReference(pSym, TRUE);
    AddReference(pSym, FALSE);
    nSourceLine = 12;
    AddReference(pSym, FALSE);
    AddReference(pSym, TRUE);       // dropped: the line already has its entry
    nSourceLine = 13;
    AddReference(pSym, FALSE);

    using R = std::vector<std::pair<uint32_t, bool>>;
    EXPECT_EQ(RefsOf(pSym), (R{{10, true}, {12, false}, {13, false}}));
    ASSERT_NE(pSym->pLastRef, nullptr);
    EXPECT_EQ(pSym->pLastRef->nLine, 13u);
    EXPECT_EQ(EndOfReferences(pSym), pSym->pLastRef + 1);
}

// The block of references grows while the lines come in: every reference
// stays, in line order, across each growth, and the references of two
// symbols growing side by side stay apart.
TEST_F(SymbolTable, ReferencesKeepTheirOrderAcrossGrowth)
{
    _SYMBOL *pA = LookupSymbol("A", TRUE);
    _SYMBOL *pB = LookupSymbol("B", TRUE);
    EXPECT_EQ(EndOfReferences(pA), nullptr);
    std::vector<std::pair<uint32_t, bool>> wantA, wantB;
    const uint32_t nLines = 5 * FIRST_REF_SPACE * FIRST_REF_SPACE * FIRST_REF_SPACE + 3;
    for (uint32_t nLine = 1; nLine <= nLines; nLine++) {
        nSourceLine = static_cast<decltype(nSourceLine)>(nLine);
        bool fDef = nLine % 7 == 1;
        AddReference(pA, fDef ? TRUE : FALSE);
        wantA.emplace_back(nLine, fDef);
        if (nLine % 3 == 0) {
            AddReference(pB, FALSE);
            AddReference(pB, TRUE);     // the same line: dropped
            wantB.emplace_back(nLine, false);
        }
        // Room is never short of what is held, and never asked for ahead.
        size_t nHeld = static_cast<size_t>(EndOfReferences(pA) - pA->pFirstRef);
        ASSERT_EQ(nHeld, nLine);
        ASSERT_GE(pA->nRefSpace, nHeld);
        ASSERT_LE(pA->nRefSpace, 2 * nHeld + FIRST_REF_SPACE);
    }
    EXPECT_EQ(RefsOf(pA), wantA);
    EXPECT_EQ(RefsOf(pB), wantB);
    EXPECT_EQ(pA->pLastRef->nLine, nLines);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
// Address space limited to a little more than the process holds: the
// block's growth fails sooner or later and must end the run with the
// message. (The sanitizers' allocator reserves far more than the limit.)
TEST_F(SymbolTableDeathTest, ReferencesOutOfMemoryEndTheRun)
{
    _SYMBOL *pSym = LookupSymbol("X", TRUE);
    auto Exhaust = [pSym]() {
        LimitAddressSpace(64u << 20);
        for (uint32_t n = 0; n < UINT32_MAX; n++) {
            nSourceLine = static_cast<decltype(nSourceLine)>(n % 2 + 1);
            AddReference(pSym, FALSE);
        }
        exit(3);
    };
    EXPECT_EXIT(Exhaust(), ::testing::ExitedWithCode(1),
                "^TARN - Unable to allocate memory\\.  Assembly aborted\\.\n$");
}
#endif

TEST_F(SymbolTable, PassOneRecordsNoReferences)
{
    StartPass(1);
    _SYMBOL *pSym = LookupSymbol("X", TRUE);
    AddReference(pSym, TRUE);
    EXPECT_EQ(pSym->pFirstRef, nullptr);
    EXPECT_EQ(pSym->pLastRef, nullptr);
}

TEST_F(SymbolTable, NameUsedTwiceInAStatementGetsOneEntry)
{
    _SYMBOL *pA = LookupSymbol("A", TRUE);
    pA->Type = SYMBOL_EQUATE;
    pA->Value = 3;
    _SYMBOL *pTAD = LookupSymbol("TAD", FALSE);
    nSourceLine = 5;
    char *p = SetLine("TAD A+A");
    WORD w = 0;
    EXPECT_TRUE(EvaluateExpression(&p, &w));
    EXPECT_EQ(w, 01006);

    using R = std::vector<std::pair<uint32_t, bool>>;
    EXPECT_EQ(RefsOf(pA), (R{{5, false}}));
    EXPECT_EQ(RefsOf(pTAD), (R{{5, false}}));
}

// ---- Sort ------------------------------------------------------------------

TEST_F(SymbolTable, SortPutsNamesInByteOrderThenEmptySlots)
{
    // Names that agree in their first eight bytes are ordered by the rest.
    const char *added[] = {"A_", "AA", "A0", "A.", "A%", "A$", "$Z", "%Z", "_Z",
                           "ABCDEFGH", "ABCDEFGHI", "ABCDEFGH_", "ABCDEFGH0", "ABCDEFG"};
    for (const char *name : added) LookupSymbol(name, TRUE);
    int nFilled = FilledSlots();

    SortSymbols();
    for (int i = 0; i < nFilled; i++) {
        ASSERT_NE(Symbols[i], nullptr) << i;
        if (i > 0) {
            EXPECT_LT(strcmp(Symbols[i - 1]->Name, Symbols[i]->Name), 0)
                << Symbols[i - 1]->Name << " before " << Symbols[i]->Name;
        }
    }
    for (uint32_t i = static_cast<uint32_t>(nFilled); i < nSymbolSlots; i++) {
        EXPECT_EQ(Symbols[i], nullptr) << i;
    }

    std::vector<std::string> ours;
    for (int i = 0; i < nFilled; i++) {
        std::string name = Symbols[i]->Name;
        for (const char *a : added) {
            if (name == a) ours.push_back(name);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"$Z", "%Z", "A$", "A%", "A.", "A0", "AA", "ABCDEFG", "ABCDEFGH",
                                              "ABCDEFGH0", "ABCDEFGHI", "ABCDEFGH_", "A_", "_Z"}));
}

TEST(SymbolCompare, EmptySlotsSortLast)
{
    _SYMBOL a{}, b{};
    char nameA[] = "A", nameB[] = "B";
    a.Name = nameA;
    b.Name = nameB;
    _SYMBOL *pA = &a, *pB = &b, *pNone = nullptr;
    EXPECT_LT(CompareSymbols(&pA, &pB), 0);
    EXPECT_GT(CompareSymbols(&pB, &pA), 0);
    EXPECT_EQ(CompareSymbols(&pA, &pA), 0);
    EXPECT_LT(CompareSymbols(&pA, &pNone), 0);
    EXPECT_GT(CompareSymbols(&pNone, &pA), 0);
    EXPECT_EQ(CompareSymbols(&pNone, &pNone), 0);
}

// ---- Predefined sets -------------------------------------------------------

TEST_F(SymbolTable, BaseSetAndPseudoOperationsByKind)
{
    EXPECT_EQ(FilledSlots(), 77);
    std::map<SYMBOL_TYPE, int> expected = {
        {SYMBOL_MRI, 6}, {SYMBOL_OPR, 30}, {SYMBOL_FIELD, 3}, {SYMBOL_IOT, 12}, {SYMBOL_PSEUDO, 26}};
    EXPECT_EQ(KindCounts(), expected);
    EXPECT_EQ(nCPU, 0);

    const struct { const char *name; PSEUDO_HANDLER handler; } ops[] = {
        {".END", DotEND}, {".ORG", DotORG}, {".IM6100", DotIM6100},
        {".HM6120", DotHM6120}, {".NOWARN", DotNOWARN}, {".PALTEXT", DotPALTEXT}, {".NOPAL", DotNOPAL},
        {".PHASE", DotPHASE}, {".ENDPHASE", DotENDPHASE},
        {".ERROR", DotERROR}, {".WARNING", DotWARNING},
    };
    for (const auto &op : ops) {
        _SYMBOL *pSym = LookupSymbol(op.name, FALSE);
        ASSERT_NE(pSym, nullptr) << op.name;
        EXPECT_EQ(pSym->Type, SYMBOL_PSEUDO) << op.name;
        EXPECT_EQ(pSym->Value, 0) << op.name;
        EXPECT_EQ(pSym->pHandler, op.handler) << op.name;
    }
    // Without a CPU directive the peripheral names are unknown.
    EXPECT_EQ(LookupSymbol("READ1", FALSE), nullptr);
    EXPECT_EQ(LookupSymbol("PR0", FALSE), nullptr);
}

TEST_F(SymbolTable, CpuSetsAddTheirKinds)
{
    IntersilMnemonics();
    EXPECT_EQ(FilledSlots(), 77 + 50);
    std::map<SYMBOL_TYPE, int> afterIntersil = {
        {SYMBOL_MRI, 6}, {SYMBOL_OPR, 30}, {SYMBOL_FIELD, 4}, {SYMBOL_IOT, 29},
        {SYMBOL_PIE, 16}, {SYMBOL_PIO, 16}, {SYMBOL_PSEUDO, 26}};
    EXPECT_EQ(KindCounts(), afterIntersil);

    // WSR is in both sets: the set entered last decides its kind.
    HarrisMnemonics();
    EXPECT_EQ(FilledSlots(), 77 + 50 + 23);
    std::map<SYMBOL_TYPE, int> afterBoth = {
        {SYMBOL_MRI, 6}, {SYMBOL_OPR, 31}, {SYMBOL_FIELD, 4}, {SYMBOL_IOT, 29 + 23},
        {SYMBOL_PIE, 16}, {SYMBOL_PIO, 15}, {SYMBOL_PSEUDO, 26}};
    EXPECT_EQ(KindCounts(), afterBoth);
    _SYMBOL *pWSR = LookupSymbol("WSR", FALSE);
    ASSERT_NE(pWSR, nullptr);
    EXPECT_EQ(pWSR->Type, SYMBOL_IOT);
    EXPECT_EQ(pWSR->Value, 06246);

    IntersilMnemonics();
    EXPECT_EQ(pWSR->Type, SYMBOL_PIO);
    EXPECT_EQ(pWSR->Value, 06316);
    EXPECT_EQ(FilledSlots(), 77 + 50 + 23);
}

TEST_F(SymbolTable, EnteringASetTakesOverAUserNameWithItsReferences)
{
    _SYMBOL *pSym = LookupSymbol("PR0", TRUE);
    pSym->Type = SYMBOL_LABEL;
    pSym->Value = 0200;
    nSourceLine = 3;
    AddReference(pSym, TRUE);

    HarrisMnemonics();
    EXPECT_EQ(LookupSymbol("PR0", FALSE), pSym);
    EXPECT_EQ(pSym->Type, SYMBOL_IOT);
    EXPECT_EQ(pSym->Value, 06206);
    ASSERT_NE(pSym->pFirstRef, nullptr);
    EXPECT_EQ(pSym->pFirstRef->nLine, 3);
}

// ---- CPU directives ----------------------------------------------------------

TEST_F(SymbolTable, CpuDirectiveAcceptsOnlyAComment)
{
    const struct { const char *rest; bool ok; } cases[] = {
        {"", true}, {" ; comment", true}, {"\t", true},
        {" HM6120", false}, {" 1", false}, {"X", false},
    };
    for (const auto &c : cases) {
        ResetRun();
        StartPass(1);
        char *p = SetLine(c.rest);
        DotIM6100(p);
        EXPECT_EQ(nCPU, c.ok ? 6100 : 0) << "'" << c.rest << "'";
        EXPECT_EQ(LookupSymbol("READ1", FALSE) != nullptr, c.ok) << "'" << c.rest << "'";
        EXPECT_STREQ(szErrorFlags, c.ok ? "" : "X") << "'" << c.rest << "'";
    }
}

TEST_F(SymbolTable, RejectedCpuDirectiveKeepsTheCpu)
{
    DotHM6120(SetLine(""));
    EXPECT_EQ(nCPU, 6120);
    StartPass(1);
    DotHM6120(SetLine(""));
    DotIM6100(SetLine(" junk"));
    EXPECT_EQ(nCPU, 6120);
    DotIM6100(SetLine(""));
    EXPECT_EQ(nCPU, 6100);
}

TEST_F(SymbolTable, CpuDirectiveIsListedInPassTwoWithoutAddress)
{
    StartPass(1);
    snprintf(szSourceText, sizeof szSourceText, "\t.IM6100 ; peripherals\n");
    DotIM6100(szSourceText + 8);
    EXPECT_EQ(ListingText(), "");

    StartPass(2);
    DotIM6100(szSourceText + 8);
    std::string listing = ListingText();
    EXPECT_NE(listing.find(".IM6100 ; peripherals\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("00200"), std::string::npos) << listing;
    EXPECT_EQ(nPC, 0200);
}

TEST_F(SymbolTable, PassTwoStartsWithTheSetsPassOneLeft)
{
    StartPass(1);
    DotIM6100(SetLine(""));
    DotHM6120(SetLine(""));
    StartPass(2);
    EXPECT_EQ(nCPU, 0);

    WORD w = 0;
    char *p = SetLine("WSR");
    EXPECT_TRUE(EvaluateExpression(&p, &w));
    EXPECT_EQ(w, 06246);

    DotIM6100(SetLine(""));
    p = SetLine("WSR 2");
    EXPECT_TRUE(EvaluateExpression(&p, &w));
    EXPECT_EQ(w, 06356);
}
