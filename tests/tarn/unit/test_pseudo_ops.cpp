// test_pseudo_ops.cpp - unit tests of the directives: location counter and
// fields, data and text words, user opcodes, title, suppression, stack words.
#include "fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// One listing row, split into its columns.
struct Row {
    std::string flags;   // columns 5-8, blanks removed
    std::string loc;     // field and address, or empty
    std::string code;    // the code column, or empty
    bool source;         // the row carries the source text
    std::string text;    // the source text, without its line end
};

std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<Row> Rows(const std::string &listing)
{
    std::vector<Row> rows;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (line.size() < 21) line.resize(21, ' ');
        Row r;
        r.flags = Trim(line.substr(4, 4));
        r.loc = Trim(line.substr(8, 5));
        r.code = Trim(line.substr(17, 4));
        r.source = line.size() > 21 && line[21] == '\t';
        r.text = r.source ? line.substr(22) : "";
        rows.push_back(r);
    }
    return rows;
}

std::vector<WORD> Values(const std::vector<TapeWord> &words)
{
    std::vector<WORD> out;
    for (const auto &w : words) out.push_back(w.word);
    return out;
}

// Shape of a clock text: '9' stands for a digit, 'M' for a month name.
bool ClockShape(const std::string &text, const std::string &shape)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    size_t t = 0;
    for (char want : shape) {
        if (want == 'M') {
            bool found = false;
            for (const char *m : months) found = found || text.compare(t, 3, m) == 0;
            if (!found) return false;
            t += 3;
        } else if (want == '9') {
            if (t >= text.size() || text[t] < '0' || text[t] > '9') return false;
            t++;
        } else {
            if (t >= text.size() || text[t] != want) return false;
            t++;
        }
    }
    return t == text.size();
}

struct Handler {
    const char *name;
    void (*fn)(char *);
};

const Handler kHandlers[] = {
    {"ORG", DotORG},       {"PAGE", DotPAGE},   {"FIELD", DotFIELD},   {"END", DotEND},
    {"BLOCK", DotBLOCK},   {"VECTOR", DotVECTOR}, {"DATA", DotDATA},   {"ASCIZ", DotASCIZ},
    {"TEXT", DotTEXT},     {"SIXBIT", DotSIXBIT}, {"OPDEF", DotOPDEF}, {"TITLE", DotTITLE},
    {"NOWARN", DotNOWARN}, {"STACK", DotSTACK}, {"PUSH", DotPUSH},     {"POP", DotPOP},
    {"PUSHJ", DotPUSHJ},   {"POPJ", DotPOPJ},     {"PALTEXT", DotPALTEXT}, {"NOPAL", DotNOPAL},
    {"PHASE", DotPHASE},   {"ENDPHASE", DotENDPHASE}, {"ERROR", DotERROR}, {"WARNING", DotWARNING},
};

}  // namespace

// Runs whole directive lines: the line becomes the source text and its
// handler gets the text after the name, as the statement loop does.
class Directives : public TarnTest {
protected:
    void Do(const char *line)
    {
        char *p = SetLine(line);
        while (*p == ' ') p++;
        ASSERT_EQ(*p, '.') << line;
        p++;
        std::string name;
        while ((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) name += *p++;
        for (const auto &h : kHandlers) {
            if (name == h.name) {
                h.fn(p);
                return;
            }
        }
        FAIL() << "no handler for " << line;
    }

    std::vector<Row> ListedRows() { return Rows(ListingText()); }

    void DefineLabel(const char *name, int32_t value)
    {
        _SYMBOL *pSym = LookupSymbol(name, TRUE);
        ASSERT_NE(pSym, nullptr);
        pSym->Type = SYMBOL_LABEL;
        pSym->Value = value;
    }

    // A pending literal pool: the values from base up to the page end.
    void SetPool(WORD base, std::vector<WORD> values)
    {
        nLiteralBase = base;
        for (size_t i = 0; i < values.size(); i++) {
            anLiteralData[(base + i) & 0177] = values[i];
        }
    }
};

// ---- Location directives ---------------------------------------------------

class LocationDirectives : public Directives {};

struct MoveCase {
    WORD startPC;
    const char *line;
    WORD pc, field;
    const char *flags;
    const char *loc;     // listed location after the move
};

TEST_F(LocationDirectives, OrgPageAndFieldMoveTheCounter)
{
    const MoveCase cases[] = {
        {0200, ".ORG 7777", 07777, 0, "", "07777"},
        {0200, ".ORG 10000", 0200, 0, "A", "00200"},
        {0200, ".ORG 400 junk", 0200, 0, "X", "00200"},
        {0200, ".ORG", 0200, 0, "X", "00200"},
        {0300, ".ORG 350 ; comment", 0350, 0, "", "00350"},
        {0200, ".PAGE", 0200, 0, "", "00200"},
        {0201, ".PAGE", 0400, 0, "", "00400"},
        {07601, ".PAGE", 0, 0, "", "00000"},
        {0200, ".PAGE 3", 0600, 0, "", "00600"},
        {0200, ".PAGE 40", 0200, 0, "A", "00200"},
        {0200, ".PAGE 1003", 0600, 0, "", "00600"},
        {0200, ".PAGE 3 x", 0200, 0, "X", "00200"},
        {0200, ".FIELD 1", 0200, 1, "", "10200"},
        {0345, ".FIELD 0", 0200, 0, "", "00200"},
        {0200, ".FIELD 10", 0200, 0, "A", "00200"},
        {0200, ".FIELD 2 x", 0200, 0, "X", "00200"},
    };
    for (const auto &c : cases) {
        StartPass(2);
        long before = static_cast<long>(ListingText().size());
        nPC = c.startPC;
        nLiteralBase = static_cast<WORD>((c.startPC & 07600) + 0200);
        Do(c.line);
        EXPECT_EQ(nPC, c.pc) << c.line;
        EXPECT_EQ(nField, c.field) << c.line;
        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows[0].flags, c.flags) << c.line;
        EXPECT_EQ(rows[0].loc, c.loc) << c.line;
        EXPECT_EQ(rows[0].code, "") << c.line;
        EXPECT_EQ(rows[0].text, c.line);
    }
}

