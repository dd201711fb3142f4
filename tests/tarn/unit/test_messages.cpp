// test_messages.cpp - unit tests of the error letters and their texts.
#include "fixture.h"

#include <string>

class Messages : public TarnTest {};

// Every explained error raises a letter of the table, and its text is
// filled in completely, whatever names it is given.
TEST_F(Messages, EveryTextHasALetterOfTheTableAndExpandsFully)
{
    for (int n = 0; n <= ET_NO_STACK; n++) {
        ClearErrorFlags();
        nErrorCount = 0;
        FlagText(static_cast<ERROR_TEXT>(n), "NAME", "OTHER", 07, 010000);
        ASSERT_EQ(CountRaised(), 1) << n;
        EXPECT_TRUE(IsErrorLetter(RaisedLetter(0))) << n;
        EXPECT_EQ(szErrorFlags[0], RaisedLetter(0)) << n;
        EXPECT_EQ(nErrorCount, 1u) << n;
        std::string text = RaisedText(0);
        EXPECT_EQ(text.find('{'), std::string::npos) << n << ": " << text;
        EXPECT_FALSE(text.empty()) << n;
    }
    // null names read as empty, and the text is cut at its buffer's end
    ClearErrorFlags();
    FlagText(ET_UNDEFINED);
    EXPECT_STREQ(RaisedText(0), "undefined symbol \"\"");
    ClearErrorFlags();
    std::string longName(400, 'N');
    FlagText(ET_OFF_PAGE, longName.c_str(), nullptr, 04200, 0200);
    EXPECT_EQ(std::string(RaisedText(0)).size(), static_cast<size_t>(ERROR_TEXT_SIZE - 1));
}

TEST_F(Messages, NumbersAndNamesTakeTheirForms)
{
    FlagText(ET_OFF_PAGE, "FAR", nullptr, 04200, 0200);
    FlagText(ET_OTHER_FIELD, "SUB1", nullptr, 1, 0);
    FlagText(ET_DEVICE_RANGE, "READ1", nullptr, 040, 31);
    ASSERT_EQ(CountRaised(), 3);
    EXPECT_STREQ(RaisedText(0),
                 "address 04200 is neither on page zero nor on the current page 00200: use @[FAR]");
    EXPECT_STREQ(RaisedText(1), "label \"SUB1\" is in field 1, the current field is 0: name its address with an equate, "
                                "or put .NOWARN F around a deliberate use");
    EXPECT_STREQ(RaisedText(2), "READ1 takes a number 1 to 31, not 0040");
    EXPECT_STREQ(szErrorFlags, "WFA");
}

// One letter a line: the first text raised stays, a repeat is not counted;
// a suppressed letter is neither shown nor counted; other letters refused.
TEST_F(Messages, OneLetterALineSuppressionAndUnknownLetters)
{
    FlagText(ET_UNDEFINED, "A");
    FlagText(ET_UNDEFINED, "B");
    Flag('X');
    Flag('Q');
    Flag('\0');
    EXPECT_STREQ(szErrorFlags, "UX");
    ASSERT_EQ(CountRaised(), 2);
    EXPECT_STREQ(RaisedText(0), "undefined symbol \"A\"");
    EXPECT_STREQ(RaisedText(1), "syntax error");
    EXPECT_EQ(nErrorCount, 2u);

    ClearErrorFlags();
    EXPECT_EQ(CountRaised(), 0);
    IgnoreError('F');
    FlagText(ET_OTHER_FIELD, "SUB1", nullptr, 1, 0);
    Flag('D');
    EXPECT_STREQ(szErrorFlags, "D");
    EXPECT_STREQ(RaisedText(0), "value differs between the passes");
    EXPECT_EQ(nErrorCount, 3u);
    EXPECT_EQ(RaisedLetter(5), '\0');
    EXPECT_STREQ(RaisedText(-1), "");
}

TEST_F(Messages, ExcerptsQuoteTheRestOfTheStatement)
{
    EXPECT_STREQ(Excerpt("JUNK  ; comment\n"), "\"JUNK\"");
    EXPECT_STREQ(Excerpt("  \t\n"), "the end of the line");
    EXPECT_STREQ(Excerpt(""), "the end of the line");
    EXPECT_STREQ(Excerpt("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n"), "\"ABCDEFGHIJKLMNOPQRSTUVWX...\"");
}

