// test_taperom.cpp - the ROM build driver: command line, word transforms
// and the image pair built from a tape.
#include "tape_fixture.h"

#include <sys/stat.h>
#include <cstring>
#include <initializer_list>

#include "taperom.h"

namespace {

// argv for ParseCommand and RunTaperom, program name first.
struct Args {
    // text owns the characters and argv points into them. Adding words to text can move the
    // strings, and a copied Args still points at the source's strings, so Point() must run again
    // before argv is used in either case.
    std::vector<std::string> text;
    std::vector<char *> argv;
    Args(std::initializer_list<std::string> list)
    {
        text.push_back("taperom");
        text.insert(text.end(), list.begin(), list.end());
        Point();
    }
    // Points argv at the text again, after words were added to it.
    void Point()
    {
        argv.clear();
        for (std::string &s : text) {
            argv.push_back(&s[0]);
        }
        // Like a real argv the list ends with a null pointer. argc() counts text and so leaves
        // that entry out.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(text.size()); }
};

// A regular expression matching the text exactly where it stands.
std::string Literal(const std::string &s)
{
    // The death tests match the child's standard error against a regular expression, and the
    // messages contain characters such as "[" and "+" that would otherwise act as operators. The
    // match may start anywhere in the output, so the text need not be the whole of it.
    std::string r;
    for (char ch : s) {
        if (strchr("\\^$.|?*+()[]{}", ch)) {
            r += '\\';
        }
        r += ch;
    }
    return r;
}

// Removes the scratch directory from the console text, so that the expected messages can name just
// "t.bin" or "h.bin".
std::string Strip(std::string err, const Scratch &s)
{
    size_t pos;
    while ((pos = err.find(s.dir + "/")) != std::string::npos) {
        err.erase(pos, s.dir.size() + 1);
    }
    return err;
}

// A tape of (address within field 0, word) pairs, each with its origin.
Bytes TapeOf(std::initializer_list<std::pair<unsigned, unsigned>> words)
{
    // The words share one segment, so the console reports "1 segments" however many pairs there
    // are. Each has its own origin, which means the addresses may come in any order and leave
    // gaps.
    Tape t;
    PunchLeader(t);
    for (const auto &w : words) {
        PunchOrigin(t, w.first);
        PunchWord(t, w.second);
    }
    PunchEnd(t);
    return t.frames;
}

// high and low stay empty if the run left no regular file under that name. The failure tests use
// this to show that an image was not written.
struct Outcome {
    int status;
    std::string err;
    Bytes high, low;
};

// Runs the whole program on the arguments; its status and its console,
// the scratch path masked.
Outcome RunArgs(const Scratch &s, Args &a)
{
    // The callers add the file names after Args was built, so argv has to be set up again here.
    a.Point();
    Outcome r;
    testing::internal::CaptureStderr();
    r.status = RunTaperom(a.argc(), a.argv.data());
    r.err = Strip(testing::internal::GetCapturedStderr(), s);
    return r;
}

// Runs the whole program on a tape in a scratch directory; the images
// are h.bin and l.bin unless the arguments name others.
Outcome RunOn(const Scratch &s, const Bytes &tape, std::initializer_list<std::string> options,
          const std::string &high = "h.bin", const std::string &low = "l.bin")
{
    s.Write("t.bin", tape);
    Args a(options);
    // The tape is given as "t", without its extension, so each run also checks that ".bin" is
    // added to it. The command line takes the low file before the high one, the reverse of this
    // function's parameters and of the order in which the images are written.
    a.text.insert(a.text.end(), {s.Path("t"), s.Path(low), s.Path(high)});
    Outcome r = RunArgs(s, a);
    // An image name may be a link to a device, which is not read back.
    if (std::filesystem::is_regular_file(s.Path(high))) {
        r.high = ReadFile(s.Path(high));
    }
    if (std::filesystem::is_regular_file(s.Path(low))) {
        r.low = ReadFile(s.Path(low));
    }
    return r;
}

}  // namespace

// Run with no arguments, the program prints its usage on standard error and ends with status 0, so
// a bare call is not treated as an error.
TEST(TaperomCommand, NoArgumentsPrintsTheUsage)
{
    Args a({});
    EXPECT_EXIT(ParseCommand(a.argc(), a.argv.data()), testing::ExitedWithCode(0),
                Literal("Usage:\n"
                        "\ttaperom [-onnnn] [-snnnn] [-cnnnn] [-r] [-p] input-file low-file high-file\n"
                        "\ttaperom -w [-onnnn] [-snnnn] [-cnnnn] input-file image-file\n"
                        "\n"
                        "Options:\n"
                        "\t-onnnnn\t- set ROM offset, in octal\n"
                        "\t-snnnnn\t- set ROM size, in octal\n"
                        "\t-cnnnnn\t- set checksum location, in octal\n"
                        "\t-r\t- reverse bit order\n"
                        "\t-p\t- KESTREL model 1 addressing\n"
                        "\t-w\t- one image of whole words: .mem, .mif, .coe or .bin\n"));
}

TEST(TaperomCommand, HelpOnAFullOutputFails)
{
    // The text was asked for: not getting it there is a failure.
    Args a({"--help"});
    auto run = [&] {
        // Done in the child process of the death test, so the test program keeps its own standard
        // output. Status 2 tells a failed set-up apart from the status 1 that is expected of
        // ParseCommand.
        if (!freopen("/dev/full", "w", stdout)) {
            exit(2);
        }
        ParseCommand(a.argc(), a.argv.data());
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1), Literal("TAPEROM: error writing standard output\n"));
}