TEST_F(LocationDirectives, FieldPunchesItsSettingInPassTwoOnly)
{
    StartPass(1);
    Do(".FIELD 3");
    EXPECT_EQ(nField, 3);
    EXPECT_EQ(TapeBytes(), "");
    StartPass(2);
    Do(".FIELD 3");
    // the tape's first item: an origin (0200) goes before the setting
    const std::string first("\102\000\330", 3);
    EXPECT_EQ(TapeBytes(), first);
    Do(".FIELD 9");            // decimal 9: refused, no frame
    EXPECT_EQ(TapeBytes(), first);
    EXPECT_EQ(nField, 3);
    Do(".FIELD 2");            // no longer the first item: the setting alone
    EXPECT_EQ(TapeBytes(), first + "\320");
}

TEST_F(LocationDirectives, FieldPlacesPendingLiteralsFirst)
{
    // On page 1 the pool goes out in the old field, before the field setting.
    nPC = 0250;
    SetPool(0377, {05});
    Do(".FIELD 1");
    auto rows = ListedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].loc, "00377");
    EXPECT_EQ(rows[0].code, "0005");
    EXPECT_EQ(rows[1].loc, "10200");
    EXPECT_EQ(TapeWords(TapeBytes()), (std::vector<TapeWord>{{0377, 05}}));
    EXPECT_EQ(nLiteralBase, 0400);
}

TEST_F(LocationDirectives, FieldOnPageZeroPlacesLiteralsInTheNewField)
{
    nPC = 0050;
    SetPool(0177, {07});
    Do(".FIELD 1");
    auto rows = ListedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].loc, "10177");
    EXPECT_EQ(rows[1].loc, "10200");
    EXPECT_EQ(TapeWords(TapeBytes()), (std::vector<TapeWord>{{010177, 07}}));
}

struct BlockCase {
    WORD startPC, base;
    const char *line;
    WORD pc;
    const char *flags;
    unsigned marked;     // words marked from startPC on
};

TEST_F(LocationDirectives, BlockReservesUpToThePool)
{
    const BlockCase cases[] = {
        {0200, 0400, ".BLOCK 200", 0400, "", 0200},
        {0200, 0400, ".BLOCK 201", 0400, "P", 0200},
        {0200, 0400, ".BLOCK 5 junk", 0200, "", 0},
        {0200, 0377, ".BLOCK 177", 0377, "", 0177},
        {0200, 0377, ".BLOCK 200", 0377, "P", 0177},
        {0377, 0377, ".BLOCK 1", 0377, "P", 0},
        {0200, 0400, ".BLOCK 0", 0200, "", 0},
        {0200, 0400, ".BLOCK 7777", 0400, "P", 0200},
        {0200, 0400, ".BLOCK", 0200, "X", 0},           // the evaluator's own letter
        // code that ran exactly to the page end: the block opens the new page
        {0400, 0400, ".BLOCK 10", 0410, "", 010},
    };
    for (const auto &c : cases) {
        StartPass(2);
        ClearBitMap();
        long before = static_cast<long>(ListingText().size());
        nPC = c.startPC;
        nLiteralBase = c.base;
        Do(c.line);
        EXPECT_EQ(nPC, c.pc) << c.line;
        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows[0].flags, c.flags) << c.line;
        char loc[8];
        snprintf(loc, sizeof loc, "0%04o", c.startPC);
        EXPECT_EQ(rows[0].loc, loc) << c.line;
        // exactly the reserved words are marked, and nothing is punched
        unsigned marked = 0;
        for (unsigned a = 0; a < 010000; a++) {
            if (abBitMap[a / 8] & (1u << (a % 8))) {
                EXPECT_GE(a, c.startPC) << c.line;
                EXPECT_LT(a, c.startPC + c.marked) << c.line;
                marked++;
            }
        }
        EXPECT_EQ(marked, c.marked) << c.line;
    }
    EXPECT_EQ(TapeBytes(), "");
}

TEST_F(LocationDirectives, EndPlacesPendingLiteralsBeforeItsLine)
{
    Do(".END");                 // nothing pending: nothing moves
    EXPECT_EQ(nPC, 0200);
    EXPECT_EQ(nLiteralBase, 0400);

    nPC = 0423;
    SetPool(0576, {01, 02});
    Do(".END junk");
    EXPECT_EQ(nPC, 0600);
    EXPECT_EQ(nLiteralBase, 01000);
    auto rows = ListedRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, ".END");
    EXPECT_EQ(rows[0].loc, "");
    EXPECT_EQ(rows[1].loc, "00576");
    EXPECT_EQ(rows[1].code, "0001");
    EXPECT_EQ(rows[1].flags, "");
    EXPECT_EQ(rows[2].loc, "00577");
    EXPECT_EQ(rows[2].code, "0002");
    // the directive's own line comes last and carries its letter
    EXPECT_EQ(rows[3].text, ".END junk");
    EXPECT_EQ(rows[3].flags, "X");
    EXPECT_EQ(rows[3].loc, "");
    EXPECT_EQ(rows[3].code, "");
    EXPECT_EQ(TapeWords(TapeBytes()), (std::vector<TapeWord>{{0576, 01}, {0577, 02}}));
}