// With -e each flagged row is followed by one line per letter, with the
// source's name and the line that made the row (a literal row included).
TEST_F(Messages, ErrorLinesFollowTheirRow)
{
    EnableErrorLines("prog.trn");
    nSourceLine = 12;
    SetLine("\tTDA CHAR");
    char *p = szSourceText;
    WORD w = 0;
    EvaluateExpression(&p, &w);
    testing::internal::CaptureStderr();
    OutputCode(w, TRUE, TRUE);
    nSourceLine = 13;
    FlagText(ET_LITERAL_ON_USED, nullptr, nullptr, 0377, 2);
    WORD nAddress = 0377, nValue = 2;
    List(&nField, &nAddress, &nValue, FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  12U   00200    0000\t\tTDA CHAR\n"
              "prog.trn:12: error U: undefined symbol \"TDA\"\n"
              "    P   00377    0002\n"
              "prog.trn:13: error P: literal 0002 is placed at 00377, a word already used: "
              "its page was left and entered again\n");
}

// Warnings show after the row's error lines, only with -e, and leave the
// count alone; a line keeps at most LINE_WARNINGS of them, and the next
// row starts without any.
TEST_F(Messages, WarningsFollowTheErrorLinesAndAreNotCounted)
{
    nSourceLine = 4;
    SetLine("\tION KCF");
    testing::internal::CaptureStderr();
    Warn(WT_NOT_ASSEMBLED, "\"KCF\"");
    List(nullptr, nullptr, nullptr, TRUE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // without -e: nothing

    EnableErrorLines("prog.trn");
    for (int i = 0; i < LINE_WARNINGS + 3; i++) {
        Warn(WT_NUMBER_COMMENT);
    }
    Flag('U');
    EXPECT_EQ(CountWarnings(), LINE_WARNINGS);
    testing::internal::CaptureStderr();
    List(nullptr, nullptr, nullptr, TRUE);
    List(nullptr, nullptr, nullptr, TRUE);
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nErrorCount, 1u);
    std::string expected = "   4U                \t\tION KCF\nprog.trn:4: error U: undefined symbol\n";
    for (int i = 0; i < LINE_WARNINGS; i++) {
        expected += "prog.trn:4: warning: "
                    "the comment begins with a number, which is not assembled: \";\" starts a comment here, "
                    "not a new statement as in PAL (several words: .DATA A, B, C)\n";
    }
    EXPECT_EQ(console, expected);
    EXPECT_EQ(CountWarnings(), 0);
}

// .NOPAL's kinds: each name stands for its warning; a suppressed warning is
// not recorded until the suppression ends, and the pass's reset ends it.
TEST_F(Messages, SuppressedWarningsAreNotRecorded)
{
    EXPECT_EQ(FindWarningKind("SIDE"), WT_NOT_ASSEMBLED);
    EXPECT_EQ(FindWarningKind("ORIGIN"), WT_PAL_ORIGIN);
    EXPECT_EQ(FindWarningKind("COMMENT"), WT_NUMBER_COMMENT);
    EXPECT_EQ(FindWarningKind("side"), -1);
    EXPECT_EQ(FindWarningKind("F"), -1);

    IgnoreWarning(WT_NUMBER_COMMENT);
    Warn(WT_NUMBER_COMMENT);
    Warn(WT_PAL_ORIGIN, "300");
    ASSERT_EQ(CountWarnings(), 1);
    EXPECT_EQ(std::string(WarningText(0)).find("PAL's origin *300"), 0u);
    ClearErrorFlags();
    ClearIgnoredWarnings();
    Warn(WT_NUMBER_COMMENT);
    EXPECT_EQ(CountWarnings(), 1);

    ClearErrorFlags();
    IgnoreWarning(WT_NOT_ASSEMBLED);
    ResetMessages();
    Warn(WT_NOT_ASSEMBLED, "\"B\"");
    EXPECT_EQ(CountWarnings(), 1);
}

// A name longer than a symbol keeps is shown as the line wrote it, with
// what it was cut to; a short name, and a text field that is no name of
// the line, stay as they are; the line's letters forget the long names.
TEST_F(Messages, LongNamesShowAsWrittenWithTheirCut)
{
    char *p = SetLine("\tTAD No_Board_Selected+SHORT");
    p += 5;
    WORD w = 0;
    EXPECT_FALSE(EvaluateExpression(&p, &w));
    ASSERT_EQ(CountRaised(), 1);
    EXPECT_STREQ(RaisedText(0), "undefined symbol \"No_Board_Selected\" (names are cut to 10 characters: NO_BOARD_S)");
    FlagText(ET_MULTIPLE, "SHORT");
    EXPECT_STREQ(RaisedText(1), "symbol \"SHORT\" is defined more than once");

    ClearErrorFlags();
    FlagText(ET_UNDEFINED, "NO_BOARD_S");
    EXPECT_STREQ(RaisedText(0), "undefined symbol \"NO_BOARD_S\"");
}
