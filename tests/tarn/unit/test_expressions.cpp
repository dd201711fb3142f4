// test_expressions.cpp - unit tests of the scanners, the expression
// evaluator and the encoding of every instruction class.
#include "fixture.h"

#include <string>

namespace {

// What is left of the line after the cursor, without the line end.
std::string Rest(const char *p)
{
    // The copy runs to the first zero byte, so the cursor has to lie in terminated text. One line
    // feed is dropped and nothing else: blanks before it stay and are compared, as in the case "12
    // B", which must leave " B".
    std::string s(p);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void DefineSymbol(const char *name, SYMBOL_TYPE type, int32_t value)
{
    // The result is used unchecked, so a lookup with TRUE has to yield a record even for a name
    // not entered before. Type and value are set directly, without a reference being recorded
    // here.
    _SYMBOL *pSym = LookupSymbol(name, TRUE);
    pSym->Type = type;
    pSym->Value = value;
}

}  // namespace

// ---- Scanners ----------------------------------------------------------------

class Scanner : public TarnTest {};

TEST_F(Scanner, Numbers)
{
    // Digits read as octal unless an 8 or 9, a D or a period makes them decimal: 17 gives 15, 17D
    // gives 17. Values keep their low 16 bits, so octal 200000, which is 65536, gives 0 and 99999
    // gives 34463. A B after an 8 or 9 contradicts them: 19B fails with the cursor already past
    // the digits.
    const struct {
        const char *text;
        bool ok;
        WORD value;
        const char *rest;
        const char *flags;
    } cases[] = {
        {"17", true, 017, "", ""},
        {"17D", true, 17, "", ""},
        {"17d", true, 17, "", ""},
        {"17.", true, 17, "", ""},
        {"17B", true, 017, "", ""},
        {"17b", true, 017, "", ""},
        {"19", true, 19, "", ""},          // an 8 or 9 makes it decimal
        {"19B", false, 0, "B", "N"},
        {"0", true, 0, "", ""},
        {"0B", true, 0, "", ""},
        {"7777", true, 07777, "", ""},
        {"177777", true, 0177777, "", ""},
        {"200000", true, 0, "", ""},       // wraps in 16 bits
        {"99999", true, static_cast<WORD>(99999), "", ""},
        {"12345678901234567890", true, 2770, "", ""},         // past 32 bits: still its low 16
        {"777777777777777777777", true, 0177777, "", ""},
        {"1777777777777777777777B", true, 0177777, "", ""},
        {"98", true, 98, "", ""},
        {"12AB", true, 012, "AB", ""},
        {"12 B", true, 012, " B", ""},
        {"  12;", true, 012, ";", ""},
        {"X", false, 0, "X", "N"},
        {"", false, 0, "", "N"},
    };
    for (const auto &c : cases) {
        // Letters pile up in this global buffer. Without the reset, the N of 19B would still stand
        // when the next, valid case expects no letter.
        szErrorFlags[0] = '\0';
        char *p = SetLine(c.text);
        // No valid case yields this value, so finding it afterwards proves that a failed scan left
        // the target alone, which a start value of 0 could not tell from a stored 0.
        WORD w = 0xBEEF;
        EXPECT_EQ(ScanNumber(&p, &w) != 0, c.ok) << c.text;
        EXPECT_EQ(w, c.ok ? c.value : 0xBEEF) << c.text;   // not stored on failure
        EXPECT_EQ(Rest(p), c.rest) << c.text;
        EXPECT_STREQ(szErrorFlags, c.flags) << c.text;
    }
}

TEST_F(Scanner, Names)
{
    // A name keeps ten characters, but the scan runs over the whole of it: ABCDEFGHIJX+1 leaves
    // "+1", not "X+1". Letters come out in upper case. A period is accepted inside a name and
    // refused as its first character, while $, % and _ may start one.
    const struct {
        const char *text;
        bool ok;
        const char *name;
        const char *rest;
    } cases[] = {
        {"abcdefghijklm", true, "ABCDEFGHIJ", ""},
        {"ABCDEFGHIJX+1", true, "ABCDEFGHIJ", "+1"},
        {"$1", true, "$1", ""},
        {"%X", true, "%X", ""},
        {"_a.b:", true, "_A.B", ":"},
        {"  \t\v\f\rLoop2 x", true, "LOOP2", " x"},
        {"1A", false, "", "1A"},
        {".A", false, "", ".A"},
        {"   ", false, "", ""},
        {"AB\xC1" "C", true, "AB", "\xC1" "C"},   // a byte above 127 ends a name
        {"\xC1" "A", false, "", "\xC1" "A"},
    };
    for (const auto &c : cases) {
        char *p = SetLine(c.text);
        IDENTIFIER name;
        // The filler makes a missing terminator visible. A failed scan must still store an empty
        // string, since the table expects "" for 1A and not a row of # signs.
        memset(name, '#', sizeof name);
        EXPECT_EQ(ScanName(&p, name, IDENTIFIER_SIZE) != 0, c.ok) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_EQ(Rest(p), c.rest) << c.text;
    }
    // The loop does not clear the letters, so this one check covers all cases: a scan that finds
    // no name fails silently and leaves the error to its caller.
    EXPECT_STREQ(szErrorFlags, "");
}

TEST_F(Scanner, SpanWhiteStopsAtLineFeedTerminatorAndHighBytes)
{
    // The text has no line feed of its own, yet one is expected below, because SetLine supplies
    // it. SpanWhite returns the character it stopped at and leaves the cursor on it, unconsumed.
    char *p = SetLine(" \t\v\f\r");
    EXPECT_EQ(SpanWhite(&p), '\n');
    EXPECT_EQ(*p, '\n');

    char line[] = "  ";
    p = line;
    EXPECT_EQ(SpanWhite(&p), '\0');
    EXPECT_EQ(p, line + 2);

    p = SetLine(" \xA0 x");
    EXPECT_EQ(SpanWhite(&p), '\xA0');
    EXPECT_EQ(p, szSourceText + 1);

    // A carriage return does not end a statement. It is white space, as the first line of this
    // test shows, so text with CR LF line ends still ends at the LF.
    for (char ch : {';', '\n', '\0'}) EXPECT_TRUE(IsEndOfStatement(ch)) << int(ch);
    for (char ch : {' ', 'A', ',', '\r'}) EXPECT_FALSE(IsEndOfStatement(ch)) << int(ch);
}

// ---- Expressions ---------------------------------------------------------------

class Expression : public TarnTest {
protected:
    // The base set-up comes first, so that the symbols go into the state it prepares. A label's
    // value carries its field above the 12 address bits: FAR is 010250, field 1 and address 0250,
    // while HERE is 0300 in field 0.
    void SetUp() override {
        TarnTest::SetUp();
        DefineSymbol("ONE", SYMBOL_EQUATE, 1);
        DefineSymbol("BIG", SYMBOL_EQUATE, 010005);           // wider than a word
        DefineSymbol("HERE", SYMBOL_LABEL, 0300);
        DefineSymbol("FAR", SYMBOL_LABEL, 1 * 010000 + 0250);   // field 1
        DefineSymbol("TWICE", SYMBOL_MULTIPLE, 5);
        DefineSymbol("LONGNAME12", SYMBOL_EQUATE, 7);
    }
};

TEST_F(Expression, EvaluationTable)
{
    // Operators apply strictly from left to right: 3|4-1 is 7-1 = 6, where C would give 3, and
    // 1+2&6 is 3&6 = 2. The cut to 12 bits comes with an operator or a sign, so a lone 10000 stays
    // 010000 while 10000+0 becomes 0. One sign may precede an operand: 2--3 is 5, but --3 fails at
    // its second minus.
    const struct {
        const char *text;
        WORD value;
        bool ok;
        const char *flags;
        const char *rest;
    } cases[] = {
        // operators: one precedence, left to right, 12-bit results
        {"1+2&6", 2, true, "", ""},
        {"6&1+2", 2, true, "", ""},
        {"3|4-1", 6, true, "", ""},
        {"1 + 2 ;c", 3, true, "", ";c"},
        {"-1", 07777, true, "", ""},
        {"0-1", 07777, true, "", ""},
        {"7777+1", 0, true, "", ""},
        {"-0", 0, true, "", ""},
        {"- 5", 07773, true, "", ""},
        {"+5", 5, true, "", ""},
        {"2--3", 5, true, "", ""},
        {"--3", 0, false, "X", "-3"},
        {"10000", 010000, true, "", ""},
        {"10000+0", 0, true, "", ""},
        {"-10000", 0, true, "", ""},
        // character constants
        {"\"A\"", 0101, true, "", ""},
        {"\"\"\"", 042, true, "", ""},
        {"\" \"", 040, true, "", ""},
        {"\";\"", 073, true, "", ""},
        {"\"A ", 0101, false, "X", " "},
        {"-\"A ", 0101, false, "X", " "},      // a failed operand is not negated
        {"\"\xC1\"", 0301, true, "", ""},      // high bytes read unsigned
        {"\"\xFF\"", 0377, true, "", ""},
        // location counter
        {"*", 0200, true, "", ""},
        {".", 0200, true, "", ""},
        {"*+1", 0201, true, "", ""},
        // symbols
        {"ONE", 1, true, "", ""},
        {"one+one", 2, true, "", ""},
        {"BIG", 010005, true, "", ""},
        {"BIG+0", 05, true, "", ""},
        {"HERE", 0300, true, "", ""},
        {"FAR", 0250, true, "F", ""},
        {"FAR+1", 0251, true, "F", ""},
        {"LONGNAME123", 7, true, "", ""},
        {"ONE B", 1, true, "", "B"},
        {"UNDEF", 0, false, "U", ""},
        {"-UNDEF", 0, false, "U", ""},
        {"TWICE", 0, false, "M", ""},
        // failures after an operator keep what came before
        {"ONE+2+UNDEF+3", 3, false, "U", "+3"},
        {"5+19B", 5, false, "N", "B"},
        {"19B", 0, false, "N", "B"},
        {"6&\"A", 6, false, "X", ""},
        {"1+(2)", 1, false, "X", "(2)"},
        {"(1)", 0, false, "X", "(1)"},
        {"1+", 1, false, "X", ""},
        {"", 0, false, "X", ""},
        {";", 0, false, "X", ";"},
        {",", 0, false, "X", ","},
        {"\xC1", 0, false, "X", "\xC1"},
        // a literal yields its address in the pool of the current page
        {"[5]", 0377, true, "", ""},
    };
    for (const auto &c : cases) {
        szErrorFlags[0] = '\0';
        char *p = SetLine(c.text);
        // Unlike ScanNumber, the evaluator stores a result even when it fails: 0 if no operand was
        // complete, otherwise what was reached so far. No row expects this start value back.
        WORD w = 0xBEEF;
        EXPECT_EQ(EvaluateExpression(&p, &w) != 0, c.ok) << c.text;
        EXPECT_EQ(w, c.value) << c.text;
        EXPECT_STREQ(szErrorFlags, c.flags) << c.text;
        // The cursor shows where evaluation gave up, so a caller can go on from there. After
        // ONE+2+UNDEF+3 the undefined name is consumed and "+3" is left. Blanks after a complete
        // expression are skipped: "ONE B" leaves "B" without a blank.
        EXPECT_EQ(Rest(p), c.rest) << c.text;
    }
}

TEST_F(Expression, CharacterConstantCutOffByTheEndOfTheText)
{
    // Without a line end the text stops right after the quote.
    char line1[] = "\"";
    // The array is used directly because SetLine would add a line end, and the case under test is
    // a text without one.
    char *p = line1;
    WORD w = 0xBEEF;
    EXPECT_FALSE(EvaluateExpression(&p, &w));
    EXPECT_EQ(w, 0);
    // The cursor must stay on the terminator. One step further would leave the array, and any
    // later scan would read beyond it.
    EXPECT_EQ(p, line1 + 1);
    EXPECT_STREQ(szErrorFlags, "X");

    szErrorFlags[0] = '\0';
    char line2[] = "\"A";
    p = line2;
    EXPECT_FALSE(EvaluateExpression(&p, &w));
    // The character was read before the closing quote was missed, so its code 0101 is stored
    // although the result is a failure.
    EXPECT_EQ(w, 0101);
    EXPECT_EQ(p, line2 + 2);
    EXPECT_STREQ(szErrorFlags, "X");
}

TEST_F(Expression, LocationCounterFollowsNPC)
{
    nPC = 01234;
    for (const char *text : {"*", "."}) {
        char *p = SetLine(text);
        WORD w = 0;
        EXPECT_TRUE(EvaluateExpression(&p, &w)) << text;
        EXPECT_EQ(w, 01234) << text;
    }
}

TEST_F(Expression, LabelOfTheCurrentFieldRaisesNoF)
{
    // Two expressions stand on one line and the same cursor serves both calls: the first stops
    // before HERE and the second starts there. With field 1 current, FAR passes without a letter
    // and HERE, of field 0, raises F. The letter is a warning here, as the call still succeeds
    // with 0300.
    nField = 1;
    char *p = SetLine("FAR HERE");
    WORD w = 0;
    EXPECT_TRUE(EvaluateExpression(&p, &w));
    EXPECT_EQ(w, 0250);
    EXPECT_STREQ(szErrorFlags, "");

    EXPECT_TRUE(EvaluateExpression(&p, &w));
    EXPECT_EQ(w, 0300);
    EXPECT_STREQ(szErrorFlags, "F");
}

TEST_F(Expression, PseudoOperationNameIsNoValue)
{
    char *p = SetLine("");
    WORD w = 0xBEEF;
    // The name is passed in directly because expression text cannot supply it: ScanName refuses a
    // leading period, and the evaluator takes a lone period as the location counter.
    EXPECT_FALSE(EvaluateSymbol(&p, ".ORG", &w));
    EXPECT_EQ(w, 0);
    EXPECT_STREQ(szErrorFlags, "S");
}

TEST_F(Expression, UndefinedNameIsEnteredAndReferenced)
{
    // The reference made during evaluation takes its line from this global, so an unusual number
    // shows that it was really read.
    nSourceLine = 9;
    char *p = SetLine("NEW");
    WORD w = 0;
    EXPECT_FALSE(EvaluateExpression(&p, &w));
    _SYMBOL *pSym = LookupSymbol("NEW", FALSE);
    // The lookup with FALSE must not enter the name itself. Finding the record therefore proves
    // that the failed evaluation did, which lets the symbol table list the name as undefined.
    ASSERT_NE(pSym, nullptr);
    EXPECT_EQ(pSym->Type, SYMBOL_UNDEFINED);
    ASSERT_NE(pSym->pFirstRef, nullptr);
    EXPECT_EQ(pSym->pFirstRef->nLine, 9);
    EXPECT_FALSE(pSym->pFirstRef->fDefinition);
}

// ---- Instruction encoding --------------------------------------------------------

class Encoding : public TarnTest {
protected:
    void SetUp() override {
        TarnTest::SetUp();
        IntersilMnemonics();
        DefineSymbol("X", SYMBOL_OPDEF, 06000);               // a user opcode
        DefineSymbol("FAR", SYMBOL_LABEL, 1 * 010000 + 0300);   // field 1
    }
};

TEST(OprGroups, ClassifiesByCodeBits)
{
    // Bit 0400 separates group 1 from the others, and bit 0001 then separates group 3 from 2. That
    // is why 07377 is group 1 in spite of its low bit, and 07401 is group 3. A word whose top
    // digit is not 7 yields 0.
    const struct { WORD word; unsigned group; } cases[] = {
        {07000, 1}, {07200, 1}, {07377, 1},
        {07400, 2}, {07402, 2}, {07640, 2}, {07776, 2},
        {07401, 3}, {07421, 3}, {07777, 3},
        {06001, 0}, {01000, 0}, {0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OPRGroup(c.word), c.group) << std::oct << c.word;
    }
}

TEST_F(Encoding, EncodingTable)
{
    // A memory reference is the opcode, 0400 for "@", 0200 for the current page and seven address
    // bits: JMP @0250 at 0200 is 05000+0400+0200+050 = 05650. An unreachable address leaves the
    // opcode and the "@" bit alone. A field goes in at bit 3, so CDF 1 is 06201+010, and a PIE
    // device at bit 4, so READ1 37 adds 0760.
    const struct {
        const char *text;
        WORD pc;
        WORD word;
        bool ok;
        const char *flags;
        const char *rest;
    } cases[] = {
        // memory reference: page zero, current page, "@", 'W'
        {"TAD 0005", 0200, 01005, true, "", ""},
        {"TAD @0005", 0200, 01405, true, "", ""},
        {"TAD @ 5 ;c", 0200, 01405, true, "", ";c"},
        {"JMP 0250", 0200, 05250, true, "", ""},
        {"JMP @0250", 0200, 05650, true, "", ""},
        {"DCA 0400", 0200, 03000, false, "W", ""},
        {"DCA @0400", 0200, 03400, false, "W", ""},
        {"JMP *", 0377, 05377, true, "", ""},
        {"JMP *+1", 0377, 05000, false, "W", ""},
        {"JMP *+1", 07577, 05000, false, "W", ""},
        {"ISZ 7777", 07600, 02377, true, "", ""},
        {"TAD", 0200, 01000, false, "X", ""},
        {"TAD @", 0200, 01400, false, "X", ""},
        {"JMS UNDEF", 0200, 04000, false, "U", ""},
        {"TAD 10005", 0200, 011005, true, "", ""},     // the tape keeps 1005
        {"TAD FAR", 0200, 01300, true, "F", ""},
        {"TAD [5]", 0200, 01377, true, "", ""},
        {"JMP @[4000]", 0200, 05777, true, "", ""},
        {"AND 17+1", 0200, 00020, true, "", ""},
        // user opcode: every memory reference rule
        {"X 0020", 0200, 06020, true, "", ""},
        {"X @20", 0200, 06420, true, "", ""},
        {"X 0400", 0200, 06000, false, "W", ""},
        // operate lists: the OR of every mnemonic, groups checked, CLA exempt
        {"CLA CLL", 0200, 07300, true, "", ""},
        {"SZA CLA", 0200, 07640, true, "", ""},
        {"CLA SZA", 0200, 07640, true, "", ""},
        {"MQL CLA", 0200, 07621, true, "", ""},
        {"SMA CLA SZA", 0200, 07740, true, "", ""},
        {"cla cll cma iac", 0200, 07341, true, "", ""},
        {"IAC SMA", 0200, 07501, true, "O", ""},
        {"CLA IAC SMA", 0200, 07701, true, "O", ""},   // exempt only while CLA alone
        {"CLA TAD 5", 0200, 07200, false, "O", " 5"},
        {"CLA UNDEF", 0200, 07200, false, "O", ""},
        {"CLA+1", 0200, 07201, true, "", ""},
        {"CLA 5", 0200, 07200, true, "", "5"},
        {"CLA CLL ;c", 0200, 07300, true, "", ";c"},
        {"HLT", 0200, 07402, true, "", ""},
        // field instructions
        {"CDF 1", 0200, 06211, true, "", ""},
        {"CIF 7", 0200, 06272, true, "", ""},
        {"CXF 2", 0200, 06223, true, "", ""},
        {"CDF 0", 0200, 06201, true, "", ""},
        {"LEAR 3", 0200, 06236, true, "", ""},
        {"CDF 10", 0200, 0, false, "A", ""},
        {"CDF", 0200, 0, false, "X", ""},
        {"CDF 1+UNDEF", 0200, 0, false, "U", ""},
        // PIE devices 1-31, PIO ports 1-3
        {"READ1 2", 0200, 06040, true, "", ""},
        {"READ1 37", 0200, 06760, true, "", ""},
        {"WRITE2 1", 0200, 06031, true, "", ""},
        {"READ1 0", 0200, 0, false, "A", ""},
        {"READ1 40", 0200, 0, false, "A", ""},
        {"SETPA 1", 0200, 06320, true, "", ""},
        {"RSR 3", 0200, 06377, true, "", ""},
        {"WSR 1", 0200, 06336, true, "", ""},
        {"SETPA 4", 0200, 0, false, "A", ""},
        {"SETPA 0", 0200, 0, false, "A", ""},
        {"SETPA", 0200, 0, false, "X", ""},
        // no operand: the rest of the line is left alone
        {"ION", 0200, 06001, true, "", ""},
        {"ION 5", 0200, 06001, true, "", "5"},
        {"CLSK", 0200, 06131, true, "", ""},
    };
    for (const auto &c : cases) {
        szErrorFlags[0] = '\0';
        nPC = c.pc;
        // The pool grows down from the first word after the page: at 0200 the base is 0400 and the
        // first literal lands on 0377. Setting it for each case lets both [5] and [4000] expect
        // that same address.
        nLiteralBase = static_cast<WORD>((c.pc & PAGE_MASK) + PAGE_SIZE);
        char *p = SetLine(c.text);
        WORD w = 0xBEEF;
        // Success and letters are checked apart because they vary independently: IAC SMA raises O
        // and still yields a usable word, while DCA 0400 raises W and fails.
        EXPECT_EQ(EvaluateExpression(&p, &w) != 0, c.ok) << c.text;
        EXPECT_EQ(w, c.word) << c.text << " got " << std::oct << w;
        EXPECT_STREQ(szErrorFlags, c.flags) << c.text;
        EXPECT_EQ(Rest(p), c.rest) << c.text;
    }
}

// A far address is reached through a pool pointer, @[FAR]; a far pointer
// (already "@") cannot be, and its text names no form that would.
TEST_F(Encoding, OffPageTextsNameOnlyWhatReachesTheWord)
{
    const struct { const char *text; const char *expected; } cases[] = {
        {"JMP 1000", "address 01000 is neither on page zero nor on the current page 00200: use @[1000]"},
        {"TAD @1000", "pointer address 01000 is neither on page zero nor on the current page 00200: move "
                      "the pointer 1000 to page zero or to this page"},
    };
    for (const auto &c : cases) {
        // Clearing through the function, not just the letter buffer, matters here, since the
        // raised messages are counted below and each case must start from none.
        ClearErrorFlags();
        nPC = 0200;
        char *p = SetLine(c.text);
        WORD w = 0;
        EXPECT_FALSE(EvaluateExpression(&p, &w)) << c.text;
        ASSERT_EQ(CountRaised(), 1) << c.text;
        EXPECT_EQ(RaisedLetter(0), 'W') << c.text;
        EXPECT_STREQ(RaisedText(0), c.expected);
    }
}

TEST_F(Encoding, OperateListRecordsEveryMnemonic)
{
    nSourceLine = 4;
    char *p = SetLine("CLA CLL CMA");
    WORD w = 0;
    EXPECT_TRUE(EvaluateExpression(&p, &w));
    // Each mnemonic of the list must be entered in the cross-reference, not just the first, which
    // the evaluator meets as an ordinary symbol before it goes on to the rest.
    for (const char *name : {"CLA", "CLL", "CMA"}) {
        _SYMBOL *pSym = LookupSymbol(name, FALSE);
        ASSERT_NE(pSym, nullptr);
        ASSERT_NE(pSym->pFirstRef, nullptr) << name;
        EXPECT_EQ(pSym->pFirstRef->nLine, 4) << name;
    }
}

TEST_F(Encoding, MemoryReferenceCalledDirectly)
{
    // The push-jump directive encodes through the JMP entry itself.
    _SYMBOL *pJMP = LookupSymbol("JMP", FALSE);
    ASSERT_NE(pJMP, nullptr);
    nPC = 0400;
    // The text starts after the mnemonic, as it would once the name has been scanned. The page is
    // now 0400, so 0410 is a current page address: 05000+0400+0200+010 = 05610.
    char *p = SetLine(" @ 0410");
    WORD w = 0;
    EXPECT_TRUE(EvaluateMRI(&p, pJMP, &w));
    EXPECT_EQ(w, 05610);
}

TEST_F(Encoding, MultiplyDefinedMnemonicIsAnError)
{
    // A label named like a mnemonic spoils the mnemonic for the assembly.
    LookupSymbol("AND", FALSE)->Type = SYMBOL_MULTIPLE;
    char *p = SetLine("AND 5");
    WORD w = 0xBEEF;
    EXPECT_FALSE(EvaluateExpression(&p, &w));
    // The opcode of AND is 0, so a normal "AND 5" would encode as 00005. A result of 0 shows that
    // the operand was not taken in.
    EXPECT_EQ(w, 0);
    EXPECT_STREQ(szErrorFlags, "M");
}
