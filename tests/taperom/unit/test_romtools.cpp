// test_romtools.cpp - ROM image files: extensions, Intel HEX and raw
// binary written and read back, and their failures.
#include "tape_fixture.h"

#include <sys/stat.h>
#include <cstring>

#include "host.h"
#include "romtools.h"

namespace {

// A name in a caller-owned buffer, as the driver holds it.
struct Name {
    // The functions under test may add an extension in place, so the buffer has the full
    // FILE_NAME_SIZE and not just the length of the name. Tests read sz afterwards to see which
    // name was settled on.
    char sz[FILE_NAME_SIZE];
    explicit Name(const std::string &s) { snprintf(sz, sizeof sz, "%s", s.c_str()); }
};

// Takes the scratch directory out of the messages so that they can be compared as fixed text. A
// message that names several files loses the directory at each of them.
std::string Strip(std::string err, const Scratch &s)
{
    size_t pos;
    while ((pos = err.find(s.dir + "/")) != std::string::npos) {
        err.erase(pos, s.dir.size() + 1);
    }
    return err;
}

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// The default extension is added only if the last part of the path has no dot. A dot in a
// directory name does not count, with either kind of slash, while a trailing dot does count and
// leaves the name as it is.
TEST(TaperomImages, SetFileType)
{
    struct Case { const char *in, *out; } cases[] = {
        {"tape", "tape.bin"},
        {"tape.pt", "tape.pt"},
        {"dir.x\\tape", "dir.x\\tape.bin"},
        {"dir.x/tape", "dir.x/tape.bin"},
        {"C:tape", "C:tape.bin"},
        {"dir/tape.", "dir/tape."},
    };
    for (const Case &c : cases) {
        Name n(c.in);
        SetFileType(n.sz, ".bin");
        EXPECT_STREQ(n.sz, c.out) << c.in;
    }
}

TEST(TaperomImages, DumpChoosesTheFormatByExtension)
{
    Scratch s;
    BYTE ab[2] = {01, 02};
    // The last byte of a record makes the sum of its bytes 0 modulo 256: 02 + 00 + 00 + 00 + 01 +
    // 02 = 05, so FB. The end record sums to 01, so FF.
    const std::string hex = ":020000000102FB\n:00000001FF\n";
    // A null content stands for the hex text above. The extension is compared without regard to
    // case, the name keeps the case it was given, and a name without an extension becomes .hex.
    struct Case { const char *name, *file; const char *content; } cases[] = {
        {"rom", "rom.hex", nullptr},
        {"ROM.HEX", "ROM.HEX", nullptr},
        {"r2.Hex", "r2.Hex", nullptr},
        {"rom.BIN", "rom.BIN", "\x01\x02"},
    };
    for (const Case &c : cases) {
        Name n(s.Path(c.name));
        testing::internal::CaptureStderr();
        EXPECT_EQ(DumpHexOrBinary(n.sz, ab, 0, 2), TRUE) << c.name;
        EXPECT_EQ(HostCommitOutputs(), nullptr);      // the image takes its name at the run's end
        EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s),
                  std::string(c.file) + ": 2 bytes written\n");
        EXPECT_EQ(std::string(n.sz), s.Path(c.file));
        EXPECT_EQ(ReadText(s.Path(c.file)), c.content ? std::string(c.content) : hex) << c.name;
    }

    // An extension that names no format is refused before a file is made, so nothing is left
    // behind under that name.
    Name n(s.Path("rom.txt"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DumpHexOrBinary(n.sz, ab, 0, 2), FALSE);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), "rom.txt: specify either .hex or .bin\n");
    EXPECT_FALSE(Exists(s.Path("rom.txt")));
}

// Data is cut into records of 16 bytes with a shorter one at the end: 20 bytes give records of 16
// and 4. In the first record 10 hex plus the data 30 to 3F sums to 388 hex, whose low byte 88
// needs the checksum 78.
TEST(TaperomImages, HexRecords)
{
    Scratch s;
    BYTE ab[20];
    for (int i = 0; i < 20; i++) {
        ab[i] = static_cast<BYTE>(0x30 + i);
    }
    std::string f = s.Path("a.hex");
    testing::internal::CaptureStderr();
    ASSERT_EQ(DumpHex(f.c_str(), ab, 0, 20), TRUE);
    ASSERT_EQ(HostCommitOutputs(), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText(f),
              ":10000000303132333435363738393A3B3C3D3E3F78\n"
              ":0400100040414243E6\n"
              ":00000001FF\n");

    // The offset moves the addresses and wraps at 64K.
    testing::internal::CaptureStderr();
    // The second record would start at FFF8 + 10 = 10008 hex, which is written as 0008. The first
    // record is not split, although its own bytes cross the 64K line.
    ASSERT_EQ(DumpHex(f.c_str(), ab, 0xFFF8, 20), TRUE);
    ASSERT_EQ(HostCommitOutputs(), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText(f),
              ":10FFF800303132333435363738393A3B3C3D3E3F81\n"
              ":0400080040414243EE\n"
              ":00000001FF\n");

    testing::internal::CaptureStderr();
    // An image of no bytes is still a valid file: it holds the end record alone and the call
    // succeeds.
    ASSERT_EQ(DumpHex(f.c_str(), ab, 0, 0), TRUE);
    ASSERT_EQ(HostCommitOutputs(), nullptr);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), "a.hex: 0 bytes written\n");
    EXPECT_EQ(ReadText(f), ":00000001FF\n");
}

