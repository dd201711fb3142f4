// test_location.cpp - unit tests of the location counter, word output and
// the literal pool.
#include "fixture.h"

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