struct VectorCase {
    uint16_t cpu;
    WORD startPC, base;
    const char *line;
    const char *flags;
    const char *code;    // the start address as listed
    WORD newBase;
    std::vector<TapeWord> pool;   // the last page's pool once placed
};

TEST_F(LocationDirectives, VectorPlacesTheStartJumpAt7777)
{
    const VectorCase cases[] = {
        {6120, 0200, 0400, ".VECTOR 7700", "", "7700", 07777, {{07777, 05300}}},
        {6120, 0200, 0400, ".VECTOR 200", "", "0200", 07776, {{07776, 0200}, {07777, 05776}}},
        {6100, 07650, 010000, ".VECTOR 7601", "", "7601", 07777, {{07777, 05201}}},
        {0, 0200, 0400, ".VECTOR 200", "Z", "0200", 07776, {{07776, 0200}, {07777, 05776}}},
        // a pool already on the last page: 'P', and the vector overwrites it
        {6120, 07650, 07775, ".VECTOR 200", "P", "0200", 07776, {{07776, 0200}, {07777, 05776}}},
        {6120, 0200, 0400, ".VECTOR 200 junk", "X", "0200", 07776, {{07776, 0200}, {07777, 05776}}},
    };
    for (const auto &c : cases) {
        StartPass(2);
        long before = static_cast<long>(ListingText().size());
        size_t tapeBefore = TapeWords(TapeBytes()).size();
        nCPU = c.cpu;
        nPC = c.startPC;
        nLiteralBase = c.base;
        Do(c.line);
        EXPECT_EQ(nPC & 07600, 07600) << c.line;
        EXPECT_EQ(nLiteralBase, c.newBase) << c.line;
        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows[0].flags, c.flags) << c.line;
        EXPECT_EQ(rows[0].loc, "") << c.line;
        EXPECT_EQ(rows[0].code, c.code) << c.line;
        // the vector words are the last page's whole pool when it is placed
        DumpLiterals();
        auto words = TapeWords(TapeBytes());
        std::vector<TapeWord> placed(words.begin() + static_cast<long>(tapeBefore), words.end());
        EXPECT_EQ(placed, c.pool) << c.line;
    }
}

TEST_F(LocationDirectives, VectorListsAfterTheLiteralsItPlaces)
{
    nCPU = 0;
    SetPool(0377, {05});
    Do(".VECTOR 200");
    auto rows = ListedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].loc, "00377");
    EXPECT_EQ(rows[0].flags, "");      // the letter waits for the directive's line
    EXPECT_EQ(rows[1].text, ".VECTOR 200");
    EXPECT_EQ(rows[1].flags, "Z");
    Do(".VECTOR 200");                  // the last page's pool now holds words
    EXPECT_EQ(ListedRows().back().flags, "ZP");
}

