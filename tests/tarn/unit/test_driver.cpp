// test_driver.cpp - unit tests of the driver: command line, file names,
// source lines, statement classification.
#include "fixture.h"

#include <random>

#include "inputs.h"

#include <string>
#include <vector>

// ---- Command line ----------------------------------------------------------

struct OptionCase {
    std::vector<const char *> args;
    bool ok;
    const char *source, *list, *binary;
};

TEST(CommandLine, ParseOptionsTable)
{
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
        // -D and -I take the next argument, any number of times
        {{"-D", "FULL", "-D", "RAM=7600", "-D", "N=-1", "-D", "S=12.", "s"}, true, "s", "", ""},
        {{"-I", "inc", "-I", "-l", "s"}, true, "s", "", ""},
        {{"s", "-D"}, false, "s", "", ""},
        {{"s", "-I"}, false, "s", "", ""},
        {{"-DFULL", "s"}, false, "", "", ""},
        // what a definition line would refuse: no name, no number, twice
        {{"-D", "9X", "s"}, false, "", "", ""},
        {{"-D", "A B", "s"}, false, "", "", ""},
        {{"-D", "=5", "s"}, false, "", "", ""},
        {{"-D", "X=", "s"}, false, "", "", ""},
        {{"-D", "X=8B", "s"}, false, "", "", ""},
        {{"-D", "X=5 ", "s"}, false, "", "", ""},
        {{"-D", "X=Y", "s"}, false, "", "", ""},
        {{"-D", "X", "-D", "X=2", "s"}, false, "", "", ""},
    };
    for (const auto &c : cases) {
        std::vector<char *> argv{const_cast<char *>("tarn")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        std::string where;
        for (const char *a : c.args) where += std::string(a) + " ";
        testing::internal::CaptureStderr();   // a refused -D says why there
        EXPECT_EQ(ParseOptions(static_cast<int>(argv.size() - 1), argv.data()) != 0, c.ok) << where;
        EXPECT_STREQ(szSourceName, c.source) << where;
        EXPECT_STREQ(szListFile, c.list) << where;
        EXPECT_STREQ(szBinaryFile, c.binary) << where;
        std::string said = testing::internal::GetCapturedStderr();
        if (!c.ok && !c.args.empty() && std::string(c.args[0]) == "-D") {
            EXPECT_EQ(said.rfind("TARN - -D ", 0), 0u) << where << said;
        }
    }
}

TEST(CommandLine, OverlongNameIsRefusedWithItsMessage)
{
    std::string longName(300, 'a');
    char *argv1[] = {const_cast<char *>("tarn"), &longName[0], nullptr};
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
        STRING name;
        snprintf(name, sizeof name, "%s", c.name);
        EXPECT_TRUE(DefaultFile(name, c.related, c.type));
        EXPECT_STREQ(name, c.result) << c.name;
    }
}

TEST(FileNames, DefaultFileRefusesWhatDoesNotFit)
{
    STRING name = "";
    std::string related = "/" + std::string(250, 'd') + "/prog.trn";
    EXPECT_FALSE(DefaultFile(name, related.c_str(), ".lst"));
    EXPECT_STREQ(name, "");   // left as it was
}

// ---- Source lines ----------------------------------------------------------

// Every line of a text, each line that was cut marked with a trailing
// "<cut>", and beside it the marks noted for each line.
static std::vector<std::string> ReadAll(const std::string &content, std::vector<int> *pMarks = nullptr)
{
    FILE *f = tmpfile();
    fwrite(content.data(), 1, content.size(), f);
    rewind(f);
    ResetSourceReader();
    std::vector<std::string> lines;
    STRING line;
    BOOLEAN fCut = FALSE;
    while (ReadSourceLine(f, line, STRING_SIZE, &fCut)) {
        lines.emplace_back(std::string(line) + (fCut ? "<cut>" : ""));
        if (pMarks != nullptr) pMarks->push_back(nLineMarks);
    }
    fclose(f);
    return lines;
}

