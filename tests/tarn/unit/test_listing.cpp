// test_listing.cpp - unit tests of the listing: page headers, line formats,
// error letters and their console echo, the memory usage bits and map,
// the summary, the symbol table and the table of contents.
#include "fixture.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// The fixture copies this path into the source file name and Header uses it as its default, so
// expected and printed headers agree unless a test changes the name.
const char *const kPath = "/HOME/USER/PROG.TRN";

bool Digits(const std::string &s, size_t i)
{
    // The casts are needed because isdigit is undefined for negative values, which a char above
    // 127 can have. Two characters are read from i on, so the callers check the length first.
    return isdigit(static_cast<unsigned char>(s[i])) && isdigit(static_cast<unsigned char>(s[i + 1]));
}

// DD-MON-YY with one of the twelve month names.
bool IsDate(const std::string &s, size_t i)
{
    static const std::string months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    // The length test has to stand first, since all the others index into the string and rely on
    // nine characters being there.
    if (i + 9 > s.size() || !Digits(s, i) || s[i + 2] != '-' || s[i + 6] != '-' || !Digits(s, i + 7)) return false;
    size_t at = months.find(s.substr(i + 3, 3));
    // A month starts at a multiple of three. Without this test three letters that straddle two
    // names would pass, such as ANF, found at position 1.
    return at != std::string::npos && at % 3 == 0;
}

bool IsTime(const std::string &s, size_t i)
{
    return i + 8 <= s.size() && Digits(s, i) && s[i + 2] == ':' && Digits(s, i + 3) && s[i + 5] == ':' &&
           Digits(s, i + 6);
}