// The tape of a phased block holds its words at their load addresses, the
// run page's pool at the block's displacement, and the code after it where
// the loaded words end; the words name run addresses.
TEST_F(LocationDirectives, PhasedBlockIsPunchedWhereItIsLoaded)
{
    Do(".ORG 1000");
    Do(".PHASE 6100");
    EXPECT_EQ(nPC, 06100);
    EXPECT_EQ(nLiteralBase, 06200);
    WORD nLiteral = 0;
    ASSERT_TRUE(EnterLiteral(06101, &nLiteral));
    EXPECT_EQ(nLiteral, 06177);
    OutputCode(static_cast<WORD>(01200 | (nLiteral & OFFSET_MASK)), TRUE, TRUE);
    OutputCode(05300, TRUE, TRUE);
    Do(".ENDPHASE");
    EXPECT_EQ(nPC, 01002);
    EXPECT_EQ(nLiteralBase, 01200);
    OutputCode(07402, TRUE, TRUE);
    EXPECT_EQ(TapeWords(TapeBytes()), (std::vector<TapeWord>{
        {01000, 01377}, {01001, 05300}, {01077, 06101}, {01002, 07402}}));
    // .PHASE and the pool show where they load, then where they run;
    // .ENDPHASE where the counter goes on
    std::string listing = ListingText();
    EXPECT_NE(listing.find("   1    01000 6100     \t.PHASE 6100\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("        01077 6177 6101\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   1    01002        \t.ENDPHASE\n"), std::string::npos) << listing;
    EXPECT_EQ(nErrorCount, 0u);
}

TEST_F(LocationDirectives, VectorDoesNotEvaluateInPassOne)
{
    StartPass(1);
    nCPU = 6120;
    Do(".VECTOR 7700");
    EXPECT_EQ(nLiteralBase, 07776);     // as for a start address of 0
    EXPECT_EQ(anLiteralData[0176], 0);
    EXPECT_EQ(anLiteralData[0177], 05776);
    EXPECT_EQ(ListingText(), "");
}

// ---- Data and text directives ------------------------------------------------

class DataDirectives : public Directives {};

struct StringCase {
    const char *line;
    std::vector<WORD> words;
    const char *flags;
};

TEST_F(DataDirectives, StringPackingsInBothPasses)
{
    const StringCase cases[] = {
        {".ASCIZ \"AB\"", {0101, 0102, 0}, ""},
        {".ASCIZ \"\"", {0}, ""},
        {".ASCIZ /a;b/ ; comment", {0141, 073, 0142, 0}, ""},
        {".ASCIZ xABx", {0101, 0102, 0}, ""},
        {".ASCIZ \"A\\r\\n\"", {0101, 015, 012, 0}, ""},
        {".ASCIZ", {0}, "X"},
        {".ASCIZ ; nothing", {0}, "X"},
        {".ASCIZ \"AB\" junk", {0101, 0102, 0}, "X"},
        // no closing delimiter: refused, the text before the line end kept
        {".ASCIZ \"AB", {0101, 0102, 0}, "X"},
        {".ASCIZ \"A\\qB\"", {0101, 0}, "X"},
        {".ASCIZ \"AB\\\"", {0101, 0102, 0}, "X"},
        // codes 200-377 read unsigned: bits 0-7 only
        {".ASCIZ \"\xC1\xFF\"", {0301, 0377, 0}, ""},
        {".TEXT \"ABC\"", {02101, 01502, 0}, ""},
        {".TEXT \"AB\"", {0101, 0102, 0}, ""},
        {".TEXT \"A\\tB\"", {02101, 01011, 0}, ""},
        {".TEXT \"ABCDE\"", {02101, 01502, 0104, 0105, 0}, ""},
        {".TEXT \"\"", {0}, ""},
        {".TEXT \"AB\xC3\"", {06101, 01502, 0}, ""},
        {".TEXT \"ABCD", {02101, 01502, 0104, 0}, "X"},
        {".SIXBIT \"AB\"", {04142}, ""},
        {".SIXBIT \"abc\"", {04142, 04300}, ""},
        {".SIXBIT \"\"", {}, ""},
        {".SIXBIT \" Z_\\n\"", {00072, 07752}, ""},
        {".SIXBIT \"\xC1\"", {04100}, ""},
        {".SIXBIT \"A", {04100}, "X"},
        // PAL's packing: code & 77, no folding, then a zero half-word
        {".PALTEXT /HI/", {01011, 0}, ""},
        {".PALTEXT /abc/", {04142, 04300}, ""},
        {".PALTEXT / ?\\n/", {04077, 01200}, ""},
        {".PALTEXT //", {0}, ""},
        {".PALTEXT \"\xC1\xFF\"", {00177, 0}, ""},
        {".PALTEXT /ABC", {00102, 00300}, "X"},
        {".PALTEXT", {0}, "X"},
    };
    for (const auto &c : cases) {
        StartPass(1);
        Do(c.line);
        WORD pass1 = static_cast<WORD>(nPC - 0200);

        StartPass(2);
        nLinesThisPage = 0;     // no page header between the rows
        long before = static_cast<long>(ListingText().size());
        size_t tapeBefore = TapeWords(TapeBytes()).size();
        Do(c.line);
        EXPECT_EQ(nPC - 0200, static_cast<int>(c.words.size())) << c.line;
        EXPECT_EQ(pass1, nPC - 0200) << c.line;
        auto words = TapeWords(TapeBytes());
        std::vector<TapeWord> mine(words.begin() + static_cast<long>(tapeBefore), words.end());
        EXPECT_EQ(Values(mine), c.words) << c.line;
        if (!mine.empty()) {
            EXPECT_EQ(mine.front().address, 0200u) << c.line;
        }
        // the directive's row alone, as .DATA's, then one row per word
        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), 1 + c.words.size()) << c.line;
        EXPECT_EQ(rows[0].flags, c.flags) << c.line;
        EXPECT_EQ(rows[0].loc, "") << c.line;
        EXPECT_EQ(rows[0].code, "") << c.line;
        EXPECT_TRUE(rows[0].source) << c.line;
        for (size_t i = 0; i < c.words.size(); i++) {
            char loc[8], code[8];
            snprintf(loc, sizeof loc, "%05o", static_cast<unsigned>(0200 + i));
            snprintf(code, sizeof code, "%04o", static_cast<unsigned>(c.words[i]));
            EXPECT_EQ(rows[i + 1].loc, loc) << c.line;
            EXPECT_EQ(rows[i + 1].code, code) << c.line;
            EXPECT_FALSE(rows[i + 1].source) << c.line;
        }
    }
}

TEST_F(DataDirectives, ClockEscapesHaveFixedLengths)
{
    STRING out;
    EXPECT_EQ(ExpandEscapes("\\d", out, STRING_SIZE), 9);
    EXPECT_TRUE(ClockShape(out, "99-M-99")) << out;
    EXPECT_EQ(ExpandEscapes("at \\h.", out, STRING_SIZE), 12);
    EXPECT_TRUE(ClockShape(out, "at 99:99:99.")) << out;
    EXPECT_STREQ(szErrorFlags, "");

    // an expansion must stay below 255 characters
    std::string fits = std::string(245, 'x') + "\\d";
    EXPECT_EQ(ExpandEscapes(fits.c_str(), out, STRING_SIZE), 254);
    EXPECT_STREQ(szErrorFlags, "");
    std::string full = std::string(246, 'x') + "\\h\\d";
    EXPECT_EQ(ExpandEscapes(full.c_str(), out, STRING_SIZE), 0);
    EXPECT_STREQ(szErrorFlags, "X");
    // the time went in, the date did not
    EXPECT_TRUE(ClockShape(out, std::string(246, 'x') + "99:99:99")) << out;
}