TEST(TaperomImages, FullSizeImagesRoundTrip)
{
    Scratch s;
    std::vector<BYTE> ab(32768), back(32768, 0xAA);
    for (size_t i = 0; i < ab.size(); i++) {
        // i * 7 alone repeats every 256 bytes. Mixing in the page number makes the 128 pages
        // differ, so a page written or read at the wrong address shows up in the comparison.
        ab[i] = static_cast<BYTE>((i * 7) ^ (i >> 8));
    }
    std::string hex = s.Path("big.hex"), bin = s.Path("big.bin");

    testing::internal::CaptureStderr();
    ASSERT_EQ(DumpHex(hex.c_str(), ab.data(), 0, 32768), TRUE);
    ASSERT_EQ(DumpBinary(bin.c_str(), ab.data(), 32768), TRUE);
    ASSERT_EQ(HostCommitOutputs(), nullptr);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s),
              "big.hex: 32768 bytes written\nbig.bin: 32768 bytes written\n");

    std::string text = ReadText(hex);
    size_t records = 0;
    for (char ch : text) {
        records += ch == '\n';
    }
    // 32768 / 16 = 2048 data records and one end record. The last data record starts at 7FF0.
    EXPECT_EQ(records, 2049u);
    EXPECT_EQ(text.compare(0, 7, ":100000"), 0);
    EXPECT_NE(text.find("\n:107FF000"), std::string::npos);
    EXPECT_EQ(ReadFile(bin), ab);

    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadHex(hex.c_str(), back.data(), 0, 32768), 32768);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), "big.hex: 32768 bytes loaded\n");
    EXPECT_EQ(back, ab);
    // Wiped between the two loads, so that the second comparison can't pass on bytes the hex load
    // left behind.
    std::fill(back.begin(), back.end(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBinary(bin.c_str(), back.data(), 32768), 32768);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(back, ab);
}

TEST(TaperomImages, WriteErrorsAreReported)
{
    Scratch s;
    BYTE ab[64] = {1};
    for (const char *name : {"full.hex", "full.bin"}) {
        std::string link = s.Path(name);
        // /dev/full can be opened but refuses data with "no space left". So the file opens and the
        // error comes from writing or flushing; the dump must return FALSE for it itself, without
        // waiting for the commit at the run's end.
        ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
        Name n(link);
        testing::internal::CaptureStderr();
        EXPECT_EQ(DumpHexOrBinary(n.sz, ab, 0, sizeof ab), FALSE) << name;
        EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s),
                  std::string(name) + ": error writing file\n");
        HostDiscardOutputs();
    }
    // The directory does not exist, so here the open fails, which has a message of its own:
    // "unable to write file" and not "error writing file".
    Name n(s.Path("no/such/dir.hex"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DumpHexOrBinary(n.sz, ab, 0, 1), FALSE);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), "no/such/dir.hex: unable to write file\n");
}

TEST(TaperomImages, DumpRefusesANameWithNoRoomForItsExtension)
{
    Scratch s;
    BYTE ab[1] = {0};
    // Four characters of extension and the closing zero need five places, and this name leaves
    // four. The dump must refuse it and leave the name unchanged, not cut the extension short.
    Name n(std::string(FILE_NAME_SIZE - 4, 'r'));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DumpHexOrBinary(n.sz, ab, 0, 1), FALSE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(": file name too long\n"), std::string::npos);
    EXPECT_EQ(strlen(n.sz), static_cast<size_t>(FILE_NAME_SIZE - 4));
}