TEST(TaperomCommand, AcceptedCommandLines)
{
    struct Case {
        std::initializer_list<std::string> args;
        UINT offset, size;
        int16_t checksum;
        BOOL reverse, kestrel;
    } cases[] = {
        {{"i", "l", "h"}, 0, 0100000, -1, FALSE, FALSE},
        {{"-o", "i", "l", "h"}, 0, 0100000, -1, FALSE, FALSE},
        {{"-s10000", "i", "l", "h"}, 0, 010000, -1, FALSE, FALSE},
        {{"-s 20", "i", "l", "h"}, 0, 020, -1, FALSE, FALSE},   // blanks before the number stay allowed
        {{"i", "-r", "l", "-p", "h"}, 0, 0100000, -1, TRUE, TRUE},
        {{"-c7777", "i", "l", "h"}, 0, 0100000, 07777, FALSE, FALSE},
        {{"-c5", "-c1", "i", "l", "h", "-s200", "-s100"}, 0, 0100, 1, FALSE, FALSE},
        {{"-o10000", "-s10000", "i", "l", "h"}, 010000, 010000, -1, FALSE, FALSE},
        {{"-o77777", "-s1", "i", "l", "h"}, 077777, 1, -1, FALSE, FALSE},
    };
    for (const Case &c : cases) {
        Args a(c.args);
        // Runs in the test process itself and sets globals, so each call must start again from the
        // defaults. The -c7777 case follows one with -r and -p and expects both flags to be off
        // again.
        ParseCommand(a.argc(), a.argv.data());
        std::string where = a.text[1] + " ...";
        EXPECT_EQ(nROMOffset, c.offset) << where;
        EXPECT_EQ(nROMSize, c.size) << where;
        EXPECT_EQ(nChecksumOffset, c.checksum) << where;
        EXPECT_EQ(fReverse, c.reverse) << where;
        EXPECT_EQ(fKESTREL, c.kestrel) << where;
        // The names are stored as typed. Extensions are not added while the command line is
        // parsed.
        EXPECT_STREQ(szInputFile, "i");
        EXPECT_STREQ(szLowFile, "l");
        EXPECT_STREQ(szHighFile, "h");
    }
}

