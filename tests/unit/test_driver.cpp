// test_driver.cpp - unit tests of the driver: command line, file names,
// source lines, statement classification, location counter and literals.
#include "fixture.h"

#include <string>
#include <vector>

// ---- Command line ----------------------------------------------------------

struct OptionCase {
    // Arguments after the program name; the test puts "tarn" in front of them itself.
    std::vector<const char *> args;
    bool ok;
    // Expected file names, compared for refused command lines too, because names read before the
    // failure stay set.
    const char *source, *list, *binary;
};

TEST(CommandLine, ParseOptionsTable)
{
    // Among the refused rows, a second source name or a second -l fails while the first value
    // stays: "-l a -l b s" leaves the list name "a" and never reaches the source "s". Option
    // letters are matched in lower case only, and the value must be a separate argument.
    const OptionCase cases[] = {
        {{}, false, "", "", ""},
        {{"-l", "x"}, false, "", "x", ""},
        {{"a", "b"}, false, "a", "", ""},
        {{"a", "-l"}, false, "a", "", ""},
        {{"a", "-b"}, false, "a", "", ""},
        {{"-l", "a", "-l", "b", "s"}, false, "", "a", ""},
        {{"-L", "x", "s"}, false, "", "", ""},
        {{"-lname", "s"}, false, "", "", ""},
        {{"-x", "s"}, false, "", "", ""},
        {{"s"}, true, "s", "", ""},
        {{"-l", "L", "-b", "B", "s"}, true, "s", "L", "B"},
        {{"s", "-b", "B", "-l", "L"}, true, "s", "L", "B"},
        // -b takes the next argument whatever it looks like
        {{"-b", "-l", "s"}, true, "s", "", "-l"},
        // an empty value counts as not given
        {{"-l", "", "-l", "L", "s"}, true, "s", "L", ""},
    };
    // Nothing in this loop clears the three names, so ParseOptions has to empty them itself. The
    // "-L" row depends on that: it expects no list name although the row before it left "a".
    for (const auto &c : cases) {
        std::vector<char *> argv{const_cast<char *>("tarn")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        std::string where;
        for (const char *a : c.args) where += std::string(a) + " ";
        // The count passed leaves out the closing null pointer, as argc does for main.
        EXPECT_EQ(ParseOptions(static_cast<int>(argv.size() - 1), argv.data()) != 0, c.ok) << where;
        EXPECT_STREQ(szSourceFile, c.source) << where;
        EXPECT_STREQ(szListFile, c.list) << where;
        EXPECT_STREQ(szBinaryFile, c.binary) << where;
    }
}

TEST(CommandLine, OverlongNameIsRefusedWithItsMessage)
{
    std::string longName(300, 'a');
    char *argv1[] = {const_cast<char *>("tarn"), &longName[0], nullptr};
    // The expected text is a regular expression: a{300} between the blank and the line end matches
    // only if the message carries the whole name, not one cut to the buffer size. EXPECT_EXIT runs
    // the call in a child process, so the exit does not end the test program.
    EXPECT_EXIT(ParseOptions(2, argv1), ::testing::ExitedWithCode(1), "TARN - unable to read a{300}\n");
    char *argv2[] = {const_cast<char *>("tarn"), const_cast<char *>("-l"), &longName[0],
                     const_cast<char *>("s"), nullptr};
    EXPECT_EXIT(ParseOptions(4, argv2), ::testing::ExitedWithCode(1), "TARN - unable to write a{300}\n");
}

struct DefaultCase {
    const char *name, *related, *type, *result;
};

TEST(FileNames, DefaultFileTakesEachMissingPart)
{
    // Directory and base name come from the related file when missing, the type from the third
    // argument. "/tmp/" has only a directory, so it takes "Prog" and then ".bin". A dot counts as
    // a type only after the last separator, so "dir.x/tape" still gets one, while the bare dot of
    // "prog." is enough to keep the default away. A backslash separates directories like a slash.
    const DefaultCase cases[] = {
        {"", "/work/prog.trn", ".lst", "/work/prog.lst"},
        {"OUT", "/work/prog.trn", ".lst", "/work/OUT.lst"},
        {"LIST.TXT", "/work/prog.trn", ".lst", "/work/LIST.TXT"},
        {"sub/x", "/work/prog.trn", ".lst", "sub/x.lst"},
        {"sub\\x", "/work/prog.trn", ".lst", "sub\\x.lst"},
        {"prog", "", ".trn", "prog.trn"},
        {"prog.", "", ".trn", "prog."},
        {"dir.x/tape", "", ".bin", "dir.x/tape.bin"},
        {"a.b.c", "", ".trn", "a.b.c"},
        {"/tmp/", "/work/Prog.trn", ".bin", "/tmp/Prog.bin"},
    };
    for (const auto &c : cases) {
        // DefaultFile builds its result in place, so each row is copied into a full-sized buffer
        // first.
        STRING name;
        snprintf(name, sizeof name, "%s", c.name);
        EXPECT_TRUE(DefaultFile(name, c.related, c.type));
        EXPECT_STREQ(name, c.result) << c.name;
    }
}

TEST(FileNames, DefaultFileRefusesWhatDoesNotFit)
{
    STRING name = "";
    // 1 + 250 + 9 = 260 characters; changing the type to .lst keeps that length, too long for a
    // STRING.
    std::string related = "/" + std::string(250, 'd') + "/prog.trn";
    EXPECT_FALSE(DefaultFile(name, related.c_str(), ".lst"));
    EXPECT_STREQ(name, "");   // left as it was
}

// ---- Source lines ----------------------------------------------------------

static std::vector<std::string> ReadAll(const std::string &content)
{
    FILE *f = tmpfile();
    fwrite(content.data(), 1, content.size(), f);
    // A stream that was just written must be repositioned before it is read. The reader works in
    // blocks and keeps state between calls, hence the reset for each new stream.
    rewind(f);
    ResetSourceReader();
    std::vector<std::string> lines;
    STRING line;
    while (ReadSourceLine(f, line, STRING_SIZE)) {
        lines.emplace_back(line);
    }
    fclose(f);
    return lines;
}

TEST(SourceLines, LineEndsAndEndOfFile)
{
    // CR LF is reduced to a single newline, and a last line without a line end is returned without
    // one.
    EXPECT_EQ(ReadAll("A\r\nB\nC"), (std::vector<std::string>{"A\n", "B\n", "C"}));
    EXPECT_EQ(ReadAll("A\rB\n"), (std::vector<std::string>{"A\rB\n"}));   // a lone CR is no line end
    // Byte 0x1A ends the source even in mid-line, and what follows it is never read. The literal
    // is split because C would otherwise be taken as another hex digit of the escape.
    EXPECT_EQ(ReadAll("A\nB\x1a" "C\nD\n"), (std::vector<std::string>{"A\n", "B"}));
    EXPECT_EQ(ReadAll("\x1a" "A\n"), (std::vector<std::string>{}));
    EXPECT_EQ(ReadAll(""), (std::vector<std::string>{}));
    EXPECT_EQ(ReadAll("\n\n"), (std::vector<std::string>{"\n", "\n"}));
}

TEST(SourceLines, LongLinesArriveInPiecesOf255)
{
    std::string line300(300, 'x');
    auto lines = ReadAll(line300 + "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(255, 'x'));
    EXPECT_EQ(lines[1], std::string(45, 'x') + "\n");

    // exactly 255 characters: the line end arrives as an empty piece
    lines = ReadAll(std::string(255, 'y') + "\r\nZ\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(255, 'y'));
    EXPECT_EQ(lines[1], "\n");
    EXPECT_EQ(lines[2], "Z\n");

    // a CR LF pair split across two blocks of the reader is still one line end
    std::string big;
    // 655 lines of 100 bytes make 65500, and 35 more put the CR at offset 65535, the last byte of
    // a 65536-byte block, with its LF opening the next block.
    for (int i = 0; i < 655; i++) big += std::string(98, 'x') + "\r\n";
    big += std::string(35, 'y') + "\r\nz\n";
    ASSERT_EQ(big.find("\r\nz"), 65535u);
    lines = ReadAll(big);
    ASSERT_EQ(lines.size(), 657u);
    EXPECT_EQ(lines[655], std::string(35, 'y') + "\n");
    EXPECT_EQ(lines[656], "z\n");

    // 254 characters and CR LF fit as one line
    lines = ReadAll(std::string(254, 'y') + "\r\n");
    // 254 characters plus the newline make 255, the most one piece can hold.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(254, 'y') + "\n");
}

// ---- Statements ------------------------------------------------------------

class Statements : public TarnTest {};

TEST_F(Statements, FormFeedsAreRemovedAndStartAPage)
{
    SetLine("\fA\f: B");
    fNewPage = FALSE;
    CheckFormFeed();
    EXPECT_STREQ(szSourceText, "A: B\n");
    EXPECT_TRUE(fNewPage);
}

TEST_F(Statements, DefinitionsInBothPasses)
{
    StartPass(1);
    SetLine("X = 5 ; comment");
    EXPECT_TRUE(CheckDefinition());
    _SYMBOL *pX = LookupSymbol("X", FALSE);
    ASSERT_NE(pX, nullptr);
    EXPECT_EQ(pX->Type, SYMBOL_EQUATE);
    EXPECT_EQ(pX->Value, 5);

    SetLine("Y = 5 Z");     // trailing text: 'X', still defined
    EXPECT_TRUE(CheckDefinition());
    EXPECT_EQ(LookupSymbol("Y", FALSE)->Value, 5);

    SetLine("X = 6");       // second definition
    EXPECT_TRUE(CheckDefinition());
    // A second definition changes the type but keeps the first value, so X stays 5.
    EXPECT_EQ(pX->Type, SYMBOL_MULTIPLE);
    EXPECT_EQ(pX->Value, 5);

    // A label in front means the line is not taken as a definition, and it is left for the other
    // checks.
    SetLine("LABEL: X = 5");
    EXPECT_FALSE(CheckDefinition());

    StartPass(2);
    SetLine("Y = 5 Z");
    EXPECT_TRUE(CheckDefinition());
    EXPECT_STREQ(szErrorFlags, "");   // cleared by List
    EXPECT_NE(ListingText().find("   1X            0005\tY = 5 Z\n"), std::string::npos) << ListingText();
    SetLine("X = 6");
    EXPECT_TRUE(CheckDefinition());
    // The value column shows what this line evaluated to, 0006, although the symbol itself keeps
    // 5. The repeated definition is flagged S.
    EXPECT_NE(ListingText().find("   1S            0006\tX = 6\n"), std::string::npos) << ListingText();
}

TEST_F(Statements, LabelsTakeTheLocation)
{
    StartPass(1);
    nField = 1;
    nPC = 0234;
    char *p = SetLine("A: B :C: TAD X");
    EXPECT_TRUE(CheckLabel(&p));
    // The pointer ends behind the last colon, so the rest of the statement can be read from there.
    // Blanks before a colon are accepted.
    EXPECT_STREQ(p, " TAD X\n");
    for (const char *name : {"A", "B", "C"}) {
        _SYMBOL *pSym = LookupSymbol(name, FALSE);
        ASSERT_NE(pSym, nullptr) << name;
        EXPECT_EQ(pSym->Type, SYMBOL_LABEL);
        // A label holds field and location together: field 1 gives 010000, plus 0234 makes 010234.
        EXPECT_EQ(pSym->Value, 010234);
    }
    p = SetLine("A: NOP");
    EXPECT_TRUE(CheckLabel(&p));
    EXPECT_EQ(LookupSymbol("A", FALSE)->Type, SYMBOL_MULTIPLE);
    p = SetLine(" NOP");
    EXPECT_FALSE(CheckLabel(&p));
    EXPECT_STREQ(p, " NOP\n");
}

TEST_F(Statements, UnknownPseudoOperationsAreZ)
{
    // Whatever starts with a dot is consumed here, even a lone dot or a name run together with its
    // operand, so it cannot fall through to be read as an instruction.
    for (const char *text : {".FOO", ".", ". ;", ".ORG100"}) {
        char *p = SetLine(text);
        EXPECT_TRUE(CheckPseudoOp(&p)) << text;
    }
    std::string listing = ListingText();
    const std::string columns = "   1Z" + std::string(16, ' ') + "\t";
    EXPECT_NE(listing.find(columns + ".FOO\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(columns + ".\n"), std::string::npos) << listing;
    _SYMBOL *pFoo = LookupSymbol(".FOO", FALSE);
    ASSERT_NE(pFoo, nullptr);
    EXPECT_EQ(pFoo->Type, SYMBOL_UNDEFINED);
    ASSERT_NE(pFoo->pFirstRef, nullptr);
    // The unknown name still enters the symbol table, with its use recorded as a defining
    // reference.
    EXPECT_TRUE(pFoo->pFirstRef->fDefinition);
    char *p = SetLine("TAD X");
    EXPECT_FALSE(CheckPseudoOp(&p));
}

// ---- Location counter, words and the literal pool ---------------------------

class LiteralPool : public TarnTest {};

static WORD Literal(const char *text, BOOLEAN *pOk = nullptr)
{
    snprintf(szSourceText, sizeof szSourceText, "%s\n", text);
    char *p = szSourceText;
    // The start value is one no literal address can have, so a result of 0 after an error proves
    // that EvaluateLiteral stored it.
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
    // nLiteralBase is the lowest literal address in use; the repeated 5 was found at 0377 and did
    // not lower it.
    EXPECT_EQ(nLiteralBase, 0376);
    EXPECT_EQ(Literal("[[7]]"), 0374);   // inner 7 at 0375, outer holds 0375
    // The pool is indexed by the offset in the page, the low seven bits of the address: 0375 gives
    // 0175.
    EXPECT_EQ(anLiteralData[0175], 7);
    EXPECT_EQ(anLiteralData[0174], 0375);

    BOOLEAN ok = TRUE;
    EXPECT_EQ(Literal("[5", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(szErrorFlags, "X");
}

TEST_F(LiteralPool, FullPageGivesP)
{
    // With the counter at 0372, the words 0373 to 0377 are free, room for exactly five literals.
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
    // Leaving page 0200-0377 writes its two literals in ascending address order and opens an empty
    // pool for the new page, whose base is one past its end: 0400 + 0200 = 0600.
    EXPECT_EQ(nLiteralBase, 0600);
    std::string listing = ListingText();
    EXPECT_NE(listing.find("        00376    0006\n        00377    0005\n"), std::string::npos) << listing;
    // the next page makes its literals afresh
    EXPECT_EQ(Literal("[5]"), 0577);
    // a move within the page keeps the pool
    EXPECT_TRUE(SetPC(0450));
    EXPECT_EQ(nLiteralBase, 0577);
    // An address beyond 07777 is refused, and the counter stays where it was.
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
    // The counter moves on even for a word that is not punched, so the listing shows the true
    // overrun address.
    EXPECT_EQ(nPC, 010001);
    EXPECT_EQ(TapeBytes(), tapeBefore);
    std::string listing = ListingText();
    EXPECT_NE(listing.find("A   010000    4321"), std::string::npos) << listing;
    EXPECT_EQ(abBitMap[0], 0);           // page 0 of the field is untouched
    // One bit per word, lowest bit first: 07777 is 4095, which is byte 511, bit 7. A wrapped
    // 010000 would have marked bit 0 of byte 0 instead.
    EXPECT_EQ(abBitMap[511], 0x80);      // 07777 itself is marked
}

TEST_F(LiteralPool, LeavingACounterPastTheFieldPlacesTheLastPagesPool)
{
    // Code ran from the last page past 07777; moving back to page 0 must
    // place that page's literals, not keep them as page 0's pool.
    nPC = 07775;
    // One past the last page, 07600-07777, so the pool is empty and its first literal goes to
    // 07777.
    nLiteralBase = 010000;
    EXPECT_EQ(Literal("[1]"), 07777);
    OutputCode(01377, TRUE, TRUE);
    OutputCode(1, TRUE, TRUE);
    OutputCode(2, TRUE, TRUE);
    OutputCode(3, TRUE, TRUE);
    // Four words from 07775 bring the counter to 010001.
    EXPECT_EQ(nPC, 010001);
    EXPECT_TRUE(SetPC(0100));
    EXPECT_EQ(nLiteralBase, 0200);
    EXPECT_NE(ListingText().find("        07777    0001\n"), std::string::npos) << ListingText();
    EXPECT_EQ(Literal("[7]"), 0177);
}

TEST_F(LiteralPool, TheCounterDoesNotWrapBackOntoPageZero)
{
    // Two words below the end of a 16-bit counter's range: the first word takes it to 0177777,
    // where it stays for the other two instead of wrapping to 0.
    nPC = 0177776;
    OutputCode(1, FALSE, FALSE);
    OutputCode(2, FALSE, FALSE);
    OutputCode(3, FALSE, FALSE);
    EXPECT_EQ(nPC, 0177777);
    EXPECT_STREQ(szErrorFlags, "A");
    EXPECT_EQ(TapeBytes(), "");
}