TEST(SourceLines, LineEndsAndEndOfFile)
{
    EXPECT_EQ(ReadAll("A\r\nB\nC"), (std::vector<std::string>{"A\n", "B\n", "C"}));
    EXPECT_EQ(ReadAll("A\rB\n"), (std::vector<std::string>{"A\rB\n"}));   // a lone CR is no line end
    EXPECT_EQ(ReadAll("A\nB\x1a" "C\nD\n"), (std::vector<std::string>{"A\n", "B"}));
    EXPECT_EQ(ReadAll("\x1a" "A\n"), (std::vector<std::string>{}));
    EXPECT_EQ(ReadAll(""), (std::vector<std::string>{}));
    EXPECT_EQ(ReadAll("\n\n"), (std::vector<std::string>{"\n", "\n"}));
}

// The digest of a text as the reader reads it in a pass.
static uint64_t DigestOf(const std::string &content)
{
    ResetSourcePass();
    ReadAll(content);
    return nSourceDigest;
}

// The pass check rests on this: one changed byte anywhere (in a whole
// word of either lane or among the last bytes short of a word), or a high
// bit changed in two words of one lane, gives another digest.
TEST(SourceLines, TheDigestSeesEveryByte)
{
    const std::string text = "\tTAD A\nB,\tJMP B\n\t.ORG 200\nC=7\n; end of it\n";
    const uint64_t nBase = DigestOf(text);
    EXPECT_EQ(DigestOf(text), nBase);
    for (size_t i = 0; i < text.size(); i++) {
        for (char bit : {'\x01', '\x80'}) {
            std::string changed = text;
            changed[i] = static_cast<char>(changed[i] ^ bit);
            EXPECT_NE(DigestOf(changed), nBase) << "byte " << i << " bit " << static_cast<int>(bit & 0xFF);
        }
    }
    std::string twice = text;
    twice[7] = static_cast<char>(twice[7] ^ 0x80);
    twice[23] = static_cast<char>(twice[23] ^ 0x80);
    EXPECT_NE(DigestOf(twice), nBase);
    EXPECT_NE(DigestOf(text + "\n"), nBase);
}

TEST(SourceLines, ALongLineIsOneLineCutAt255)
{
    const std::string x255(255, 'x');
    const struct { std::string text; std::vector<std::string> lines; } cases[] = {
        // the tail of a long line is dropped up to its line end, whatever that is
        {std::string(300, 'x') + "\r\nB\n", {x255 + "<cut>", "B\n"}},
        {std::string(300, 'x') + "\nB\n", {x255 + "<cut>", "B\n"}},
        {std::string(256, 'x') + "\n", {x255 + "<cut>"}},
        {std::string(300, 'x'), {x255 + "<cut>"}},
        {std::string(300, 'x') + "\x1a" "B\n", {x255 + "<cut>"}},
        {x255 + "\rB\nC\n", {x255 + "<cut>", "C\n"}},     // a lone CR is text
        // exactly 255 characters fit: the line end goes with them, nothing is cut
        {x255 + "\r\nZ\n", {x255, "Z\n"}},
        {x255 + "\nZ\n", {x255, "Z\n"}},
        {x255, {x255}},
        // 254 characters and CR LF fit as one line
        {std::string(254, 'y') + "\r\n", {std::string(254, 'y') + "\n"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReadAll(c.text), c.lines) << c.text.substr(250);
    }

    // a CR LF pair split across two blocks of the reader is still one line end
    std::string big;
    for (int i = 0; i < 655; i++) big += std::string(98, 'x') + "\r\n";
    big += std::string(35, 'y') + "\r\nz\n";
    ASSERT_EQ(big.find("\r\nz"), 65535u);
    auto lines = ReadAll(big);
    ASSERT_EQ(lines.size(), 657u);
    EXPECT_EQ(lines[655], std::string(35, 'y') + "\n");
    EXPECT_EQ(lines[656], "z\n");

    // the dropped tail of a line may run across blocks of the reader
    std::string across = std::string(65530, 'a') + "\n" + std::string(300, 'b') + "\r\nc\n";
    lines = ReadAll(across);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(255, 'a') + "<cut>");
    EXPECT_EQ(lines[1], std::string(255, 'b') + "<cut>");    // its tail crosses the block end
    EXPECT_EQ(lines[2], "c\n");
}