TEST(TaperomCommand, RefusedCommandLines)
{
    // Arguments are judged from left to right and the first fault ends the run: a lone "-" is
    // reported before the -s0 behind it, and a fourth name before the -x. Faults that depend on
    // the whole line, such as missing names or a third name with -w, come after that. Blanks may
    // stand before a number, a sign may not. -s needs a value above 0, and -c one from 1 to 7777.
    struct Case { std::initializer_list<std::string> args; std::string message; } cases[] = {
        {{"-s0", "i", "l", "h"}, "TAPEROM: illegal size: \"-s0\"\n"},
        {{"i", "l", "h", "-s"}, "TAPEROM: illegal size: \"-s\"\n"},
        {{"-s12x"}, "TAPEROM: illegal size: \"-s12x\"\n"},
        {{"-o8", "i", "l", "h"}, "TAPEROM: illegal offset: \"-o8\"\n"},
        {{"-s-1", "i", "l", "h"}, "TAPEROM: illegal size: \"-s-1\"\n"},
        {{"-s+20", "i", "l", "h"}, "TAPEROM: illegal size: \"-s+20\"\n"},
        {{"-s -20", "i", "l", "h"}, "TAPEROM: illegal size: \"-s -20\"\n"},
        {{"-o-10", "i", "l", "h"}, "TAPEROM: illegal offset: \"-o-10\"\n"},
        {{"-o+0", "i", "l", "h"}, "TAPEROM: illegal offset: \"-o+0\"\n"},
        {{"-c+1", "i", "l", "h"}, "TAPEROM: illegal offset: \"-c+1\"\n"},
        {{"-c0"}, "TAPEROM: illegal offset: \"-c0\"\n"},
        {{"-c10000"}, "TAPEROM: illegal offset: \"-c10000\"\n"},
        {{"-c"}, "TAPEROM: illegal offset: \"-c\"\n"},
        {{"-R"}, "TAPEROM: unknown option - \"-R\"\n\n"},
        {{"-rx"}, "TAPEROM: unknown option - \"-rx\"\n\n"},
        {{"-", "-s0"}, "TAPEROM: unknown option - \"-\"\n\n"},
        {{"i", "l", "h", "four", "-x"}, "TAPEROM: too many files specified: \"four\"\n"},
        {{"i", "l"}, "TAPEROM: required file names missing\n"},
        {{"-r"}, "TAPEROM: required file names missing\n"},
        // -w takes one image: the third name is one too many, wherever -w stands.
        {{"i", "m.mem", "h", "-w"}, "TAPEROM: too many files specified: \"h\"\n"},
        {{"-w", "i"}, "TAPEROM: required file names missing\n"},
        {{"-r", "-w", "i", "m.mem"}, "TAPEROM: \"-r\" describes a ROM pair and is refused with -w\n"},
        {{"-w", "i", "m.mem", "-p"}, "TAPEROM: \"-p\" describes a ROM pair and is refused with -w\n"},
        {{"-wx", "i", "m.mem"}, "TAPEROM: unknown option - \"-wx\"\n\n"},
    };
    for (const Case &c : cases) {
        Args a(c.args);
        // ParseCommand ends the process when it refuses, so each case runs in a child and its
        // globals do not reach the test process.
        EXPECT_EXIT(ParseCommand(a.argc(), a.argv.data()), testing::ExitedWithCode(1),
                    Literal(c.message))
            << a.text[1];
    }
}

TEST(TaperomCommand, WordImageCommandLines)
{
    // -w may stand first or after the names. Where the second name goes, szImageFile or szLowFile,
    // can therefore be settled only once the whole line has been read.
    for (auto list : {std::initializer_list<std::string>{"-w", "i", "m.mem"},
                      std::initializer_list<std::string>{"i", "-s10", "m.mem", "-w", "-c7"}}) {
        Args a(list);
        ParseCommand(a.argc(), a.argv.data());
        EXPECT_EQ(fWords, TRUE);
        EXPECT_STREQ(szInputFile, "i");
        EXPECT_STREQ(szImageFile, "m.mem");
        EXPECT_STREQ(szLowFile, "");
    }
    // These two values come from the second list, the last one parsed.
    EXPECT_EQ(nROMSize, 010);
    EXPECT_EQ(nChecksumOffset, 7);
    // A later command line for a pair must undo -w: the flag goes off and the image name is
    // emptied.
    Args pair({"i", "l", "h"});
    ParseCommand(pair.argc(), pair.argv.data());
    EXPECT_EQ(fWords, FALSE);
    EXPECT_STREQ(szImageFile, "");
}

TEST(TaperomCommand, TheWindowMustLieInsideMemory)
{
    // -s200000 must not pass as a size of 0 once it is cut to 16 bits.
    for (const char *opts : {"-s200000", "-o100000", "-o1", "-o77777 -s2", "-o40000 -s40001",
                             "-s1000000000000000000000000"}) {
        std::string o = opts;
        size_t sp = o.find(' ');
        // A blank inside one argument would be read as part of the number, so the two options are
        // passed as separate arguments.
        Args a = sp == std::string::npos ? Args({o, "i", "l", "h"})
                                         : Args({o.substr(0, sp), o.substr(sp + 1), "i", "l", "h"});
        EXPECT_EXIT(ParseCommand(a.argc(), a.argv.data()), testing::ExitedWithCode(1),
                    "^TAPEROM: ROM offset [0-7]+ plus size [0-7]+ exceeds the memory")
            << opts;
    }
}

TEST(TaperomCommand, FileNamesKeepRoomForAnExtension)
{
    // The longest name allowed, a name one character longer, and one twice the size of the buffer.
    // The last shows that the length is checked before anything is copied.
    std::string longest(MAX_FILE_NAME, 'n'), over(MAX_FILE_NAME + 1, 'n');
    std::string huge(2 * FILE_NAME_SIZE, 'n');
    Args ok({longest, "l", "h"});
    ParseCommand(ok.argc(), ok.argv.data());
    EXPECT_EQ(std::string(szInputFile), longest);
    for (const std::string &name : {over, huge}) {
        Args a({"i", "l", name});
        EXPECT_EXIT(ParseCommand(a.argc(), a.argv.data()), testing::ExitedWithCode(1),
                    "^TAPEROM: file name longer than 255 characters: \"n+\"\n");
    }
}