TEST_F(DataDirectives, StringRoutinesStayInsideTheirBuffers)
{
    char small[6];
    memset(small, '#', sizeof small);
    char *p = SetLine("/ABCDEFG/");
    EXPECT_FALSE(GetArgumentString(&p, small, 4));
    EXPECT_STREQ(small, "ABC");
    EXPECT_EQ(small[4], '#');
    EXPECT_STREQ(szErrorFlags, "X");

    szErrorFlags[0] = '\0';
    memset(small, '#', sizeof small);
    EXPECT_EQ(ExpandEscapes("AB\\tCD", small, 4), 0);
    EXPECT_STREQ(small, "AB\t");
    EXPECT_EQ(small[4], '#');
    EXPECT_STREQ(szErrorFlags, "X");

    szErrorFlags[0] = '\0';
    memset(small, '#', sizeof small);
    EXPECT_EQ(ExpandEscapes("\\d", small, 6), 0);   // the date does not fit
    EXPECT_STREQ(small, "");
    EXPECT_STREQ(szErrorFlags, "X");

    // a good argument leaves the cursor at the end of the statement
    szErrorFlags[0] = '\0';
    STRING out;
    p = SetLine("  'it''s'");
    EXPECT_FALSE(GetArgumentString(&p, out, STRING_SIZE));   // text after the close
    EXPECT_STREQ(out, "it");
    p = SetLine(" 'A;B' ; note");
    EXPECT_TRUE(GetArgumentString(&p, out, STRING_SIZE));
    EXPECT_STREQ(out, "A;B");
    EXPECT_EQ(*p, ';');
}

struct DataCase {
    WORD startPC;
    const char *line;
    std::vector<WORD> words;
    const char *lineFlags;               // on the statement's own row
    std::vector<std::string> wordFlags;  // on each word's row
};

TEST_F(DataDirectives, DataWordsAndTheirRows)
{
    DefineLabel("HERE", 0234);
    const DataCase cases[] = {
        {0200, ".DATA 1, 2, 3", {1, 2, 3}, "", {"", "", ""}},
        {0200, ".DATA \",\", 5", {054, 5}, "", {"", ""}},
        {0200, ".DATA 1 2", {1}, "X", {""}},
        {0200, ".DATA 1,", {1, 0}, "X", {"", "X"}},
        {0200, ".DATA *, *", {0200, 0201}, "", {"", ""}},
        {0300, ".DATA HERE, -1 ; two words", {0234, 07777}, "", {"", ""}},
        {0200, ".DATA", {0}, "X", {"X"}},
        {0200, ".DATA NOSUCH, 7", {0, 7}, "U", {"U", ""}},
        // three quotes upset the count: one word, and the mismatch is 'X'
        {0200, ".DATA \"\"\", 5", {042}, "X", {""}},
        // a ";" inside a bad constant ends the expressions before the
        // count does: the missing word is 0, as in pass 1's count
        {0200, ".DATA \"a;b\", 1", {0, 0}, "X", {"X", ""}},
    };
    for (const auto &c : cases) {
        StartPass(1);
        nPC = c.startPC;
        Do(c.line);
        int pass1 = nPC - c.startPC;

        StartPass(2);
        long before = static_cast<long>(ListingText().size());
        size_t tapeBefore = TapeWords(TapeBytes()).size();
        nPC = c.startPC;
        Do(c.line);
        EXPECT_EQ(nPC - c.startPC, static_cast<int>(c.words.size())) << c.line;
        EXPECT_EQ(pass1, nPC - c.startPC) << c.line;
        auto words = TapeWords(TapeBytes());
        std::vector<TapeWord> mine(words.begin() + static_cast<long>(tapeBefore), words.end());
        EXPECT_EQ(Values(mine), c.words) << c.line;

        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), c.words.size() + 1) << c.line;
        EXPECT_TRUE(rows[0].source) << c.line;
        EXPECT_EQ(rows[0].loc, "") << c.line;
        EXPECT_EQ(rows[0].code, "") << c.line;
        EXPECT_EQ(rows[0].flags, c.lineFlags) << c.line;
        for (size_t i = 0; i < c.words.size(); i++) {
            const Row &r = rows[i + 1];
            char loc[8], code[8];
            snprintf(loc, sizeof loc, "0%04o", static_cast<unsigned>(c.startPC + i));
            snprintf(code, sizeof code, "%04o", static_cast<unsigned>(c.words[i]));
            EXPECT_FALSE(r.source) << c.line;
            EXPECT_EQ(r.loc, loc) << c.line;
            EXPECT_EQ(r.code, code) << c.line;
            EXPECT_EQ(r.flags, c.wordFlags[i]) << c.line << " word " << i;
        }
    }
}

// ---- Definition and listing-control directives ------------------------------

class DefinitionDirectives : public Directives {};

struct OpdefCase {
    const char *line;
    const char *name;        // the name defined, or null
    int32_t value;
    const char *flags;       // in pass 2
    const char *code;        // listed value
};

