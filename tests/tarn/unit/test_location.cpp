// test_location.cpp - unit tests of the location counter, word output and
// the literal pool.
#include "fixture.h"

#include <map>
#include <random>

// ---- Location counter, words and the literal pool ---------------------------

class LiteralPool : public TarnTest {};

static WORD Literal(const char *text, BOOLEAN *pOk = nullptr)
{
    snprintf(szSourceText, sizeof szSourceText, "%s\n", text);
    char *p = szSourceText;
    WORD value = 0xFFFF;
    BOOLEAN ok = EvaluateLiteral(&p, &value);
    if (pOk) *pOk = ok;
    return value;
}

TEST_F(LiteralPool, AllocatesDownwardsAndReuses)
{
    EXPECT_EQ(Literal("[5]"), 0377);
    EXPECT_EQ(Literal("[6]"), 0376);
    EXPECT_EQ(Literal("[ 5 ]"), 0377);
    EXPECT_EQ(nLiteralBase, 0376);
    EXPECT_EQ(Literal("[[7]]"), 0374);   // inner 7 at 0375, outer holds 0375
    EXPECT_EQ(anLiteralData[0175], 7);
    EXPECT_EQ(anLiteralData[0174], 0375);

    BOOLEAN ok = TRUE;
    EXPECT_EQ(Literal("[5", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(szErrorFlags, "X");
}

TEST_F(LiteralPool, FullPageGivesP)
{
    nPC = 0372;
    EXPECT_EQ(Literal("[1]"), 0377);
    EXPECT_EQ(Literal("[2]"), 0376);
    EXPECT_EQ(Literal("[3]"), 0375);
    EXPECT_EQ(Literal("[4]"), 0374);
    EXPECT_EQ(Literal("[5]"), 0373);   // the last free word above nPC + 1
    BOOLEAN ok = TRUE;
    EXPECT_EQ(Literal("[6]", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(szErrorFlags, "P");
    szErrorFlags[0] = '\0';
    EXPECT_EQ(Literal("[2]", &ok), 0376);   // reuse still works
    EXPECT_TRUE(ok);
}

TEST_F(LiteralPool, PoolIsPlacedWhenThePageIsLeft)
{
    Literal("[5]");
    Literal("[6]");
    OutputCode(01377, TRUE, TRUE);
    EXPECT_TRUE(SetPC(0400));
    EXPECT_EQ(nLiteralBase, 0600);
    std::string listing = ListingText();
    EXPECT_NE(listing.find("        00376    0006\n        00377    0005\n"), std::string::npos) << listing;
    // the next page makes its literals afresh
    EXPECT_EQ(Literal("[5]"), 0577);
    // a move within the page keeps the pool
    EXPECT_TRUE(SetPC(0450));
    EXPECT_EQ(nLiteralBase, 0577);
    EXPECT_FALSE(SetPC(010000));
    EXPECT_EQ(nPC, 0450);
    EXPECT_STREQ(szErrorFlags, "A");
}

TEST_F(LiteralPool, CodeCarriesAnEmptyPoolAndRunsIntoAFullOne)
{
    nPC = 0377;
    OutputCode(0, FALSE, FALSE);
    OutputCode(0, FALSE, FALSE);          // first word of page 2
    EXPECT_EQ(nLiteralBase, 0600);
    EXPECT_STREQ(szErrorFlags, "");

    nPC = 0575;
    Literal("[1]");                        // 0577
    Literal("[2]");                        // 0576
    OutputCode(0, FALSE, FALSE);           // 0575
    EXPECT_STREQ(szErrorFlags, "");
    OutputCode(0, FALSE, FALSE);           // 0576 runs into the pool
    EXPECT_STREQ(szErrorFlags, "P");
    EXPECT_EQ(nLiteralBase, 0576);
}

TEST_F(LiteralPool, PassOneMovesThePoolLikePassTwo)
{
    // Code running over a page end carries the empty pool in both passes,
    // so a block on the new page is not cut in pass 1 only.
    for (int pass : {1, 2}) {
        StartPass(pass);
        nPC = 0377;
        OutputCode(0, TRUE, TRUE);
        OutputCode(0, TRUE, TRUE);
        EXPECT_EQ(nLiteralBase, 0600) << "pass " << pass;
    }
}

TEST_F(LiteralPool, WordsPastTheEndOfAFieldAreFlaggedNotPunched)
{
    nPC = 07777;
    OutputCode(01234, TRUE, TRUE);
    std::string tapeBefore = TapeBytes();
    OutputCode(04321, TRUE, TRUE);       // would be 010000
    EXPECT_EQ(nPC, 010001);
    EXPECT_EQ(TapeBytes(), tapeBefore);
    std::string listing = ListingText();
    EXPECT_NE(listing.find("A   010000    4321"), std::string::npos) << listing;
    EXPECT_EQ(abBitMap[0], 0);           // page 0 of the field is untouched
    EXPECT_EQ(abBitMap[511], 0x80);      // 07777 itself is marked
}

TEST_F(LiteralPool, LeavingACounterPastTheFieldPlacesTheLastPagesPool)
{
    // Code ran from the last page past 07777; moving back to page 0 must
    // place that page's literals, not keep them as page 0's pool.
    nPC = 07775;
    nLiteralBase = 010000;
    EXPECT_EQ(Literal("[1]"), 07777);
    OutputCode(01377, TRUE, TRUE);
    OutputCode(1, TRUE, TRUE);
    OutputCode(2, TRUE, TRUE);
    OutputCode(3, TRUE, TRUE);
    EXPECT_EQ(nPC, 010001);
    EXPECT_TRUE(SetPC(0100));
    EXPECT_EQ(nLiteralBase, 0200);
    // the code word at 07777 went out over the literal's word: its row has P too
    EXPECT_NE(ListingText().find("    P   07777    0001\n"), std::string::npos) << ListingText();
    EXPECT_EQ(Literal("[7]"), 0177);
}

TEST_F(LiteralPool, APoolPlacedOverUsedWordsIsP)
{
    // Page 1 left and entered again: its new pool lands on the words of the
    // earlier one, which earlier code still points at.
    EXPECT_TRUE(SetPC(0200));
    EXPECT_EQ(Literal("[401]"), 0377);
    OutputCode(01377, TRUE, TRUE);
    EXPECT_TRUE(SetPC(0400));
    EXPECT_TRUE(SetPC(0201));
    EXPECT_EQ(Literal("[2]"), 0377);
    OutputCode(01377, TRUE, TRUE);
    EXPECT_TRUE(SetPC(0400));
    std::string listing = ListingText();
    EXPECT_NE(listing.find("        00377    0401\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    P   00377    0002\n"), std::string::npos) << listing;

    // a pool on fresh words carries no letter
    EXPECT_TRUE(SetPC(0600));
    EXPECT_EQ(Literal("[3]"), 0777);
    EXPECT_TRUE(SetPC(01000));
    EXPECT_NE(ListingText().find("        00777    0003\n"), std::string::npos) << ListingText();
}

// The P of a literal row says why its word was used: by code of this visit
// that ran into the pool (whose own row has a P), or by an earlier visit
// of the page.
TEST_F(LiteralPool, TheLiteralRowsPSaysWhatUsedTheWord)
{
    EnableErrorLines("p.trn");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SetPC(0375));
    EXPECT_EQ(Literal("[1]"), 0377);
    OutputCode(01377, TRUE, TRUE);
    OutputCode(0101, TRUE, TRUE);
    OutputCode(0102, TRUE, TRUE);          // 0377: into the pool
    EXPECT_TRUE(SetPC(0600));              // places [1] over it
    EXPECT_TRUE(SetPC(0200));
    EXPECT_EQ(Literal("[2]"), 0377);       // the new pool's first word
    OutputCode(01377, TRUE, TRUE);
    EXPECT_TRUE(SetPC(0600));              // places [2] over the first visit's [1]
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("p.trn:1: error P: the word at 00377 runs into the literal pool of its page\n"
                           "    P   00377    0001\n"
                           "p.trn:1: error P: literal 0001 is placed at 00377, over the word the code put there "
                           "when it ran into the literal pool\n"),
              std::string::npos) << console;
    EXPECT_NE(console.find("p.trn:1: error P: literal 0002 is placed at 00377, a word already used: its page was "
                           "left and entered again\n"),
              std::string::npos) << console;
}

TEST_F(LiteralPool, TheCounterDoesNotWrapBackOntoPageZero)
{
    nPC = 0177776;
    OutputCode(1, FALSE, FALSE);
    OutputCode(2, FALSE, FALSE);
    OutputCode(3, FALSE, FALSE);
    EXPECT_EQ(nPC, 0177777);
    EXPECT_STREQ(szErrorFlags, "A");
    EXPECT_EQ(TapeBytes(), "");
}

// ---- Phased blocks: assembled to run at one address, loaded at another ------

class PhasedBlock : public TarnTest {
protected:
    std::string console;

    // Both passes over text, as the run makes them, with -e lines on the
    // console (kept in console); the listing is returned.
    std::string AssembleText(const char *text) {
        // a fresh run on empty outputs
        ResetRun();
        StartPass(2);
        EXPECT_EQ(ftruncate(fileno(pListFile), 0), 0);
        rewind(pListFile);
        EXPECT_EQ(ftruncate(fdBinaryFile, 0), 0);
        lseek(fdBinaryFile, 0, SEEK_SET);
        char szName[] = "/tmp/tarn_unit_phase_XXXXXX";
        int fd = mkstemp(szName);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
        close(fd);
        OpenSource(szName);
        EnableErrorLines("phase.trn");
        console = AssembleBothPasses();
        unlink(szName);
        return ListingText();
    }

    // The words the tape loads, by field and address, as the loader sets
    // them: field settings, origins, then words at consecutive addresses.
    std::map<unsigned, WORD> LoadedWords() {
        std::map<unsigned, WORD> memory;
        for (const TapeWord &w : TapeWords(TapeBytes())) {
            memory[w.address] = w.word;
        }
        return memory;
    }

    WORD Label(const char *name) {
        _SYMBOL *pSym = LookupSymbol(name, FALSE);
        return (pSym != nullptr) ? static_cast<WORD>(pSym->Value) : 0xFFFF;
    }
};

// Labels, "." and the pool see the run address; listing rows, the map and
// the tape see the load address; the counter goes on past the loaded code.
TEST_F(PhasedBlock, RunsWhereItIsPhasedAndLoadsWhereTheCounterStands)
{
    std::string listing = AssembleText(
        "\t.ORG 400\n"
        "\tTAD [7]\n"            // a pool of page 2, placed by the .PHASE
        "\t.PHASE 6000\n"
        "RUN:\tTAD [1234]\n"
        "\tJMP .+2\n"
        "VAR:\t0\n"
        "\tJMP RUN\n"
        "\t.ENDPHASE\n"
        "AFTER:\tHLT\n");
    EXPECT_EQ(nErrorCount, 0u) << console;
    EXPECT_EQ(Label("RUN"), 06000);
    EXPECT_EQ(Label("VAR"), 06002);
    EXPECT_EQ(Label("AFTER"), 0405);
    EXPECT_NE(listing.find("        00577    0007\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   4    00401 6000 1377\tRUN:"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   5    00402 6001 5203\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   7    00404 6003 5200\t"), std::string::npos) << listing;
    // the run page's pool: top of 6000-6177 as the code sees it, loaded at
    // the same displacement as the block's words
    EXPECT_NE(listing.find("        00600 6177 1234\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   9    00405    7402\tAFTER:"), std::string::npos) << listing;
    for (WORD a : {0400, 0401, 0404, 0405, 0577, 0600}) {
        EXPECT_TRUE(IsMarked(0, a)) << std::oct << a;
    }
    EXPECT_FALSE(IsMarked(0, 06000));
    EXPECT_FALSE(IsMarked(0, 06177));
    EXPECT_TRUE(IsPhasedWord(0, 0401));
    EXPECT_FALSE(IsPhasedWord(0, 0405));
    EXPECT_FALSE(fPhased);
}

// .ORG and .PAGE inside a block move the run and the load address alike.
TEST_F(PhasedBlock, LocationMovesKeepTheDisplacement)
{
    std::string listing = AssembleText(
        "\t.ORG 1000\n"
        "\t.PHASE 200\n"
        "\tCLA\n"
        "\t.ORG 210\n"
        "A:\tCLA\n"
        "\t.PAGE\n"
        "B:\tTAD [3]\n"
        "\t.ENDPHASE\n"
        "C:\tHLT\n");
    EXPECT_EQ(nErrorCount, 0u) << console;
    EXPECT_EQ(Label("A"), 0210);
    EXPECT_EQ(Label("B"), 0400);
    EXPECT_EQ(Label("C"), 01201);
    EXPECT_NE(listing.find("   4    01010 0210     \t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   7    01200 0400 1377\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("        01377 0577 0003\n"), std::string::npos) << listing;
}

struct PhaseRefusal {
    const char *source;
    const char *row;        // the flagged row's start
    const char *text;       // a piece of its -e line
};

// Each refusal is one counted letter on the line concerned.
TEST_F(PhasedBlock, RefusesWhatCannotBeRightInBothPlaces)
{
    const PhaseRefusal cases[] = {
        {"\t.PHASE 6000\n\t.PHASE 7000\n\t.ENDPHASE\n", "   2Z   00200 6000",
         ".PHASE inside the phased block of line 1"},
        {"\t.ENDPHASE\n", "   1Z   00200", ".ENDPHASE without .PHASE"},
        {"\t.PHASE 6000\n\t.FIELD 1\n\t.ENDPHASE\n", "   2Z   00200 6000",
         ".FIELD inside the phased block of line 1"},
        {"\t.IM6100\n\t.PHASE 6000\n\t.VECTOR 200\n\t.ENDPHASE\n", "   3Z   ",
         ".VECTOR inside the phased block of line 2"},
        {"\t.PHASE 6000\n\tCLA\n", "    Z   end of file", "the .PHASE of line 1 has no .ENDPHASE"},
        // phased code reaching an unphased word of its run page
        {"\t.ORG 6000\nX:\t0\n\t.ORG 200\n\t.PHASE 6001\n\tTAD X\n\t.ENDPHASE\n",
         "   5W   00200 6001 1200", "address 06000 is no word of this phased block"},
        // unphased code reaching a word of a block that runs on its page
        {"\t.ORG 200\n\t.PHASE 6000\nY:\t0\n\t.ENDPHASE\n\t.ORG 6050\n\tTAD Y\n",
         "   6W   06050    1200", "address 06000 is a word of a phased block"},
        // the run page's pool is loaded onto a word already loaded
        {"\t.ORG 377\n\tCLA\n\t.ORG 200\n\t.PHASE 6000\n\tTAD [5]\n\t.ENDPHASE\n",
         "    P   00377 6177 0005", "the word loaded at 00377 lands on a word already loaded"},
        // unphased code that runs on into the block's pool where it is loaded
        {"\t.PHASE 6170\n\tTAD [5]\n\t.ENDPHASE\n"
         "\t.DATA 0,0,0,0,0,0,0,0\n",
         "    P   00207    0000", "the word loaded at 00207 lands on a word already loaded"},
        {"\t.ORG 7770\n\t.PHASE 200\n\t.BLOCK 10\n\tCLA\n\t.ENDPHASE\n",
         "   4A   010000 0210 7200", "would be loaded at 10000, past the end of its field"},
        {"\t.PHASE 6000\n\t.ORG 1000\n\t.ENDPHASE\n", "   2A   00200 6000",
         "location 01000 would load the phased block outside its field"},
    };
    for (const PhaseRefusal &c : cases) {
        std::string listing = AssembleText(c.source);
        EXPECT_EQ(nErrorCount, 1u) << c.source << listing << console;
        EXPECT_NE(listing.find(std::string("\n") + c.row), std::string::npos) << c.source << listing;
        EXPECT_NE(console.find(c.text), std::string::npos) << c.source << console;
    }
}

// A clean program that uses no phased block keeps its rows: the second
// address appears only inside a block.
TEST_F(PhasedBlock, UnphasedRowsKeepTheirForm)
{
    std::string listing = AssembleText("\t.ORG 6000\nX:\tTAD [5]\n\tJMP X\n");
    EXPECT_EQ(nErrorCount, 0u);
    EXPECT_NE(listing.find("   2    06000    1377\tX:"), std::string::npos) << listing;
    EXPECT_NE(listing.find("        06177    0005\n"), std::string::npos) << listing;
}

// A block copied from where it is loaded to where it runs (its load span
// up to the end of its last run page) must give the very words the same
// lines make when they are assembled at the run address: code, pool,
// current-page references and pool pointers alike. Random blocks of one or
// two run pages, loaded at random places clear of their run span.
TEST_F(PhasedBlock, CopiedToItsRunAddressItIsTheBlockAssembledThere)
{
    std::mt19937 random(2512);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int round = 0; round < 150; round++) {
        unsigned nPages = 1 + below(2);
        unsigned nRun = 0200 * (1 + below(036)) + below(0100);   // page 1 to 30
        if ((nRun & 07600) + nPages * 0200 > 010000) nPages = 1;
        unsigned nSpan = nPages * 0200 - (nRun & 0177);
        unsigned nLoad;
        do {
            nLoad = below(010000 - nSpan);
        } while (nLoad < nRun + nSpan && nRun < nLoad + nSpan);

        std::string body;
        char line[80];
        for (unsigned page = 0; page < nPages; page++) {
            if (page > 0) body += "\t.PAGE\n";
            unsigned nRoom = (0200 - ((page == 0) ? (nRun & 0177) : 0)) / 2 - 1;
            unsigned nLines = 1 + below(nRoom);
            for (unsigned i = 0; i < nLines; i++) {
                snprintf(line, sizeof line, "P%u_%u:", page, i);
                body += line;
                switch (below(6)) {
                case 0: body += "\tCLA\n"; break;
                case 1: snprintf(line, sizeof line, "\tTAD [%o]\n", below(010000)); body += line; break;
                case 2: snprintf(line, sizeof line, "\tJMP P%u_%u\n", page, below(nLines)); body += line; break;
                case 3: snprintf(line, sizeof line, "\tJMS @[P%u_0]\n", below(nPages)); body += line; break;
                case 4: snprintf(line, sizeof line, "\t.DATA .+%o\n", below(0100)); body += line; break;
                default: snprintf(line, sizeof line, "\tISZ P%u_%u\n", page, below(nLines)); body += line; break;
                }
            }
        }
        char head[64];
        snprintf(head, sizeof head, "\t.ORG %o\n\t.PHASE %o\n", nLoad, nRun);
        AssembleText((head + body + "\t.ENDPHASE\n").c_str());
        ASSERT_EQ(nErrorCount, 0u) << head << body << console;
        std::map<unsigned, WORD> phased = LoadedWords();

        snprintf(head, sizeof head, "\t.ORG %o\n", nRun);
        AssembleText((head + body).c_str());
        ASSERT_EQ(nErrorCount, 0u) << head << body << console;
        std::map<unsigned, WORD> there = LoadedWords();

        std::map<unsigned, WORD> copied;
        for (const auto &word : phased) {
            ASSERT_GE(word.first, nLoad) << body;
            ASSERT_LT(word.first, nLoad + nSpan) << body;
            copied[word.first - nLoad + nRun] = word.second;
        }
        EXPECT_EQ(copied, there) << std::oct << "load " << nLoad << " run " << nRun << "\n" << body;
    }
}