// The line rules read byte by byte: CR LF is one line end and a lone CR
// is text, Ctrl-Z ends the text, a line keeps its first 255 characters
// and drops the rest up to its line end (a form feed there still marks
// it). Each line as ReadAll shows it, and its marks.
static std::vector<std::string> ModelLines(const std::string &t, std::vector<int> *pMarks)
{
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        std::string line;
        int marks = 0;
        while (line.size() < 255 && i < t.size() && t[i] != '\x1a') {
            char c = t[i++];
            if (c == '\r' && i < t.size() && t[i] == '\n') {
                i++;
                c = '\n';
            }
            line += c;
            marks |= (c == '\f') ? MARK_FORM_FEED : (c == '=') ? MARK_EQUALS : (c == ':') ? MARK_COLON : 0;
            if (c == '\n') {
                break;
            }
        }
        bool cut = false;
        if (line.size() == 255 && line.back() != '\n') {
            while (i < t.size() && t[i] != '\x1a') {
                char c = t[i++];
                if (c == '\n') {
                    break;
                }
                if (c == '\f') {
                    marks |= MARK_FORM_FEED;
                }
                if (c == '\r' && i < t.size() && t[i] == '\n') {
                    i++;
                    break;
                }
                cut = true;
            }
        }
        if (line.empty()) {
            return out;
        }
        out.push_back(line + (cut ? "<cut>" : ""));
        pMarks->push_back(marks);
    }
}

// Texts of random lines, most of them plain, of every length around the
// reader's steps and its limit of 255, over several of its blocks: each
// line and its marks as the byte-by-byte rules give them.
TEST(SourceLines, RandomTextsReadAsTheRulesSay)
{
    const char plain[] = "abcXYZ019 \t;.,+-";
    const char watched[] = "\r\n\f=:";
    for (unsigned seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(seed);
        std::string text;
        while (text.size() < 200000) {
            size_t length = (rng() % 4 == 0) ? 230 + rng() % 40 : rng() % 40;
            for (size_t k = 0; k < length; k++) {
                unsigned r = rng() % 64;
                text += (r == 0) ? watched[rng() % 5] : plain[rng() % (sizeof plain - 1)];
            }
            text += (rng() % 8 == 0) ? "\r\n" : "\n";
        }
        if (seed % 2 == 0) {
            text += "tail without a line end";
        }
        if (seed == 5) {
            text.insert(150000, 1, '\x1a');
        }
        std::vector<int> marks, modelMarks;
        std::vector<std::string> lines = ReadAll(text, &marks);
        std::vector<std::string> expected = ModelLines(text, &modelMarks);
        ASSERT_EQ(lines.size(), expected.size()) << "seed " << seed;
        for (size_t i = 0; i < lines.size(); i++) {
            ASSERT_EQ(lines[i], expected[i]) << "seed " << seed << " line " << i;
            ASSERT_EQ(marks[i], modelMarks[i]) << "seed " << seed << " line " << i;
        }
    }
}

// The marks say which of form feed, "=" and ":" each line holds, whichever
// way the line was cut: at a CR, in pieces of 255, across the reader's blocks.
TEST(SourceLines, MarksNoteTheDecidingCharacters)
{
    constexpr int FF = MARK_FORM_FEED, EQ = MARK_EQUALS, CO = MARK_COLON;
    std::vector<int> marks;
    ReadAll("A\n\fB\nX=1\nL: M: TAD\n\f= :\nN\nP:\n", &marks);
    EXPECT_EQ(marks, (std::vector<int>{0, FF, EQ, CO, FF | EQ | CO, 0, CO}));

    marks.clear();   // a lone CR takes the careful path; Ctrl-Z ends after the mark
    ReadAll("A=\rB:\r\nC\nD:\x1a" "E=\n", &marks);
    EXPECT_EQ(marks, (std::vector<int>{EQ | CO, 0, CO}));

    marks.clear();   // a cut line has the marks of the part kept
    ReadAll(std::string(200, 'x') + "=" + std::string(100, 'x') + ":\n", &marks);
    EXPECT_EQ(marks, (std::vector<int>{EQ}));

    marks.clear();   // a line across two blocks: the marks of both parts
    std::string big;
    for (int i = 0; i < 655; i++) big += std::string(98, 'x') + "\r\n";
    big += std::string(30, 'y') + "=yyyy:\r\nz\n";
    ASSERT_EQ(big.find(":"), 65535u);
    ReadAll(big, &marks);
    ASSERT_EQ(marks.size(), 657u);
    EXPECT_EQ(marks[654], 0);
    EXPECT_EQ(marks[655], EQ | CO);
    EXPECT_EQ(marks[656], 0);
}