TEST_F(DefinitionDirectives, OpdefDefinesUserOpcodes)
{
    const OpdefCase cases[] = {
        {".OPDEF X = 6000", "X", 06000, "", "6000"},
        {".OPDEF Y 6100 ; comment", "Y", 06100, "", "6100"},
        {".OPDEF Z = 6000 junk", nullptr, 0, "X", "6000"},
        {".OPDEF W =", nullptr, 0, "X", "0000"},
        // no name: nothing is defined, the line still shows its value
        {".OPDEF 6000", nullptr, 0, "X", "6000"},
        {".OPDEF = 6000", nullptr, 0, "X", "0000"},
    };
    for (const auto &c : cases) {
        StartPass(1);
        Do(c.line);
        StartPass(2);
        long before = static_cast<long>(ListingText().size());
        Do(c.line);
        if (c.name != nullptr) {
            _SYMBOL *pSym = LookupSymbol(c.name, FALSE);
            ASSERT_NE(pSym, nullptr) << c.line;
            EXPECT_EQ(pSym->Type, SYMBOL_OPDEF) << c.line;
            EXPECT_EQ(pSym->Value, c.value) << c.line;
            ASSERT_NE(pSym->pFirstRef, nullptr) << c.line;
            EXPECT_TRUE(pSym->pFirstRef->fDefinition) << c.line;
        } else {
            for (const char *name : {"Z", "W", ""}) {
                _SYMBOL *pSym = LookupSymbol(name, FALSE);
                EXPECT_TRUE(pSym == nullptr || pSym->Type != SYMBOL_OPDEF) << c.line << " " << name;
            }
            EXPECT_EQ(LookupSymbol("", FALSE), nullptr) << c.line;
        }
        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows[0].flags, c.flags) << c.line;
        EXPECT_EQ(rows[0].loc, "") << c.line;
        EXPECT_EQ(rows[0].code, c.code) << c.line;
    }
}

TEST_F(DefinitionDirectives, OpdefAssemblesAsAMemoryReference)
{
    StartPass(1);
    Do(".OPDEF X = 6000");
    StartPass(2);
    Do(".OPDEF X = 6000");
    char *p = SetLine("X @20");
    WORD value = 0;
    EXPECT_TRUE(EvaluateExpression(&p, &value));
    EXPECT_EQ(value, 06420);
    p = SetLine("X 0250");
    EXPECT_TRUE(EvaluateExpression(&p, &value));
    EXPECT_EQ(value, 06250);
}

TEST_F(DefinitionDirectives, OpdefOfAKnownNameIsMultiplyDefined)
{
    StartPass(1);
    Do(".OPDEF TAD = 1000");
    Do(".OPDEF Q = 6000");
    Do(".OPDEF Q = 6001");
    _SYMBOL *pTAD = LookupSymbol("TAD", FALSE);
    _SYMBOL *pQ = LookupSymbol("Q", FALSE);
    ASSERT_NE(pTAD, nullptr);
    ASSERT_NE(pQ, nullptr);
    EXPECT_EQ(pTAD->Type, SYMBOL_MULTIPLE);
    EXPECT_EQ(pQ->Type, SYMBOL_MULTIPLE);
    EXPECT_EQ(pQ->Value, 06000);        // the first value stays

    StartPass(2);
    Do(".OPDEF TAD = 1000");
    Do(".OPDEF Q = 6000");
    Do(".OPDEF Q = 6001");
    for (const auto &r : ListedRows()) {
        EXPECT_EQ(r.flags, "S") << r.text;
    }
    EXPECT_EQ(pQ->Value, 06000);        // pass 2 never changes it
}

TEST_F(DefinitionDirectives, TitleTakesTheRestOfTheLine)
{
    StartPass(1);
    Do(".TITLE Ignored in pass one");
    EXPECT_STREQ(szProgramTitle, "");
    EXPECT_EQ(pFirstTOC, nullptr);
    EXPECT_EQ(ListingText(), "");

    StartPass(2);
    Do(".TITLE   Main program ; section 1  ");
    EXPECT_STREQ(szProgramTitle, "Main program ; section 1  ");
    ASSERT_NE(pFirstTOC, nullptr);
    EXPECT_STREQ(pFirstTOC->pTitle, "Main program ; section 1  ");

    Do(".TITLE");                 // no text: 'X', previous title kept
    Do(".TITLE   ; only a comment");
    EXPECT_STREQ(szProgramTitle, "Main program ; section 1  ");
    EXPECT_EQ(pFirstTOC->pNext, nullptr);

    // the last line of a file may have no line end
    snprintf(szSourceText, sizeof szSourceText, ".TITLE Last");
    DotTITLE(szSourceText + 6);
    EXPECT_STREQ(szProgramTitle, "Last");

    // a title as long as a line fits the title buffer whole
    std::string longTitle(240, 'T');
    Do((".TITLE " + longTitle).c_str());
    EXPECT_EQ(std::string(szProgramTitle), longTitle);

    auto rows = ListedRows();
    ASSERT_EQ(rows.size(), 5u);
    const char *flags[] = {"", "X", "X", "", ""};
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].flags, flags[i]) << i;
        EXPECT_EQ(rows[i].loc, "") << i;
        EXPECT_EQ(rows[i].code, "") << i;
    }
}