TEST(TaperomTransforms, CalculateChecksum)
{
    std::vector<WORD> block(4096, 0);
    EXPECT_EQ(CalculateChecksum(block.data(), 4096), 0);
    block[7] = 01;
    block[4000] = 02;
    // The checksum is what brings the block's sum to 0 modulo 4096: 01 + 02 = 3, and 010000 - 3 =
    // 07775. For a single 7402 it is 0376.
    EXPECT_EQ(CalculateChecksum(block.data(), 4096), 07775);
    std::fill(block.begin(), block.end(), 0);
    block[0200] = 07402;
    EXPECT_EQ(CalculateChecksum(block.data(), 4096), 0376);
    // The sum wraps in 16 bits: 4096 words of 7777 sum to 0 modulo 4096.
    std::fill(block.begin(), block.end(), 07777);
    EXPECT_EQ(CalculateChecksum(block.data(), 4096), 0);
    // One less in the sum needs one more in the checksum. Wrapping at 16 bits does no harm, as
    // 65536 is a multiple of 4096.
    block[0] = 07776;
    EXPECT_EQ(CalculateChecksum(block.data(), 4096), 1);
}

// Six bits are mirrored, bit 0 with bit 5 and so on: 074 is 111100 and becomes 001111, 017. Bits
// above the sixth are dropped, so 0100 gives 0. With the flag off the byte comes back whole, 0100
// included.
TEST(TaperomTransforms, Reverse)
{
    fReverse = TRUE;
    struct Case { BYTE in, out; } cases[] = {
        {001, 040}, {003, 060}, {052, 025}, {074, 017}, {077, 077}, {0100, 0}, {0, 0}, {0377, 077},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Reverse(c.in), c.out) << std::oct << int(c.in);
    }
    // Switched off for the second half of the test, which also leaves the global in its default
    // state for later tests.
    fReverse = FALSE;
    EXPECT_EQ(Reverse(0100), 0100);
    EXPECT_EQ(Reverse(052), 052);
}