// The date and time change from run to run; everything else is compared.
std::string Mask(const std::string &s)
{
    std::string out;
    // The step depends on what was found, so the loop header has none. Both replacements are as
    // long as what they replace, nine and eight characters, so columns in masked text still line
    // up with the listing.
    for (size_t i = 0; i < s.size();) {
        if (IsDate(s, i)) {
            out += "DD-MMM-YY";
            i += 9;
        } else if (IsTime(s, i)) {
            out += "HH:MM:SS";
            i += 8;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// A masked page header as the listing must hold it.
std::string Header(int nPage, const std::string &title, const char *path = kPath)
{
    // A header is five lines: an empty one or the form feed, the banner, the title line and two
    // blank ones. Tests that count lines on a page add these five. The widths are minimums, so a
    // long title or path pushes the line wider and is not cut.
    char sz[512];
    snprintf(sz, sizeof sz,
             "%s\nTARN - IM6100/HM6120 Assembly Language V3.32 GKW "
             "                     DD-MMM-YY  HH:MM:SS   Page%4d\n%-60s%40s\n\n\n",
             nPage > 1 ? "\f" : "", nPage, title.c_str(), path);
    return sz;
}

std::vector<std::string> Lines(const std::string &s)
{
    std::vector<std::string> out;
    // A last piece without a line end is kept, but a text that ends in a line feed gives no empty
    // string after it: "a\n\nb" yields "a", "" and "b".
    size_t start = 0;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\n') {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

class Listing : public TarnTest {
protected:
    void SetUp() override
    {
        // The path is set after the base set-up, so that nothing done there can replace it.
        TarnTest::SetUp();
        snprintf(szSourceFile, sizeof szSourceFile, "%s", kPath);
    }
};

using Flags = Listing;
using BitMap = Listing;
using Reports = Listing;

}  // namespace

// ---- Pages ----------------------------------------------------------------

TEST_F(Listing, PageHeadersAreExact)
{
    NewPage();
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", "Second Section");
    fNewPage = TRUE;
    NewPage();
    std::string text = ListingText();

    // First page: no form feed; the banner is 100 characters and ends in the page number.
    std::vector<std::string> lines = Lines(text);
    // Two headers of five lines each make ten. The check stops the test before the fixed indexes
    // below could run past the end, and index 5 is the first line of the second header.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].size(), 100u);
    EXPECT_EQ(Mask(lines[1]),
              "TARN - IM6100/HM6120 Assembly Language V3.32 GKW                      "
              "DD-MMM-YY  HH:MM:SS   Page   1");
    // Before any title: 60 spaces, then the path right-aligned in 40.
    EXPECT_EQ(lines[2], std::string(60, ' ') + std::string(40 - strlen(kPath), ' ') + kPath);
    EXPECT_EQ(lines[5], "\f");
    EXPECT_EQ(lines[6].size(), 100u);

    EXPECT_EQ(Mask(text), Header(1, "") + Header(2, "Second Section"));
    EXPECT_EQ(nListPages, 2);
    // A bare header leaves the count at 1, not 0 or 5. The limits on lines per page in the later
    // tests are measured from this value.
    EXPECT_EQ(nLinesThisPage, 1);
    EXPECT_FALSE(fNewPage);

    // A header is kept as formed for the next page: the same title again,
    // then another source path, then the title of the first page again.
    NewPage();
    snprintf(szSourceFile, sizeof szSourceFile, "%s", "/OTHER.TRN");
    NewPage();
    szProgramTitle[0] = '\0';
    NewPage();
    EXPECT_EQ(Mask(ListingText().substr(text.size())), Header(3, "Second Section") +
                                                          Header(4, "Second Section", "/OTHER.TRN") +
                                                          Header(5, "", "/OTHER.TRN"));
}

TEST_F(Listing, LongTitleAndPathWidenTheTitleLine)
{
    std::string title(70, 'T');
    std::string path(45, 'P');
    snprintf(szProgramTitle, sizeof szProgramTitle, "%s", title.c_str());
    snprintf(szSourceFile, sizeof szSourceFile, "%s", path.c_str());
    NewPage();
    // Title and path take 70+45 = 115 columns, more than the usual 100. They meet without a blank
    // between them, and neither is cut.
    EXPECT_EQ(Lines(ListingText())[2], title + path);
}

TEST_F(Listing, DateAndTimeFollowTheLocalClock)
{
    char szDate[10], szTime[10];
    // The clock may tick between the calls, so it is read before and after, and a match with
    // either moment is accepted. With a single reading the test would fail now and then, at the
    // turn of a second or a day.
    time_t tBefore = time(nullptr);
    GetSystemDate(szDate);
    GetSystemTime(szTime);
    time_t tAfter = time(nullptr);

    auto render = [](time_t t, bool date) {
        static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        struct tm tmNow;
        localtime_r(&t, &tmNow);
        char sz[32];
        if (date) {
            // The field tm_year counts from 1900, so the remainder gives the two-digit year for
            // any century: 126 becomes 26.
            snprintf(sz, sizeof sz, "%02d-%s-%02d", tmNow.tm_mday, months[tmNow.tm_mon], tmNow.tm_year % 100);
        } else {
            strftime(sz, sizeof sz, "%H:%M:%S", &tmNow);
        }
        return std::string(sz);
    };
    EXPECT_TRUE(strlen(szDate) == 9 && IsDate(szDate, 0)) << szDate;
    EXPECT_TRUE(strlen(szTime) == 8 && IsTime(szTime, 0)) << szTime;
    EXPECT_TRUE(szDate == render(tBefore, true) || szDate == render(tAfter, true)) << szDate;
    EXPECT_TRUE(szTime == render(tBefore, false) || szTime == render(tAfter, false)) << szTime;
}

struct LineCase {
    const char *what;
    int nLine;
    const char *flags;
    int field, address, code;   // -1: absent
    // Without source the row shows neither the line number nor the tab before the text, just
    // letters, address and code.
    bool source;
    const char *text;           // source text as stored
    const char *expected;
};

TEST_F(Listing, LineFormats)
{
    // Letters take a fixed column after the line number, and what does not fit pushes the rest to
    // the right. In the case "wide words" field 8 prints in octal as 10, directly followed by
    // address 10000, which gives 1010000.
    const LineCase cases[] = {
        {"word", 7, "", 0, 0200, 07300, true, "\t7300\n", "   7    00200    7300\t\t7300\n"},
        {"literal", 7, "", 0, 0377, 00005, false, "", "        00377    0005\n"},
        {"equate", 3, "", -1, -1, 00012, true, "A=12\n", "   3             0012\tA=12\n"},
        {"location only", 12, "", 1, 0400, -1, true, ".ORG 400\n", "  12    10400        \t.ORG 400\n"},
        {"comment", 9999, "", -1, -1, -1, true, "; note\n", "9999                 \t; note\n"},
        {"flags", 4, "XU", 0, 0201, 07777, true, "FOO\n", "   4XU  00201    7777\tFOO\n"},
        {"flags without source", 4, "P", 0, 0376, 0, false, "", "    P   00376    0000\n"},
        {"five flags push right", 5, "AFMNO", 0, 0200, 0, true, "x\n", "   5AFMNO00200    0000\tx\n"},
        {"wide line number", 10000, "", 0, 0200, 0, true, "x\n", "10000    00200    0000\tx\n"},
        {"seven-digit line number", 1234567, "", 0, 0200, 0, true, "x\n", "1234567    00200    0000\tx\n"},
        {"three-digit line number", 105, "", -1, -1, -1, true, "x\n", " 105                 \tx\n"},
        // words wider than their columns widen them, never lose a digit
        {"wide words", 77, "", 8, 010000, 0177777, true, "x\n", "  77    1010000    177777\tx\n"},
        {"field without address", 1, "", 0, -1, 0, true, "x\n", "   1             0000\tx\n"},
        // a row whose text has no line end of its own gets one
        {"no line end", 6, "", 0, 0200, 0, true, "ABC", "   6    00200    0000\tABC\n"},
        {"empty text", 6, "", -1, -1, -1, true, "", "   6                 \t\n"},
    };
    for (const auto &c : cases) {
        nSourceLine = static_cast<uint32_t>(c.nLine);
        // The letters are written straight into the buffer, past Flag, so that a case can show any
        // combination without touching the error count or the ignored letters.
        snprintf(szErrorFlags, sizeof szErrorFlags, "%s", c.flags);
        snprintf(szSourceText, sizeof szSourceText, "%s", c.text);
        // An absent value of -1 turns into 0xFFFF here. It does not reach the listing, because the
        // calls below pass a null pointer in its place.
        WORD f = static_cast<WORD>(c.field), a = static_cast<WORD>(c.address), w = static_cast<WORD>(c.code);
        FILE *h = tmpfile();
        ASSERT_NE(h, nullptr);
        ListLine(h, c.field < 0 ? nullptr : &f, c.address < 0 ? nullptr : &a, c.code < 0 ? nullptr : &w,
                 c.source ? TRUE : FALSE);
        // The file is new and holds just this row, so the position after writing is the row's
        // length. It has to be taken before the rewind.
        long n = ftell(h);
        std::string got(static_cast<size_t>(n), '\0');
        rewind(h);
        ASSERT_EQ(fread(&got[0], 1, got.size(), h), got.size());
        fclose(h);
        EXPECT_EQ(got, c.expected) << c.what;

        // The listing's own rows are formed among its held rows, most of
        // them the quick way once a row has taken the held rows for the
        // listing: the same text either way.
        std::string before = ListingText();
        for (int i = 0; i < 2; i++) {
            ListLine(pListFile, c.field < 0 ? nullptr : &f, c.address < 0 ? nullptr : &a,
                     c.code < 0 ? nullptr : &w, c.source ? TRUE : FALSE);
        }
        EXPECT_EQ(ListingText().substr(before.size()), std::string(c.expected) + c.expected) << c.what << " (listing)";
    }
}

// The text of a row stops at its terminator, wherever that lies in the
// line's buffer: a byte 0 read from the source ends what is shown, and a
// line that fills the buffer is shown whole.
TEST_F(Listing, RowTextEndsAtItsTerminator)
{
    WORD f = 0, a = 0200, w = 07300;
    // One byte short of the buffer leaves room for the terminator but none for a line end, so the
    // row has to supply that itself.
    const std::string full(STRING_SIZE - 1, 'z');
    const struct { std::string text; std::string shown; } cases[] = {
        {std::string("AB\0CD\n", 6), "AB\n"},
        {std::string("\0XYZ\n", 5), "\n"},
        {std::string(15, 'a') + "\n", std::string(15, 'a') + "\n"},    // the terminator in a second step
        {std::string(16, 'b'), std::string(16, 'b') + "\n"},
        {full, full + "\n"},
    };
    for (const auto &c : cases) {
        memset(szSourceText, 'q', sizeof szSourceText);     // what lies past the terminator is never shown
        memcpy(szSourceText, c.text.data(), c.text.size());
        // The terminator goes right after the text, or into the last byte if the text would fill
        // the buffer. For the full case the length is STRING_SIZE - 1, so it lands exactly there.
        szSourceText[c.text.size() < sizeof szSourceText ? c.text.size() : sizeof szSourceText - 1] = '\0';
        std::string before = ListingText();
        ListLine(pListFile, &f, &a, &w, TRUE);      // the first after a hand-over: the general way
        ListLine(pListFile, &f, &a, &w, TRUE);      // then the quick one
        // Both calls must give this same row, although they are formed in different ways.
        const std::string row = "   1    00200    7300\t" + c.shown;
        EXPECT_EQ(ListingText().substr(before.size()), row + row) << c.text.size();
    }
}

// Rows of the listing keep the last line number's digits and count them
// up: every carry, a widening column, a row of an included file and a jump
// back must each show the number as written.
TEST_F(Listing, LineNumbersAcrossCarriesAndJumps)
{
    struct { uint16_t file; uint32_t line; const char *number; } rows[] = {
        {0, 8, "   8"}, {0, 9, "   9"}, {0, 10, "  10"}, {2, 11, "2:11"}, {0, 12, "  12"},
        {0, 99, "  99"}, {0, 100, " 100"}, {0, 101, " 101"}, {0, 9999, "9999"}, {0, 10000, "10000"},
        {0, 99999, "99999"}, {0, 100000, "100000"}, {0, 100001, "100001"}, {0, 9999999, "9999999"},
        {0, 10000000, "10000000"}, {0, 10000001, "10000001"}, {0, 4294967295u, "4294967295"},
        {0, 3, "   3"}, {0, 4, "   4"}, {0, 4, "   4"},
    };
    std::string expected;
    WORD f = 0, a = 0200, w = 07300;
    SetLine("x");
    for (const auto &r : rows) {
        nSourceFileNumber = r.file;
        nSourceLine = r.line;
        ListLine(pListFile, &f, &a, &w, TRUE);
        expected += std::string(r.number) + "    00200    7300\tx\n";
    }
    // The file number is a global, so it is set back to the main file once the rows are written.
    nSourceFileNumber = 0;
    EXPECT_EQ(ListingText(), expected);
}

// More rows than the listing module holds at once reach the file whole and
// in order, and so do the writes of the reports between them.
TEST_F(Listing, ManyLongRowsKeepTheirOrder)
{
    std::string expected;
    WORD f = 0, a = 0200, w = 0;
    for (uint32_t i = 1; i <= 600; i++) {
        // Each row is some 265 bytes long, about 159,000 for all 600. The fill letter changes from
        // row to row, so a row that is lost, doubled or out of place shows in the comparison.
        std::string text = std::to_string(i) + std::string(240, 'a' + i % 26) + "\n";
        snprintf(szSourceText, sizeof szSourceText, "%s", text.c_str());
        nSourceLine = i;
        ListLine(pListFile, &f, &a, &w, TRUE);
        char szNumber[16];
        snprintf(szNumber, sizeof szNumber, "%4u", static_cast<unsigned>(i));
        expected += std::string(szNumber) + "    00200    0000\t" + text;
        if (i == 300) {
            // The map line is written by another function in the middle of the run. It must land
            // between rows 300 and 301, which fails if rows held back are written after it.
            ListBitMapLine(0);
            expected += "00000/ 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n";
        }
    }
    EXPECT_EQ(ListingText(), expected);
}

TEST_F(Listing, PagesHold65LinesAfterTheHeader)
{
    fNewPage = TRUE;
    WORD f = 0, a = 0200, w = 0;
    // The count is 65+65+1, so that two pages are filled to the limit and the third holds a single
    // row.
    for (int i = 1; i <= 131; i++) {
        nSourceLine = static_cast<uint16_t>(i);
        snprintf(szSourceText, sizeof szSourceText, "L%d\n", i);
        List(&f, &a, &w, TRUE);
    }
    std::string text = ListingText();
    std::vector<std::string> pages;
    size_t start = 0, ff;
    // Cutting at the form feed removes it from the header's first line but leaves that line's end.
    // Each piece therefore still starts with an empty line and counts five header lines, the same
    // as the first page.
    while ((ff = text.find('\f', start)) != std::string::npos) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    pages.push_back(text.substr(start));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Lines(pages[0]).size(), 5u + 65u);
    EXPECT_EQ(Lines(pages[1]).size(), 5u + 65u);
    EXPECT_EQ(Lines(pages[2]).size(), 5u + 1u);
    // Index 5 is the first row below the header, so this shows that row 66 opened the page and was
    // neither lost nor printed twice.
    EXPECT_EQ(Lines(pages[1])[5], "  66    00200    0000\tL66");
    EXPECT_EQ(Lines(pages[2])[5], " 131    00200    0000\tL131");
    EXPECT_EQ(nListPages, 3);
}

TEST_F(Listing, RequestedPageStartsBeforeTheNextLine)
{
    fNewPage = TRUE;
    SetLine("ONE");
    List(nullptr, nullptr, nullptr, TRUE);
    SetLine("TWO");
    List(nullptr, nullptr, nullptr, TRUE);
    // The request is made after TWO has been listed and takes effect with the next row. TWO stays
    // on page 1 and THREE opens page 2.
    fNewPage = TRUE;
    nSourceLine = 3;
    SetLine("THREE");
    List(nullptr, nullptr, nullptr, TRUE);
    EXPECT_EQ(Mask(ListingText()),
              Header(1, "") + "   1                 \tONE\n   1                 \tTWO\n" +
              Header(2, "") + "   3                 \tTHREE\n");
    // The count is 1 with THREE already on the page, the same as after a bare header, so the row
    // that opens a page is not counted on top of it.
    EXPECT_EQ(nLinesThisPage, 1);
}

// ---- Error letters --------------------------------------------------------

struct FlagCase {
    const char *raised;
    const char *ignored;
    const char *shown;
    // This counts letters shown, not calls: XUXUX is five calls but two letters, and an ignored
    // letter adds nothing.
    int count;
};

TEST_F(Flags, OncePerLineAndSuppressedByNowarn)
{
    const FlagCase cases[] = {
        {"X", "", "X", 1},
        {"XX", "", "X", 1},
        {"XUXUX", "", "XU", 2},
        {"AFMNOPSUWXZ", "", "AFMNOPSUWXZ", 11},
        {"UX", "U", "X", 1},
        {"U", "UW", "", 0},
        {"WUW", "UW", "", 0},
    };
    for (const auto &c : cases) {
        szErrorFlags[0] = '\0';
        // The count runs on over the whole assembly, so it is reset here to give each case its own
        // figure.
        nErrorCount = 0;
        snprintf(szIgnoredErrors, sizeof szIgnoredErrors, "%s", c.ignored);
        for (const char *p = c.raised; *p; p++) EXPECT_EQ(Flag(*p), 0);
        EXPECT_STREQ(szErrorFlags, c.shown) << c.raised << " / " << c.ignored;
        EXPECT_EQ(nErrorCount, c.count) << c.raised << " / " << c.ignored;
    }
}

TEST_F(Flags, CountedAgainOnTheNextLine)
{
    // The capture just keeps the echoed rows out of the test's own output. Its text is dropped
    // below, as the counts are what matters here.
    testing::internal::CaptureStderr();
    fNewPage = TRUE;
    SetLine("A");
    Flag('U');
    Flag('U');
    List(nullptr, nullptr, nullptr, TRUE);
    // Listing a row clears its letters. This is what lets the second line raise U again and brings
    // the count to 2, while the repeated U on the first line counted once.
    EXPECT_STREQ(szErrorFlags, "");
    SetLine("B");
    Flag('U');
    List(nullptr, nullptr, nullptr, TRUE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nErrorCount, 2);
}

TEST_F(Flags, FlaggedLinesAreEchoedToTheConsole)
{
    fNewPage = TRUE;
    WORD f = 0, a = 0200, w = 07402;
    nSourceLine = 1;
    SetLine("\tHLT");
    testing::internal::CaptureStderr();
    List(&f, &a, &w, TRUE);                  // clean: listing only
    nSourceLine = 2;
    SetLine("\tFOO");
    Flag('U');
    List(&f, &a, &w, TRUE);                  // flagged: both
    nSourceLine = 3;
    szIgnoredErrors[0] = 'U';
    szIgnoredErrors[1] = '\0';
    Flag('U');
    List(&f, &a, &w, TRUE);                  // only suppressed letters: listing only
    Flag('X');
    List(&f, &a, &w, FALSE);                 // a word without source, flagged
    nSourceLine = 4;
    // SetLine would add a line end, so the text is written directly. Both the listing and the echo
    // then have to end the row themselves.
    snprintf(szSourceText, sizeof szSourceText, "%s", "PIECE");
    Flag('X');
    List(nullptr, nullptr, nullptr, TRUE);   // text without a line end: echo ends the row too
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "   2U   00200    7402\t\tFOO\n"
                   "    X   00200    7402\n"
                   "   4X                \tPIECE\n");
    EXPECT_EQ(Mask(ListingText()), Header(1, "") +
                                       "   1    00200    7402\t\tHLT\n"
                                       "   2U   00200    7402\t\tFOO\n"
                                       "   3    00200    7402\t\tFOO\n"
                                       "    X   00200    7402\n"
                                       "   4X                \tPIECE\n");
}

namespace {

// A symbol record with references; a negative line is a definition.
_SYMBOL *MakeSymbol(const char *name, SYMBOL_TYPE type, int32_t value, std::vector<int> refs)
{
    // The parentheses zero the record, so both reference pointers start out null. The loop below
    // depends on that to find its first entry.
    _SYMBOL *p = new _SYMBOL();
    p->Name = strdup(name);
    p->Type = type;
    p->Value = value;
    if (!refs.empty()) {
        // All references lie in one array, and the last one is found by stepping a pointer through
        // it. The array is sized to the list, so the steps end on its last element.
        p->pFirstRef = new _CREF[refs.size()];
        p->nRefSpace = static_cast<uint32_t>(refs.size());
    }
    for (int r : refs) {
        _CREF *c = (p->pLastRef == nullptr) ? p->pFirstRef : p->pLastRef + 1;
        c->nLine = static_cast<uint32_t>(r < 0 ? -r : r);
        c->fDefinition = r < 0 ? TRUE : FALSE;
        c->nFile = 0;
        p->pLastRef = c;
    }
    return p;
}

void SetSymbols(const std::vector<_SYMBOL *> &syms)
{
    // Emptying every slot first removes the names the fixture entered, so the printed table holds
    // nothing but the given records. They fill the slots from 0 on, so the list must not be longer
    // than the slot count.
    for (uint32_t i = 0; i < nSymbolSlots; i++) Symbols[i] = nullptr;
    for (size_t i = 0; i < syms.size(); i++) Symbols[i] = syms[i];
}

}  // namespace

// ---- Memory usage bits ----------------------------------------------------

TEST_F(BitMap, MarksOneBitPerWord)
{
    // A word's number is field*4096 + address. Divided by 8 it gives the byte, and the remainder
    // gives the bit: field 3, address 04005 is word 14341, which is byte 1792, bit 5.
    struct { WORD field, address; int byte, bit; } cases[] = {
        {0, 00000, 0, 0},
        {0, 00001, 0, 1},
        {0, 00207, 16, 7},
        {1, 00200, 528, 0},
        {3, 04005, 1792, 5},
        {7, 07777, 4095, 7},
    };
    for (const auto &c : cases) {
        ClearBitMap();
        MarkBitMap(c.field, c.address);
        MarkBitMap(c.field, c.address);      // twice stays marked
        // The whole map is compared, not just the expected byte, so a mark that also hits another
        // word is found.
        for (int i = 0; i < BITMAP_BYTES; i++) {
            int expected = (i == c.byte) ? (1 << c.bit) : 0;
            ASSERT_EQ(abBitMap[i], expected) << "field " << c.field << " address " << std::oct << c.address
                                             << std::dec << " byte " << i;
        }
    }
}

TEST_F(BitMap, WordsOutsideTheMachineAreNotMapped)
{
    // A location counter past 07777, or a field above 7, names no word.
    ClearBitMap();
    // Address 010000 in field 0 would come out as word 4096, the first of field 1, if it were
    // simply added. It must mark nothing and not spill into the next field.
    MarkBitMap(0, 010000);
    MarkBitMap(7, 010000);
    MarkBitMap(7, 0xFFFF);
    MarkBitMap(8, 0);
    MarkBitMap(0xFFFF, 07777);
    for (int i = 0; i < BITMAP_BYTES; i++) ASSERT_EQ(abBitMap[i], 0) << i;
}

TEST_F(BitMap, CountsEmptyWordsInWholeBytes)
{
    // An unused map counts eight fields of 4096 words.
    EXPECT_EQ(CountBitMapEmpty(0), 32768);
    MarkBitMap(0, 0200);
    MarkBitMap(2, 0);
    EXPECT_EQ(CountBitMapEmpty(0), 0200);
    EXPECT_EQ(CountBitMapEmpty(0205), 0);                 // the byte of 0200 is in use
    // The run starts at word 136 and ends before word 8192, the marked first word of field 2,
    // which makes 8056. A field boundary does not stop it.
    EXPECT_EQ(CountBitMapEmpty(0210), 2 * 4096 - 0210);   // runs on into field 1
    EXPECT_EQ(CountBitMapEmpty(4096), 4096);              // field 1 is empty
    // The start is taken back to the beginning of its byte. From word 12293 just 20475 words
    // remain, but the five before it in the same byte are counted too, which gives 20480.
    EXPECT_EQ(CountBitMapEmpty(3 * 4096 + 5), 5 * 4096);  // to the end of the map
}

TEST_F(BitMap, MapLinesShowOneDigitPerWord)
{
    // A map line covers 64 words from the given address, so 0077 is the last digit of the first
    // line. The argument of ListBitMapLine is a word number that includes the field: 077700 is
    // field 7, address 07700.
    MarkBitMap(0, 0001);
    MarkBitMap(0, 0077);
    MarkBitMap(7, 07777);
    ListBitMapLine(0);
    ListBitMapLine(077700);
    EXPECT_EQ(ListingText(),
              "00000/ 01000000 00000000 00000000 00000000 00000000 00000000 00000000 00000001\n"
              "77700/ 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000001\n");
}

namespace {

// The masked memory map pages of one field.
std::string MapPages(int nFirstPage, int nField, const std::vector<int> &usedPages)
{
    std::string out;
    for (int p = 0; p < 32; p++) {
        // A field has 32 memory pages of 128 words, and 16 of them go on one listing page. Each is
        // printed as two rows of 64 words and a blank line, so a field takes two listing pages.
        if (p == 0 || p == 16) out += Header(nFirstPage + p / 16, "Memory Map");
        bool used = false;
        for (int u : usedPages) used = used || u == p;
        for (int half = 0; half < 2; half++) {
            char sz[16];
            // The field counts in units of 4096 words, so it comes out as the first of the five
            // octal digits: field 7, page 31, second half is 77700.
            snprintf(sz, sizeof sz, "%05o/", nField * 4096 + p * 0200 + half * 0100);
            out += sz;
            for (int g = 0; g < 8; g++) out += used ? " 11111111" : " 00000000";
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

}  // namespace

TEST_F(BitMap, MapPrintsOccupiedFieldsOnTwoPagesEach)
{
    NewPage();                          // the program's own page
    // These words fill memory page 1 of field 0, and the next loop fills page 31 of field 7. The
    // fields between stay empty and must print nothing, so field 7 follows directly on listing
    // page 4.
    for (WORD a = 0200; a < 0400; a++) MarkBitMap(0, a);
    for (WORD a = 07600; a <= 07777; a++) MarkBitMap(7, a);
    size_t before = ListingText().size();
    ListBitMap();
    EXPECT_EQ(Mask(ListingText().substr(before)), MapPages(2, 0, {1}) + MapPages(4, 7, {31}) + "\n");
    EXPECT_EQ(nListPages, 5);
    ASSERT_NE(pFirstTOC, nullptr);
    EXPECT_STREQ(pFirstTOC->pTitle, "Memory Map");
    EXPECT_EQ(pFirstTOC->nPage, 2);
    EXPECT_STREQ(szProgramTitle, "Memory Map");
}

TEST_F(BitMap, EmptyMapPrintsNoPageButKeepsItsEntry)
{
    // An empty symbol table still starts its page below but adds no rows of its own.
    SetSymbols({});
    NewPage();
    size_t before = ListingText().size();
    ListBitMap();
    EXPECT_EQ(ListingText().substr(before), "\n");
    // The map asked for a page and had nothing to put on it. The request stays open, and the
    // symbol table uses it up instead of starting a second page.
    EXPECT_TRUE(fNewPage);
    ListSymbols();
    ASSERT_NE(pFirstTOC, nullptr);
    ASSERT_NE(pFirstTOC->pNext, nullptr);
    // Both entries point to the page the symbol table starts.
    EXPECT_EQ(pFirstTOC->nPage, 2);
    EXPECT_STREQ(pFirstTOC->pNext->pTitle, "Symbol Table");
    EXPECT_EQ(pFirstTOC->pNext->nPage, 2);
}

// ---- Summary ----------------------------------------------------------------

TEST_F(Reports, SummaryGoesToListingAndConsole)
{
    // The break is the field digit followed by four digits of the counter, so field 1 and 0345
    // give 10345. The last case has a count that would read 0 in 16 bits.
    struct { int errors; WORD field, pc; const char *text; } cases[] = {
        {0, 0, 0200, "TARN - Program break is 00200\nTARN - No errors detected\n"},
        {1, 1, 0345, "TARN - Program break is 10345\nTARN - 1 errors detected\n"},
        {12, 7, 07777, "TARN - Program break is 77777\nTARN - 12 errors detected\n"},
        {65536, 0, 0200, "TARN - Program break is 00200\nTARN - 65536 errors detected\n"},
    };
    for (const auto &c : cases) {
        size_t before = ListingText().size();
        nErrorCount = static_cast<uint32_t>(c.errors);
        nField = c.field;
        nPC = c.pc;
        // A low count leaves room on the page. Otherwise a header could appear between the blank
        // lines and the summary text expected below.
        nLinesThisPage = 10;
        testing::internal::CaptureStderr();
        ListSummary(nField, nPC);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
        EXPECT_EQ(ListingText().substr(before), std::string("\n\n\n") + c.text);
    }
}

TEST_F(Reports, SummaryStartsAPageOnlyWhenFiveLinesDoNotFit)
{
    NewPage();
    // The summary takes five lines and a page ends at 65: from 60 it just fits, from 61 it would
    // reach 66 and has to start a new page.
    nLinesThisPage = 60;
    testing::internal::CaptureStderr();
    ListSummary(nField, nPC);
    EXPECT_EQ(nListPages, 1);
    EXPECT_EQ(nLinesThisPage, 65);
    nLinesThisPage = 61;
    ListSummary(nField, nPC);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nListPages, 2);
    EXPECT_EQ(nLinesThisPage, 1);
}

// ---- Symbol table -----------------------------------------------------------


TEST_F(Reports, SymbolKindsAndReferences)
{
    // Names without references are left out, here .ORG, CLA and EQ, except for undefined ones such
    // as UNUSED. WEIRD has a reference but an unknown type and is skipped as well. The first row
    // of a symbol holds seven references, so the eighth of ABCDEFGHIJ goes to a second row.
    SetSymbols({
        MakeSymbol(".ABCDEFGHIJ", SYMBOL_PSEUDO, 0, {9}),
        MakeSymbol(".ORG", SYMBOL_PSEUDO, 0, {}),
        MakeSymbol("A", SYMBOL_EQUATE, 012, {-2}),
        MakeSymbol("ABCDEFGHIJ", SYMBOL_LABEL, 010377, {-4, 5, 6, 7, 8, 9, 10, 11}),
        MakeSymbol("CLA", SYMBOL_OPR, 07200, {}),
        MakeSymbol("DUP", SYMBOL_MULTIPLE, 0200, {-3, -12}),
        MakeSymbol("EQ", SYMBOL_EQUATE, 5, {}),
        MakeSymbol("GONE", SYMBOL_UNDEFINED, 0, {14, 15}),
        MakeSymbol("LONE", SYMBOL_LABEL, 0400, {-20}),
        MakeSymbol("OP", SYMBOL_OPDEF, 06000, {-21, 22}),
        MakeSymbol("START", SYMBOL_LABEL, 0200, {-3, 10, 20, 30, 40, 50, 60}),
        MakeSymbol("TAD", SYMBOL_MRI, 01000, {7, 8}),
        MakeSymbol("UNUSED", SYMBOL_UNDEFINED, 0, {}),
        MakeSymbol("WEIRD", static_cast<SYMBOL_TYPE>(42), 0, {1}),
        MakeSymbol("XFER", SYMBOL_FIELD, 06201, {1}),
    });
    ListSymbols();
    EXPECT_EQ(Mask(ListingText()),
              Header(1, "Symbol Table") +
                  ".ABCDEFGHIJ -POP-         9 \n"
                  "A           0012         2*\n"
                  "ABCDEFGHIJ 10377         4*     5      6      7      8      9     10 \n"
                  "                        11 \n"
                  "DUP        -MDF-         3*    12*\n"
                  "GONE       -UDF-        14     15 \n"
                  "LONE       00400        20*\n"
                  "OP          6000        21*    22 \n"
                  "START      00200         3*    10     20     30     40     50     60 \n"
                  "TAD         1000         7      8 \n"
                  "UNUSED     -UDF-    \n"
                  "XFER        6201         1 \n");
    ASSERT_NE(pFirstTOC, nullptr);
    EXPECT_STREQ(pFirstTOC->pTitle, "Symbol Table");
    EXPECT_EQ(pFirstTOC->nPage, 1);
    // The header leaves the count at 1 and the table adds 12 rows, with the continuation row
    // counted like any other.
    EXPECT_EQ(nLinesThisPage, 13);
}

// A reference's line is formed straight into the row for the main file
// below 1000000; every width up to that, a definition's mark, an included
// file's line and a line past it each read as the six-column "%6u".
TEST_F(Reports, ReferencesAtEveryWidth)
{
    const uint32_t lines[] = {0, 7, 9, 10, 99, 100, 999, 1000, 1001, 9999, 10000, 65536,
                              99999, 100000, 999999, 1000000, 4294967295u};
    _SYMBOL *p = MakeSymbol("WIDE", SYMBOL_LABEL, 0200, {});
    p->pFirstRef = new _CREF[std::size(lines) + 1];
    p->nRefSpace = static_cast<uint32_t>(std::size(lines) + 1);
    std::string expected = "WIDE       00200    ";
    int n = 0;
    for (uint32_t line : lines) {
        _CREF *c = (p->pLastRef == nullptr) ? p->pFirstRef : p->pLastRef + 1;
        c->nLine = line;
        c->fDefinition = (n % 3 == 0) ? TRUE : FALSE;
        c->nFile = 0;
        p->pLastRef = c;
        // The break comes before the eighth and the sixteenth reference: seven fit on the first
        // row and eight on a continuation row, which is indented by 20 columns to line up with the
        // first.
        if (++n % 8 == 0) {
            expected += "\n" + std::string(20, ' ');
        }
        char sz[32];
        snprintf(sz, sizeof sz, "%6u%c", static_cast<unsigned>(line), c->fDefinition ? '*' : ' ');
        expected += sz;
    }
    _CREF *c = p->pLastRef + 1;     // a line of included file 3
    c->nLine = 12;
    c->fDefinition = FALSE;
    c->nFile = 3;
    p->pLastRef = c;
    expected += "  3:12 \n";
    SetSymbols({p});
    ListSymbols();
    EXPECT_EQ(Mask(ListingText()), Header(1, "Symbol Table") + expected);
}

// Line numbers past 65535 keep their value in rows and references alike;
// the columns widen.
TEST_F(Reports, LineNumbersPast65535DoNotWrap)
{
    // In 16 bits this line would become 69992 - 65536 = 4456. AddReference is given no line
    // number, so it has to take it from this global.
    nSourceLine = 69992;
    _SYMBOL *pFar = LookupSymbol("FAR", TRUE);
    AddReference(pFar, FALSE);
    SetLine("\tTAD FAR");
    WORD nCode = 01000;
    ListLine(pListFile, &nField, &nPC, &nCode, TRUE);
    ListSymbols();
    std::string listing = ListingText();
    // Position 0 means that the row opens the listing, so no digit or blank can stand before the
    // number.
    EXPECT_EQ(listing.find("69992    00200    1000\t\tTAD FAR\n"), 0u) << listing;
    EXPECT_NE(listing.find("FAR        -UDF-     69992 \n"), std::string::npos) << listing;
}

TEST_F(Reports, SymbolTableBreaksPagesAfter65Lines)
{
    std::vector<_SYMBOL *> syms;
    char name[16];
    // These take one row each and fill rows 1 to 64. The first row of T is then the 65th and last
    // of the page, which forces the break into the middle of a symbol.
    for (int i = 0; i < 64; i++) {
        snprintf(name, sizeof name, "S%02d", i);
        syms.push_back(MakeSymbol(name, SYMBOL_LABEL, i, {-(i + 1)}));
    }
    // Its continuation line is the 66th line: it opens the next page.
    syms.push_back(MakeSymbol("T", SYMBOL_LABEL, 0, {-1, 2, 3, 4, 5, 6, 7, 8}));
    syms.push_back(MakeSymbol("U", SYMBOL_LABEL, 0, {-9}));
    SetSymbols(syms);
    ListSymbols();
    std::string text = Mask(ListingText());
    size_t ff = text.find('\f');
    ASSERT_NE(ff, std::string::npos);
    std::vector<std::string> first = Lines(text.substr(0, ff));
    ASSERT_EQ(first.size(), 5u + 65u);
    // Five header lines and 63 earlier rows put S63 at index 68. Its value is decimal 63, printed
    // in octal as 00077.
    EXPECT_EQ(first[68], "S63        00077        64*");
    EXPECT_EQ(first[69], "T          00000         1*     2      3      4      5      6      7 ");
    EXPECT_EQ(text.substr(ff), Header(2, "Symbol Table") +
                                   "                         8 \n"
                                   "U          00000         9*\n");
    EXPECT_EQ(nListPages, 2);
    EXPECT_EQ(nLinesThisPage, 3);
}

// ---- Table of contents ------------------------------------------------------

TEST_F(Reports, ContentsEntriesTakeTheirSectionsPage)
{
    NewPage();
    AddTOC("Current Page");
    fNewPage = TRUE;
    // With a page request pending the section will start on the page after the current one, so the
    // entry must record 2 although page 1 is still being written.
    AddTOC("Next Page");
    ASSERT_NE(pFirstTOC, nullptr);
    EXPECT_EQ(pFirstTOC->nPage, 1);
    ASSERT_EQ(pFirstTOC->pNext, pLastTOC);
    EXPECT_EQ(pLastTOC->nPage, 2);
    EXPECT_STREQ(pLastTOC->pTitle, "Next Page");
    EXPECT_EQ(pLastTOC->pNext, nullptr);
}

TEST_F(Reports, ContentsLeadersAndTheOddPageRule)
{
    // An odd count of pages gets an empty page first; an even count does not.
    for (int nPages : {2, 3}) {
        SCOPED_TRACE(nPages);
        if (pListFile) fclose(pListFile);
        // Each round gets its own file and an empty list of entries. Otherwise the second round
        // would compare against text and entries left by the first.
        pListFile = tmpfile();
        ASSERT_NE(pListFile, nullptr);
        nListPages = static_cast<uint16_t>(nPages);
        pFirstTOC = pLastTOC = nullptr;
        fNewPage = FALSE;
        AddTOC("Memory Map");                        // even length
        AddTOC("Intro");                             // odd: one space first
        AddTOC(std::string(63, 'a').c_str());        // odd, reaches 64 with its space
        AddTOC(std::string(64, 'b').c_str());        // no leaders
        AddTOC(std::string(77, 'c').c_str());        // odd, within the entry
        AddTOC(std::string(79, 'd').c_str());        // cut to 78
        AddTOC(std::string(250, 'e').c_str());       // cut to 78
        ListTOC();

        // The dots come in pairs of blank and period and fill up to 64 characters: "Memory Map"
        // has 10 and takes 27 pairs, "Intro" has 5, gets one blank and takes 29.
        std::string dots27, dots29;
        for (int i = 0; i < 27; i++) dots27 += " .";
        for (int i = 0; i < 29; i++) dots29 += " .";
        std::string entries = "\tMemory Map" + dots27 + "   " + std::to_string(nPages) + "\n" +
                              "\tIntro " + dots29 + "   " + std::to_string(nPages) + "\n" +
                              "\t" + std::string(63, 'a') + " " + "   " + std::to_string(nPages) + "\n" +
                              "\t" + std::string(64, 'b') + "   " + std::to_string(nPages) + "\n" +
                              "\t" + std::string(77, 'c') + " " + "   " + std::to_string(nPages) + "\n" +
                              "\t" + std::string(78, 'd') + "   " + std::to_string(nPages) + "\n" +
                              "\t" + std::string(78, 'e') + "   " + std::to_string(nPages) + "\n";
        // Contents start on an odd page. After 2 pages they go on page 3; after 3 pages an empty
        // page 4 comes first and they go on page 5.
        std::string expected = (nPages % 2 ? Header(nPages + 1, "") : std::string()) +
                               Header(nPages % 2 ? nPages + 2 : nPages + 1, "Table of Contents") + entries;
        EXPECT_EQ(Mask(ListingText()), expected);
        // Entries counted from the tab at position 0 end their text at 64, and the page total is
        // odd in both rounds because the contents fit on a single page.
        EXPECT_EQ(nListPages % 2, 1);
        // The leaders' periods line up in even positions, ending at 64.
        EXPECT_EQ(Lines(entries)[0].rfind('.'), 64u);
        EXPECT_EQ(Lines(entries)[1].rfind('.'), 64u);
    }
}

TEST_F(Reports, ContentsContinueOnANewPage)
{
    // An even count avoids the empty page, so the contents begin on page 3 and go on to page 4.
    nListPages = 2;
    for (int i = 0; i < 70; i++) AddTOC("Part");
    ListTOC();
    std::string text = Mask(ListingText());
    size_t second = text.find(Header(4, "Table of Contents"));
    ASSERT_NE(second, std::string::npos);
    // A contents page holds 64 entries, one fewer than the 65 rows of the other listing pages. The
    // remaining 6 of the 70 follow under a repeated header.
    EXPECT_EQ(Lines(text.substr(0, second)).size(), 5u + 64u);
    EXPECT_EQ(Lines(text.substr(second)).size(), 5u + 6u);
}