// ---- Statements ------------------------------------------------------------

class Statements : public TarnTest {};

TEST_F(Statements, FormFeedsAreRemovedAndStartAPage)
{
    SetLine("\fA\f: B");
    EXPECT_TRUE(CheckFormFeed());
    EXPECT_STREQ(szSourceText, "A: B\n");
    SetLine("A: B");
    EXPECT_FALSE(CheckFormFeed());
    EXPECT_STREQ(szSourceText, "A: B\n");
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
    EXPECT_EQ(pX->Type, SYMBOL_MULTIPLE);
    EXPECT_EQ(pX->Value, 5);

    SetLine("LABEL: X = 5");
    EXPECT_FALSE(CheckDefinition());

    StartPass(2);
    SetLine("Y = 5 Z");
    EXPECT_TRUE(CheckDefinition());
    EXPECT_STREQ(szErrorFlags, "");   // cleared by List
    EXPECT_NE(ListingText().find("   1X            0005\tY = 5 Z\n"), std::string::npos) << ListingText();
    SetLine("X = 6");
    EXPECT_TRUE(CheckDefinition());
    EXPECT_NE(ListingText().find("   1S            0006\tX = 6\n"), std::string::npos) << ListingText();
}

TEST_F(Statements, LabelsTakeTheLocation)
{
    StartPass(1);
    nField = 1;
    nPC = 0234;
    char *p = SetLine("A: B :C: TAD X");
    EXPECT_TRUE(CheckLabel(&p));
    EXPECT_STREQ(p, " TAD X\n");
    for (const char *name : {"A", "B", "C"}) {
        _SYMBOL *pSym = LookupSymbol(name, FALSE);
        ASSERT_NE(pSym, nullptr) << name;
        EXPECT_EQ(pSym->Type, SYMBOL_LABEL);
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
    EXPECT_TRUE(pFoo->pFirstRef->fDefinition);
    char *p = SetLine("TAD X");
    EXPECT_FALSE(CheckPseudoOp(&p));
}


// ---- Whole runs ------------------------------------------------------------

static std::string ReadFile(const std::string &name)
{
    std::string out;
    FILE *f = fopen(name.c_str(), "rb");
    if (f == nullptr) {
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
    }
    fclose(f);
    return out;
}

// The clock fields of the page headers, which may differ between two runs.
static std::string MaskClock(std::string text)
{
    const std::string marker = " GKW ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t end = text.find("Page", at);
        for (size_t i = at + marker.size(); i < end && i < text.size(); i++) {
            if (text[i] >= '0' && text[i] <= '9') {
                text[i] = '#';
            }
        }
    }
    return text;
}