// Fifteen address bits are mirrored, bit 0 with bit 14. 0400 is bit 8 and goes to bit 6, 0100,
// while bit 7 is the middle and stays, so 0200 maps to itself. A sixteenth bit is dropped: 0100001
// gives the same as 1. Each call in this mode writes one trace line to standard error.
TEST(TaperomTransforms, FixKESTRELAddress)
{
    fKESTREL = TRUE;
    struct Case { UINT in, out; } cases[] = {
        {000001, 040000}, {000002, 020000}, {000200, 000200}, {000400, 000100},
        {010000, 000004}, {070000, 000007}, {007777, 077770}, {077777, 077777},
        {0100001, 040000},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(FixKESTRELAddress(c.in), c.out) << std::oct << c.in;
        char szTrace[64];
        snprintf(szTrace, sizeof szTrace, "FixKESTRELAddress() x=0x%04X w=0x%04X\n", c.in, c.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), szTrace);
    }
    testing::internal::CaptureStderr();
    FixKESTRELAddress(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FixKESTRELAddress() x=0x0001 w=0x4000\n");

    fKESTREL = FALSE;
    testing::internal::CaptureStderr();
    EXPECT_EQ(FixKESTRELAddress(1), 1);
    EXPECT_EQ(FixKESTRELAddress(077770), 077770);
    // With the flag off the address passes through unchanged and no trace line is written.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TaperomBuild, WordsSplitIntoTheTwoHalves)
{
    Scratch s;
    Bytes tape = TapeOf({{0200, 07701}, {0201, 01377}, {07777, 00123}});
    Outcome r = RunOn(s, tape, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 3 words loaded\n"
                     "h.bin: 32768 bytes written\n"
                     "l.bin: 32768 bytes written\n");
    // The window covers the whole memory by default, so each image has one byte for each of the
    // 32768 words, and unloaded words are 0. The high file takes the upper six bits and the low
    // file the lower six: 7701 splits into 77 and 01.
    Bytes high(32768, 0), low(32768, 0);
    high[0200] = 077; low[0200] = 001;
    high[0201] = 013; low[0201] = 077;
    high[07777] = 001; low[07777] = 023;
    EXPECT_EQ(r.high, high);
    EXPECT_EQ(r.low, low);

    // Bits are mirrored within each half and the halves stay in their own files: 0123 splits into
    // 01 and 23, which become 40 and 62.
    r = RunOn(s, tape, {"-r"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.high[0200], 077);
    EXPECT_EQ(r.low[0200], 040);
    EXPECT_EQ(r.high[07777], 040);
    EXPECT_EQ(r.low[07777], 062);
}

TEST(TaperomBuild, ChecksumOutsideASmallWindowWarns)
{
    Scratch s;
    // A 0000 outside the window is not "used" and gives no warning.
    Outcome r = RunOn(s, TapeOf({{0200, 07402}, {03000, 0}}), {"-s1000", "-c2000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 2 words loaded\n"
                     "TAPEROM: field 0 checksum = 0376\n"
                     "TAPEROM: address 02000 is used and outside the ROM image\n"
                     "h.bin: 512 bytes written\n"
                     "l.bin: 512 bytes written\n");
    ASSERT_EQ(r.high.size(), 512u);
    EXPECT_EQ(r.high[0200], 074);
    EXPECT_EQ(r.low[0200], 002);
}

TEST(TaperomBuild, EveryFieldIsSealed)
{
    Scratch s;
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0200);
    PunchWord(t, 07402);
    PunchWord(t, 01234);
    PunchField(t, 5);
    PunchOrigin(t, 0100);          // replaced by the checksum word
    PunchWord(t, 04444);
    PunchWord(t, 00001);
    PunchEnd(t);
    Outcome r = RunOn(s, t.frames, {"-c100"});
    EXPECT_EQ(r.status, 0);
    std::string expected = "t.bin: 1 segments, 4 words loaded\n";
    // Field 0 holds 7402 + 1234, which is 0636 modulo 10000, so its checksum is 7142. In field 5
    // the word 4444 is taken out before the sum is made: only 0001 counts, and the checksum is
    // 7777. An empty field gets 0000.
    const char *sums[] = {"7142", "0000", "0000", "0000", "0000", "7777", "0000", "0000"};
    for (int f = 0; f < 8; f++) {
        if (f == 5) {
            expected += "TAPEROM: checksum at 50100 replaces the loaded word 4444\n";
        }
        expected += "TAPEROM: field " + std::to_string(f) + " checksum = " + sums[f] + "\n";
    }
    expected += "h.bin: 32768 bytes written\nl.bin: 32768 bytes written\n";
    EXPECT_EQ(r.err, expected);
    ASSERT_EQ(r.high.size(), 32768u);
    for (int f = 0; f < 8; f++) {
        unsigned sum = 0;
        for (int a = 0; a < 4096; a++) {
            // Joins the two halves again and adds up each field from the written images, checksum
            // included, so the seal is tested on what a ROM would hold and not on the printed
            // numbers.
            sum += (r.high[f * 4096 + a] << 6) | r.low[f * 4096 + a];
        }
        EXPECT_EQ(sum % 4096, 0u) << f;
    }
}

TEST(TaperomBuild, SealedFieldsAreThoseTheWindowHoldsAWordOf)
{
    Scratch s;
    // One word of a field inside the window is enough to have it sealed, even if 7777, where its
    // checksum goes, lies outside. -s10001 reaches just the first word of field 1, and -o7777 -s2
    // takes the last word of field 0 and the first of field 1.
    struct Case { std::initializer_list<std::string> options; std::string fields; } cases[] = {
        {{"-c7777"}, "01234567"},
        {{"-c7777", "-s1000"}, "0"},
        {{"-c7777", "-s10001"}, "01"},
        {{"-c7777", "-o10000", "-s10000"}, "1"},
        {{"-c7777", "-o10000", "-s10001"}, "12"},
        {{"-c7777", "-o7777", "-s2"}, "01"},
        {{"-c7777", "-o70000", "-s10000"}, "7"},
        {{"-c7777", "-o200", "-s7600"}, "0"},
        {{"-c7777", "-o7400", "-s400"}, "0"},
        {{"-c7777", "-o17777", "-s1"}, "1"},
    };
    for (const Case &c : cases) {
        Outcome r = RunOn(s, TapeOf({{0200, 07402}}), c.options);
        EXPECT_EQ(r.status, 0);
        std::string fields;
        for (size_t pos = 0; (pos = r.err.find("TAPEROM: field ", pos)) != std::string::npos; pos++) {
            // "TAPEROM: field " is 15 characters long, so the field's digit comes right after it.
            // The digits are collected in the order printed, which checks the order of the fields
            // too.
            fields += r.err[pos + 15];
        }
        EXPECT_EQ(fields, c.fields) << *(c.options.begin() + 1) << " " << r.err;
    }
}

TEST(TaperomBuild, AChecksumOverALoadedWordWarns)
{
    Scratch s;
    // 0000 loaded at 0100 is no word lost; 7300 at 10100 is, but field 1
    // lies outside the window and is not sealed.
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0100);
    PunchWord(t, 00000);
    PunchOrigin(t, 07777);
    PunchWord(t, 07300);
    PunchField(t, 1);
    PunchOrigin(t, 0100);
    PunchWord(t, 07300);
    PunchEnd(t);
    // With the checksum at 0100 the word 7300 at 7777 is summed, and the checksum is 010000 - 7300
    // = 0500.
    Outcome r = RunOn(s, t.frames, {"-s10000", "-c100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 3 words loaded\n"
                     "TAPEROM: field 0 checksum = 0500\n"
                     "TAPEROM: address 10100 is used and outside the ROM image\n"
                     "h.bin: 4096 bytes written\n"
                     "l.bin: 4096 bytes written\n");
    // Now the checksum takes the place of that same 7300. The word is reported as lost and left
    // out of the sum, and since the rest of field 0 is zero the checksum is 0000.
    r = RunOn(s, t.frames, {"-s10000", "-c7777"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 3 words loaded\n"
                     "TAPEROM: checksum at 07777 replaces the loaded word 7300\n"
                     "TAPEROM: field 0 checksum = 0000\n"
                     "TAPEROM: address 10100 is used and outside the ROM image\n"
                     "h.bin: 4096 bytes written\n"
                     "l.bin: 4096 bytes written\n");
    EXPECT_EQ(r.high[07777], 0);
}

TEST(TaperomBuild, OffsetWindowStartsTheFileAtZero)
{
    Scratch s;
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0200);
    PunchWord(t, 00011);
    PunchField(t, 1);
    PunchOrigin(t, 0);
    PunchWord(t, 04321);
    PunchEnd(t);
    Outcome r = RunOn(s, t.frames, {"-o10000", "-s10000", "-c1"}, "h.hex", "l.hex");
    EXPECT_EQ(r.status, 0);
    // -c counts within the field, so -c1 means address 10001 here. The field holds just 4321,
    // which gives 010000 - 4321 = 3457.
    EXPECT_EQ(r.err, "t.bin: 1 segments, 2 words loaded\n"
                     "TAPEROM: field 1 checksum = 3457\n"
                     "TAPEROM: address 00200 is used and outside the ROM image\n"
                     "h.hex: 4096 bytes written\n"
                     "l.hex: 4096 bytes written\n");
    std::string high(r.high.begin(), r.high.end());
    // Word 10000 becomes byte 0 of the image. The high halves of 4321 and of the checksum 3457 are
    // 43 and 34 octal, 23 and 1C hex. The record's bytes add up to 4F hex, hence B1 at the end. 44
    // is the length of this line with its newline.
    EXPECT_EQ(high.compare(0, 44, ":10000000231C0000000000000000000000000000B1\n"), 0);
    // 4096 bytes end with the record at 0FF0. One at 1000 would mean that the memory address had
    // been written and not the position in the image.
    EXPECT_NE(high.find("\n:100FF000"), std::string::npos);
    EXPECT_EQ(high.find("\n:101000"), std::string::npos);
}

TEST(TaperomBuild, KestrelAddressing)
{
    Scratch s;
    Outcome r = RunOn(s, TapeOf({{00001, 01234}, {00200, 05670}}), {"-p"});
    EXPECT_EQ(r.status, 0);
    // Each word's address is translated twice, once for the high image and once for the low one,
    // which is why the trace lines come in pairs.
    const std::string start = "t.bin: 1 segments, 2 words loaded\n"
                              "FixKESTRELAddress() x=0x0000 w=0x0000\n"
                              "FixKESTRELAddress() x=0x0000 w=0x0000\n";
    EXPECT_EQ(r.err.compare(0, start.size(), start), 0);
    EXPECT_NE(r.err.find("FixKESTRELAddress() x=0x0001 w=0x4000\n"
                         "FixKESTRELAddress() x=0x0001 w=0x4000\n"
                         "FixKESTRELAddress() x=0x0002 w=0x2000\n"), std::string::npos);
    size_t traces = 0;
    for (size_t pos = 0; (pos = r.err.find("FixKESTRELAddress()", pos)) != std::string::npos; pos++) {
        traces++;
    }
    // Two translations for each of the 32768 words.
    EXPECT_EQ(traces, 65536u);
    ASSERT_EQ(r.high.size(), 32768u);
    // Address 00001 moves to 40000, while 00200 is the same when mirrored. The last check below
    // makes sure that the word is moved and not copied, so 00001 is left at 0.
    EXPECT_EQ(r.high[040000], 012);
    EXPECT_EQ(r.low[040000], 034);
    EXPECT_EQ(r.high[00200], 056);
    EXPECT_EQ(r.low[00200], 070);
    EXPECT_EQ(r.high[00001], 0);
}

TEST(TaperomBuild, FailuresEndWithStatusOne)
{
    Scratch s;
    Bytes bad = TapeOf({{0200, 07402}});
    // Frame 35 is the low half of the data word, since TapeOf punches a single pair in the same
    // layout as the one-word tape. The checksum no longer fits.
    bad[35] ^= 1;
    Outcome r = RunOn(s, bad, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "t.bin: error loading segment 1\n");
    EXPECT_TRUE(r.high.empty());

    // The high image is written first, so its failure ends the run before the low one is started.
    ASSERT_EQ(symlink("/dev/full", s.Path("h.hex").c_str()), 0);
    r = RunOn(s, TapeOf({{0200, 07402}}), {}, "h.hex", "l.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 1 words loaded\nh.hex: error writing file\n");
    EXPECT_TRUE(r.low.empty());   // the low half is not written

    // For a pair the extension is looked at only when the image is written, so the tape is loaded
    // and reported first. With -w the order is the other way round.
    r = RunOn(s, TapeOf({{0200, 07402}}), {}, "h.rom", "l.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 1 words loaded\nh.rom: specify either .hex or .bin\n");
}

namespace {

// Runs taperom -w on a tape in a scratch directory; the image is read back.
Outcome RunWords(const Scratch &s, const Bytes &tape, std::initializer_list<std::string> options,
                 const std::string &image)
{
    s.Write("t.bin", tape);
    // -w comes first, then the options, the tape and the single image. The image comes back in
    // Outcome's low; high stays empty.
    Args a({"-w"});
    a.text.insert(a.text.end(), options.begin(), options.end());
    a.text.insert(a.text.end(), {s.Path("t"), s.Path(image)});
    Outcome r = RunArgs(s, a);
    if (std::filesystem::is_regular_file(s.Path(image))) {
        r.low = ReadFile(s.Path(image));
    }
    return r;
}

}  // namespace

TEST(TaperomWords, TheWindowAndTheSealAsForThePair)
{
    Scratch s;
    // Field 1 in the window, sealed at 0001; a word of field 0 outside it.
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0200);
    PunchWord(t, 07402);
    PunchField(t, 1);
    PunchOrigin(t, 0002);
    PunchWord(t, 01111);
    PunchWord(t, 0);
    PunchEnd(t);
    // The window is 10000 to 10003 and field 1 is sealed at 10001: 010000 - 1111 = 6667, which is
    // DB7 in hex. The text image starts at @0001 because word 0 was neither loaded nor sealed. The
    // 0000 loaded at 10003 is written and counted, so there are 3 words.
    Outcome r = RunWords(s, t.frames, {"-o10000", "-s4", "-c1"}, "w.mem");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 3 words loaded\n"
                     "TAPEROM: field 1 checksum = 6667\n"
                     "TAPEROM: address 00200 is used and outside the ROM image\n"
                     "w.mem: 3 words written\n");
    // The checksum is a word of the image like those the tape loaded.
    EXPECT_EQ(std::string(r.low.begin(), r.low.end()),
              "// tape t.bin: memory words 10000 to 10003 (octal) from address 0\n"
              "@0001\nDB7\n249\n000\n");

    // -q leaves the warning alone.
    r = RunWords(s, t.frames, {"-o10000", "-s4", "-c1", "-q"}, "w.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "TAPEROM: address 00200 is used and outside the ROM image\n");
    // The binary image covers the whole window, so word 0 is in it as well. Each word takes two
    // bytes, low byte first: DB7 is B7 0D.
    EXPECT_EQ(r.low, (Bytes{0, 0, 0xB7, 0x0D, 0x49, 0x02, 0, 0}));
}

TEST(TaperomWords, RefusedBeforeTheTapeIsRead)
{
    Scratch s;
    Bytes tape = TapeOf({{0200, 07402}});
    // None of these messages is preceded by a "words loaded" line, which shows that the run
    // stopped before the tape was read. The tape must also be the same afterwards, byte for byte.
    struct Case { std::string image, message; } cases[] = {
        {"w", "w: specify .mem, .mif, .coe or .bin\n"},
        {"w.hex", "w.hex: specify .mem, .mif, .coe or .bin\n"},
        // The tape's own name, which got ".bin" as the tape: it stays untouched.
        {"t.bin", "TAPEROM: image file t.bin is the input file\n"},
    };
    for (const Case &c : cases) {
        Outcome r = RunWords(s, tape, {}, c.image);
        EXPECT_EQ(r.status, 1) << c.image;
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(s.Path("w")));
        EXPECT_FALSE(std::filesystem::exists(s.Path("w.hex")));
        EXPECT_EQ(ReadFile(s.Path("t.bin")), tape);
    }
    // The image has another name but leads to the same file. Comparing the names alone would let
    // the run overwrite its own tape.
    ASSERT_EQ(symlink("t.bin", s.Path("link.bin").c_str()), 0);
    Outcome r = RunWords(s, tape, {}, "link.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "TAPEROM: image file link.bin is the input file\n");
    EXPECT_EQ(ReadFile(s.Path("t.bin")), tape);

    // This name and its extension are accepted, so the tape is loaded and the failure comes only
    // when the image is written.
    ASSERT_EQ(symlink("/dev/full", s.Path("full.coe").c_str()), 0);
    r = RunWords(s, tape, {}, "full.coe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 1 words loaded\nfull.coe: error writing file\n");
}

TEST(TaperomBuild, ClosedConsoleDescriptorsAreOpenedOnTheNullDevice)
{
    // In a child: with 0 to 2 closed, a whole run must leave them open on
    // /dev/null and put the images on descriptors above them.
    Scratch s;
    s.Write("t.bin", TapeOf({{0200, 07402}}));
    const std::string tape = s.Path("t.bin"), lowName = s.Path("l.bin"), highName = s.Path("h.bin");
    auto run = [&] {
        close(0);
        close(1);
        close(2);
        const char *argv[] = {"taperom", "-s400", tape.c_str(), lowName.c_str(), highName.c_str(),
                              nullptr};
        int status = RunTaperom(5, argv);
        struct stat stNull, st;
        bool fNull = stat("/dev/null", &stNull) == 0;
        // Each of the three descriptors must be open again, be a character device and have the
        // device number of /dev/null.
        for (int fd = 0; fd <= 2; fd++) {
            fNull = fNull && fstat(fd, &st) == 0 && st.st_rdev == stNull.st_rdev && S_ISCHR(st.st_mode);
        }
        // Descriptor 2 was closed, so the child has no console to report on. The exit status is
        // its only answer, and it covers both the run and the descriptors.
        exit(status == 0 && fNull ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    // The child wrote the images into the shared directory, so the parent can read them. Whole
    // files are compared, which would also show console text that had ended up in an image.
    Bytes high(0400, 0), low(0400, 0);
    high[0200] = 074;
    low[0200] = 002;
    EXPECT_EQ(ReadFile(s.Path("h.bin")), high);
    EXPECT_EQ(ReadFile(s.Path("l.bin")), low);
}

// The words outside the window are warned of once per run of consecutive
// used addresses: a loaded zero or an unloaded word ends a run, and so does
// the window itself; a run may cross a field boundary. The same lines in
// the pair mode, on its word-by-word path (-r) and with -w.
TEST(TaperomBuild, WordsOutsideTheWindowWarnOncePerRun)
{
    Scratch s;
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0020);
    // 0020 to 0165 is 0146 words, 102 in decimal. The values start at 7020, so none of them is
    // zero and the run has no break before 0166.
    for (unsigned a = 0020; a <= 0165; a++) {
        PunchWord(t, 07000 + a);
    }
    PunchWord(t, 0);             // 0166: loaded, but 0000
    PunchWord(t, 01234);         // 0167 alone
    PunchWord(t, 0);
    // The window is 0200 to 0377, so this run is reported only up to 0177, 7 words. The words at
    // 0200 and 0201 are in the image.
    for (unsigned a = 0171; a <= 0201; a++) {
        PunchWord(t, 01000 + a); // on into the window at 0200
    }
    // The first address after the window, so this run starts right at the window's upper edge.
    PunchOrigin(t, 0400);
    PunchWord(t, 1);
    PunchWord(t, 2);
    PunchWord(t, 3);
    // The last word of field 0 and the first word of field 1 are neighbours in memory and are
    // reported together as 07777-10000.
    PunchOrigin(t, 07777);
    PunchWord(t, 4);
    PunchField(t, 1);
    PunchOrigin(t, 0);
    PunchWord(t, 5);
    PunchEnd(t);
    const std::string warnings =
        "TAPEROM: addresses 00020-00165 (102 words) are used and outside the ROM image\n"
        "TAPEROM: address 00167 is used and outside the ROM image\n"
        "TAPEROM: addresses 00171-00177 (7 words) are used and outside the ROM image\n"
        "TAPEROM: addresses 00400-00402 (3 words) are used and outside the ROM image\n"
        "TAPEROM: addresses 07777-10000 (2 words) are used and outside the ROM image\n";
    // -q silences the lines about loading and writing, so what is left on the console is exactly
    // the warnings.
    Outcome r = RunOn(s, t.frames, {"-o200", "-s200", "-q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warnings);
    r = RunOn(s, t.frames, {"-o200", "-s200", "-q", "-r"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warnings);
    r = RunWords(s, t.frames, {"-o200", "-s200", "-q"}, "w.mif");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warnings);
}