TEST(TaperomImages, LoadHexFailures)
{
    Scratch s;
    // The number in a format error tells where the record broke off: 1 where no colon is found, 2
    // inside the data, 3 at the checksum. A file without an end record fails with 1 on the line
    // after its last one. The value in a checksum error is the low byte of the whole record's sum,
    // which should be 0: one too large gives 01, one too small FF.
    struct Case { const char *name, *text, *err; } cases[] = {
        {"type 02", ":020000000102FB\n:020000021000EC\n:00000001FF\n",
         "h.hex: unknown record type (0x02) in line 2\n"},
        {"no end record", ":020000000102FB\n:0100020033CA\n",
         "h.hex: format error (1) in line 3\n"},
        {"checksum one too large", ":020000000102FC\n:00000001FF\n",
         "h.hex: checksum error (0x01) in line 1\n"},
        {"checksum one too small", ":020000000102FA\n:00000001FF\n",
         "h.hex: checksum error (0xFF) in line 1\n"},
        {"no colon", "020000000102FB\n", "h.hex: format error (1) in line 1\n"},
        {"short data", ":0200000001\n", "h.hex: format error (2) in line 1\n"},
        {"no checksum", ":020000000102\n", "h.hex: format error (3) in line 1\n"},
        {"beyond memory", ":04000E0001020304E4\n:00000001FF\n",
         "h.hex: address (0x0010) out of range in line 1\n"},
        {"empty file", "", "h.hex: format error (1) in line 1\n"},
    };
    for (const Case &c : cases) {
        std::string f = s.WriteText("h.hex", c.text);
        BYTE mem[16] = {0};
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadHex(f.c_str(), mem, 0, 16), -1) << c.name;
        EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), c.err) << c.name;
        if (strcmp(c.name, "beyond memory") == 0) {
            // The record starts at 0E and memory ends at 0F. Its first two bytes are stored before
            // the third one fails at 0010, so a failed load can leave memory partly changed.
            EXPECT_EQ(mem[14], 01);   // bytes before the failure stay
            EXPECT_EQ(mem[15], 02);
        }
    }
}

TEST(TaperomImages, LoadHexOffsetsLowerCaseAndDataInTheEndRecord)
{
    Scratch s;
    std::string f = s.WriteText("h.hex",
                                ":02001000a1b29b\r\n\n:01001200c32a\n:0100130101EA\n");
    BYTE mem[8] = {0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadHex(f.c_str(), mem, -0x10, 8), 4);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), "h.hex: 4 bytes loaded\n");
    EXPECT_EQ(mem[0], 0xA1);
    EXPECT_EQ(mem[1], 0xB2);
    EXPECT_EQ(mem[2], 0xC3);
    EXPECT_EQ(mem[3], 0x01);

    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadHex(f.c_str(), mem, 0, 8), -1);   // 0x0010 is beyond 8 bytes
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s),
              "h.hex: address (0x0010) out of range in line 1\n");
}

TEST(TaperomImages, LoadBinarySizes)
{
    Scratch s;
    std::string f = s.Write("b.bin", Bytes(5000, 0x5A));
    std::vector<BYTE> mem(5000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBinary(f.c_str(), mem.data(), 5000), 5000);
    // A file one byte longer than the limit is refused as a whole, not cut to fit. A limit above
    // the file's size is no error, and the result is the number of bytes the file held.
    EXPECT_EQ(LoadBinary(f.c_str(), mem.data(), 4999), -1);
    EXPECT_EQ(LoadBinary(f.c_str(), mem.data(), 6000), 5000);
    EXPECT_EQ(LoadBinary(s.Path("none.bin").c_str(), mem.data(), 10), -1);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s),
              "b.bin: 5000 bytes loaded\n"
              "b.bin: too large for memory\n"
              "b.bin: 5000 bytes loaded\n"
              "none.bin: unable to read file\n");
    EXPECT_EQ(mem[4999], 0x5A);
}

TEST(TaperomImages, LoadHexOrBinaryFindsTheFile)
{
    Scratch s;
    s.WriteText("both.hex", ":0100000011EE\n:00000001FF\n");
    s.Write("both.bin", {0x22});
    s.Write("only.bin", {0x33, 0x44});
    BYTE mem[4] = {0};
    // Without an extension .hex is tried before .bin, and the name is completed with the one that
    // was found. If neither exists, the name goes back to what it was. An extension that was given
    // is used as typed, so both.BIN does not find both.bin where file names are case-sensitive.
    struct Case { const char *name, *final; LONG result; BYTE first; const char *err; } cases[] = {
        {"both", "both.hex", 1, 0x11, "both.hex: 1 bytes loaded\n"},
        {"only", "only.bin", 2, 0x33, "only.bin: 2 bytes loaded\n"},
        {"both.BIN", "both.BIN", -1, 0, "both.BIN: unable to read file\n"},
        {"both.bin", "both.bin", 1, 0x22, "both.bin: 1 bytes loaded\n"},
        {"none", "none", -1, 0, "none: can not find either .hex or .bin file\n"},
        {"both.txt", "both.txt", -1, 0, "both.txt: unknown file type\n"},
    };
    for (const Case &c : cases) {
        Name n(s.Path(c.name));
        // Cleared before each case, so that the expected first byte 0 of the failing cases shows
        // that nothing was stored.
        mem[0] = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadHexOrBinary(n.sz, mem, 0, 4), c.result) << c.name;
        EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), c.err) << c.name;
        EXPECT_EQ(std::string(n.sz), s.Path(c.final)) << c.name;
        EXPECT_EQ(mem[0], c.first) << c.name;
    }
}