// .ERROR is a counted letter on its line, its text the -e line's; .WARNING
// shows its text under -e and counts nothing. Neither acts in pass 1.
TEST_F(DefinitionDirectives, ErrorAndWarningSayWhy)
{
    StartPass(1);
    Do(".ERROR \"not in pass one\"");
    EXPECT_EQ(nErrorCount, 0u);
    EXPECT_STREQ(szErrorFlags, "");

    StartPass(2);
    EnableErrorLines("board.trn");
    testing::internal::CaptureStderr();
    Do(".ERROR \"define BOARD: -D BOARD=1 or 2\"");
    Do(".WARNING /board 1 has no clock/  ; a comment");
    Do(".ERROR");                     // no text: the string's own X
    Do(".ERROR ''");                  // an empty text still fails the run
    Do(".WARNING \"open");            // no closing quote: X, no warning
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nErrorCount, 4u);
    auto rows = ListedRows();
    ASSERT_EQ(rows.size(), 5u);
    const char *flags[] = {"E", "", "X", "E", "X"};
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].flags, flags[i]) << i;
        EXPECT_TRUE(rows[i].source) << i;
    }
    EXPECT_NE(console.find("board.trn:1: error E: define BOARD: -D BOARD=1 or 2\n"), std::string::npos) << console;
    EXPECT_NE(console.find("board.trn:1: warning: board 1 has no clock\n"), std::string::npos) << console;
    EXPECT_NE(console.find("board.trn:1: error E: .ERROR\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("warning: open"), std::string::npos) << console;
}

TEST_F(DefinitionDirectives, TitleOnAPageBreakNamesTheNewPage)
{
    StartPass(2);
    nListPages = 3;
    nLinesThisPage = 10;
    Do(".TITLE Middle");
    ASSERT_NE(pLastTOC, nullptr);
    EXPECT_EQ(pLastTOC->nPage, 3);

    nLinesThisPage = 65;          // the next row opens page 4
    Do(".TITLE Next");
    EXPECT_EQ(pLastTOC->nPage, 4);
    EXPECT_EQ(nListPages, 4);
    // the new page's header already shows the new title
    std::string listing = ListingText();
    EXPECT_NE(listing.find("\nNext" + std::string(56, ' ')), std::string::npos) << listing;
}

struct NowarnCase {
    const char *line;
    const char *ignored;
    const char *flags;
};

TEST_F(DefinitionDirectives, NowarnChoosesSuppressedLetters)
{
    const NowarnCase cases[] = {
        {".NOWARN UW", "UW", ""},
        {".NOWARN u w ; comment", "UW", ""},
        {".NOWARN", "", ""},
        {".NOWARN X1", "X1", ""},
        {".NOWARN 1X", "1X", "X"},
        {".NOWARN W\xC1", "W\xC1", "X"},
    };
    for (const auto &c : cases) {
        for (int pass : {1, 2}) {
            StartPass(pass);
            long before = static_cast<long>(ListingText().size());
            Do(c.line);
            EXPECT_STREQ(szIgnoredErrors, c.ignored) << c.line;
            auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
            if (pass == 1) {
                EXPECT_TRUE(rows.empty()) << c.line;
                continue;
            }
            ASSERT_EQ(rows.size(), 1u) << c.line;
            EXPECT_EQ(rows[0].flags, c.flags) << c.line;
            EXPECT_EQ(rows[0].loc, "") << c.line;
        }
    }
}

TEST_F(DefinitionDirectives, NowarnSuppressesUntilTheNextOne)
{
    Do(".NOWARN UW");
    uint16_t count = nErrorCount;
    Flag('U');
    Flag('W');
    Flag('A');
    EXPECT_STREQ(szErrorFlags, "A");
    EXPECT_EQ(nErrorCount, count + 1);

    szErrorFlags[0] = '\0';
    Do(".NOWARN W");            // replaces the list: U shows again
    Flag('U');
    Flag('W');
    EXPECT_STREQ(szErrorFlags, "U");
}

// ---- Software stack directives -------------------------------------------------

class StackDirectives : public Directives {};

struct StackCase {
    const char *stack;       // .STACK line given first, or null
    WORD startPC;
    const char *line;
    std::vector<TapeWord> words;
    std::vector<std::string> flags;   // per listed row of the line
};

TEST_F(StackDirectives, StackWordsGoOut)
{
    const char *stack = ".STACK 6215, 6235, 6205, 6225";
    const StackCase cases[] = {
        {nullptr, 0200, ".PUSH", {{0200, 0}}, {"Z"}},
        {nullptr, 0200, ".POPJ", {{0200, 0}}, {"Z"}},
        {stack, 0200, ".PUSH", {{0200, 06215}}, {""}},
        {stack, 0200, ".POP", {{0200, 06235}}, {""}},
        {stack, 0200, ".POPJ ; return", {{0200, 06225}}, {""}},
        {stack, 0200, ".POP X", {{0200, 06235}}, {"X"}},
        {stack, 0200, ".PUSHJ SUB", {{0200, 06205}, {0201, 05250}}, {"", ""}},
        {stack, 0300, ".PUSHJ @20", {{0300, 06205}, {0301, 05420}}, {"", ""}},
        // the JMP lies on the next page: 'W', and the bare JMP
        {stack, 0377, ".PUSHJ SUB", {{0377, 06205}, {0400, 05000}}, {"", "W"}},
        {stack, 0200, ".PUSHJ SUB junk", {{0200, 06205}, {0201, 05250}}, {"", "X"}},
        {stack, 0200, ".PUSHJ", {{0200, 06205}, {0201, 05000}}, {"", "X"}},
        {nullptr, 0200, ".PUSHJ SUB", {{0200, 0}, {0201, 05250}}, {"Z", ""}},
        {".STACK 6215, 6235, 6205", 0200, ".POPJ", {{0200, 0}}, {"Z"}},
    };
    DefineLabel("SUB", 0250);
    for (const auto &c : cases) {
        StartPass(1);
        if (c.stack) Do(c.stack);
        EXPECT_EQ(nPUSH, 0) << "pass 1 declares nothing";
        nPC = c.startPC;
        Do(c.line);
        int pass1 = nPC - c.startPC;

        StartPass(2);
        if (c.stack) Do(c.stack);
        long before = static_cast<long>(ListingText().size());
        size_t tapeBefore = TapeWords(TapeBytes()).size();
        nPC = c.startPC;
        Do(c.line);
        EXPECT_EQ(nPC - c.startPC, static_cast<int>(c.words.size())) << c.line;
        EXPECT_EQ(pass1, nPC - c.startPC) << c.line;
        auto words = TapeWords(TapeBytes());
        EXPECT_EQ(std::vector<TapeWord>(words.begin() + static_cast<long>(tapeBefore), words.end()), c.words)
            << c.line;

        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), c.words.size()) << c.line;
        for (size_t i = 0; i < rows.size(); i++) {
            EXPECT_EQ(rows[i].source, i == 0) << c.line;
            EXPECT_EQ(rows[i].flags, c.flags[i]) << c.line << " row " << i;
            char code[8];
            snprintf(code, sizeof code, "%04o", static_cast<unsigned>(c.words[i].word));
            EXPECT_EQ(rows[i].code, code) << c.line;
        }
    }
}