// Every owner resets its own state at the start of a run, so a second run
// in the same process writes what the first one did: page 1 first, the
// source's own title, the same tape.
TEST(WholeRun, TwoRunsInOneProcessWriteTheSameFiles)
{
    char szDir[] = "/tmp/tarn_unit_run_XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    std::string dir = szDir;
    std::string src = dir + "/two.trn";
    FILE *f = fopen(src.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("\t.TITLE Twice\n\t.HM6120\n\t.STACK 1,2,3,4\nL:\tTAD [5]\n\t.PUSH\n"
          "\tJMP L\n\t.NOWARN U\n\tTAD NOWHERE\n\t.FIELD 1\n\tCLA\n", f);
    fclose(f);

    std::string lst[2], bin[2], err[2];
    for (int run = 0; run < 2; run++) {
        std::string l = dir + "/run" + std::to_string(run) + ".lst";
        std::string b = dir + "/run" + std::to_string(run) + ".bin";
        char *argv[] = {const_cast<char *>("tarn"), const_cast<char *>("-l"), &l[0],
                        const_cast<char *>("-b"), &b[0], &src[0], nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunTarn(6, argv), 0);
        err[run] = testing::internal::GetCapturedStderr();
        lst[run] = MaskClock(ReadFile(l));
        bin[run] = ReadFile(b);
        unlink(l.c_str());
        unlink(b.c_str());
    }
    unlink(src.c_str());
    rmdir(szDir);

    EXPECT_NE(lst[0].find("Page   1\nTwice"), std::string::npos) << lst[0].substr(0, 300);
    EXPECT_EQ(lst[0], lst[1]);
    EXPECT_FALSE(bin[0].empty());
    EXPECT_EQ(bin[0], bin[1]);
    EXPECT_EQ(err[0], err[1]);
}

// ---- Included files and conditionals -----------------------------------------

class Passes : public TarnTest {};

static void WriteText(const std::string &name, const char *text)
{
    FILE *f = fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
}

// Pass 2 reads the lines pass 1 read and skips the ones it skipped, also
// where it would choose otherwise: a name of an .IF defined further down is
// known in pass 2, and a guard's name is defined from pass 1 on.
TEST_F(Passes, BothPassesReadTheSameLines)
{
    char szDir[] = "/tmp/tarn_unit_inc_XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    std::string dir = szDir;
    WriteText(dir + "/guard.inc", "\t.IFNDEF GUARD\nGUARD = 1\n\t.ENDIF\n");
    WriteText(dir + "/main.trn",
              "\t.INCLUDE \"guard.inc\"\n\t.IF LATER\n\tCLA\n\t.ENDIF\n"
              "\t.INCLUDE \"guard.inc\"\nLATER = 1\nEND:\n");
    std::string main = dir + "/main.trn";
    OpenSource(main.c_str());
    PASS_TRACE first;
    AssembleBothPasses(&first);

    EXPECT_EQ(first.nLines, 13u);     // 7 of main.trn, 3 of guard.inc twice
    EXPECT_EQ(first.nSkipped, 2u);    // CLA, and GUARD = 1 the second time
    EXPECT_EQ(passTrace.nLines, first.nLines);
    EXPECT_EQ(passTrace.nSkipped, first.nSkipped);
    EXPECT_EQ(passTrace.nDigest, first.nDigest);
    // Both passes put END at the same place: nothing moved it.
    _SYMBOL *pEnd = LookupSymbol("END", FALSE);
    ASSERT_NE(pEnd, nullptr);
    EXPECT_EQ(pEnd->Value, 0200);
    EXPECT_EQ(nIncludeDepth, 0);
    EXPECT_EQ(ListingText().find(" D "), std::string::npos);

    unlink((dir + "/guard.inc").c_str());
    unlink(main.c_str());
    rmdir(szDir);
}

// Past 64 open conditionals the 65th is Z and none of its lines are
// assembled, up to its own .ENDIF; the ones around it go on as before.
TEST_F(Passes, ConditionalsNestedTooDeeplyAreSkipped)
{
    char szDir[] = "/tmp/tarn_unit_nest_XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    std::string main = std::string(szDir) + "/deep.trn";
    std::string text;
    for (int i = 0; i < MAX_CONDITIONS + 1; i++) text += "\t.IF 1\n";
    text += "INNER:\tCLA\n\t.ENDIF\nOUTER:\tCLL\n";
    for (int i = 0; i < MAX_CONDITIONS; i++) text += "\t.ENDIF\n";
    WriteText(main, text.c_str());
    OpenSource(main.c_str());
    std::string console = AssembleBothPasses();

    EXPECT_EQ(LookupSymbol("INNER", FALSE), nullptr);
    _SYMBOL *pOuter = LookupSymbol("OUTER", FALSE);
    ASSERT_NE(pOuter, nullptr);
    EXPECT_EQ(pOuter->Type, SYMBOL_LABEL);
    EXPECT_EQ(nErrorCount, 1u);     // the 65th .IF; every .ENDIF found its own
    EXPECT_NE(console.find("  65Z"), std::string::npos) << console;

    unlink(main.c_str());
    rmdir(szDir);
}