struct StackDeclCase {
    const char *line;
    WORD push, pop, pushj, popj;
    const char *flags;
};

TEST_F(StackDirectives, StackDeclaresFourWordsAndListsThem)
{
    DefineLabel("LATER", 0321);
    const StackDeclCase cases[] = {
        {".STACK 6215, 6235, 6205, 6225", 06215, 06235, 06205, 06225, ""},
        {".STACK 1,2,3,LATER ; comment", 1, 2, 3, 0321, ""},
        {".STACK 6215, 6235, 6205", 06215, 06235, 06205, 0, "X"},
        // the character after each of the first three is stepped over,
        // whatever it is, so a misplaced ";" does not end the operands
        {".STACK 1; 2, 3, 4", 1, 2, 3, 4, "X"},
        {".STACK 1 2, 3, 4", 1, 0, 0, 0, "X"},
        {".STACK 1, 2, 3, 4 5", 1, 2, 3, 4, "X"},
        {".STACK", 0, 0, 0, 0, "X"},
    };
    for (const auto &c : cases) {
        StartPass(2);
        long before = static_cast<long>(ListingText().size());
        Do(c.line);
        EXPECT_EQ(nPUSH, c.push) << c.line;
        EXPECT_EQ(nPOP, c.pop) << c.line;
        EXPECT_EQ(nPUSHJ, c.pushj) << c.line;
        EXPECT_EQ(nPOPJ, c.popj) << c.line;
        auto rows = Rows(ListingText().substr(static_cast<size_t>(before)));
        ASSERT_EQ(rows.size(), 5u) << c.line;
        EXPECT_TRUE(rows[0].source);
        EXPECT_EQ(rows[0].flags, c.flags) << c.line;
        EXPECT_EQ(rows[0].loc, "");
        EXPECT_EQ(rows[0].code, "");
        const WORD values[] = {c.push, c.pop, c.pushj, c.popj};
        for (int i = 0; i < 4; i++) {
            char code[8];
            snprintf(code, sizeof code, "%04o", static_cast<unsigned>(values[i]));
            EXPECT_FALSE(rows[i + 1].source) << c.line;
            EXPECT_EQ(rows[i + 1].loc, "") << c.line;
            EXPECT_EQ(rows[i + 1].code, code) << c.line;
        }
    }
    EXPECT_EQ(nPC, 0200);          // no words
}

// ---- Both passes ------------------------------------------------------------

class PassAgreement : public Directives {};

TEST_F(PassAgreement, EveryDirectiveMovesTheCounterAlikeInBothPasses)
{
    // Pass 1 evaluates less than pass 2 (.STACK, .VECTOR, .DATA words,
    // .PUSHJ addresses) but must leave the counter and the pool where pass 2
    // does, or labels after the line would shift.
    const char *program[] = {
        ".ORG 370",
        ".DATA 1,2,3,4,5,6,7,10,11",     // runs over the page end
        ".BLOCK 10",                     // must not be cut in pass 1
        ".ASCIZ /\\d \\h/",
        ".TEXT \"ABCDE",
        ".SIXBIT 'odd'",
        ".DATA \"a;b\", 1",
        ".PUSHJ 20",
        ".PUSH",
        ".STACK 1,2,3,4",
        ".POPJ",
        ".NOWARN X",
        ".OPDEF K 6000",
        ".TITLE Both passes",
        ".PAGE",
        ".FIELD 1",
        ".BLOCK 177",
        ".VECTOR 200",
        ".ASCIZ \"AB\"",
        ".PHASE 6170",
        ".DATA 1,2,3,4,5,6,7,10,11",     // runs over the run page's end
        ".ORG 6400",
        ".ENDPHASE",
        ".ERROR \"both\"",
        ".WARNING \"passes\"",
        ".END",
    };
    std::vector<std::pair<WORD, WORD>> after[2];
    for (int pass : {1, 2}) {
        StartPass(pass);
        nCPU = 6120;
        for (const char *line : program) {
            Do(line);
            after[pass - 1].push_back({nPC, nLiteralBase});
        }
    }
    ASSERT_EQ(after[0].size(), after[1].size());
    for (size_t i = 0; i < after[0].size(); i++) {
        EXPECT_EQ(after[0][i].first, after[1][i].first) << program[i];
        EXPECT_EQ(after[0][i].second, after[1][i].second) << program[i];
    }
    EXPECT_EQ(after[1][1].first, 0401);
    EXPECT_EQ(after[1][2].first, 0411);
}
