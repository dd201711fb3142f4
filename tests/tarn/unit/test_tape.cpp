// test_tape.cpp - unit tests of the tape writer: frames, origins, field
// settings, checksum, trailer and the 64-frame writes.
#include "fixture.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace {

// The frames a whole tape must hold: leader, body, checksum, trailer.
std::string WholeTape(const std::vector<int> &body, int nHigh, int nLow)
{
    std::string s(LEADER_SIZE, '\200');
    for (int b : body) s.push_back(static_cast<char>(b));
    s.push_back(static_cast<char>(nHigh));
    s.push_back(static_cast<char>(nLow));
    s.append(LEADER_SIZE, '\200');
    return s;
}

std::string Octal(const std::string &bytes)
{
    std::string out;
    char sz[8];
    for (unsigned char c : bytes) {
        snprintf(sz, sizeof sz, "%04o ", c);
        out += sz;
    }
    return out;
}

class Tape : public TarnTest {
protected:
    // The driver's order: leader when the file opens, reset at the pass.
    void StartTape()
    {
        cbBinaryData = 0;
        PunchLeader();
        nLastBinaryAddress = NO_BINARY_ADDRESS;
        nBinaryChecksum = 0;
    }
};

struct TapeCase {
    const char *name;
    std::function<void()> punch;
    std::vector<int> body;
    int nHigh, nLow;      // checksum frames
};

}  // namespace

TEST_F(Tape, ImagesComeOutFrameForFrame)
{
    const TapeCase cases[] = {
        {"no words", [] {}, {}, 0, 0},
        {"one word 7402 at 0200", [] { Punch(0200, 07402); },
         {0102, 0000, 0074, 0002}, 0002, 0000},
        {"7300 7402 then 5200 at 0400",
         [] { Punch(0200, 07300); Punch(0201, 07402); Punch(0400, 05200); },
         {0102, 0000, 0073, 0000, 0074, 0002, 0104, 0000, 0052, 0000}, 0004, 0051},
        // the field setting needs no origin, and is not summed
        {"field 1 after a word at 0177",
         [] { Punch(0177, 07402); PunchField(1); Punch(0200, 07300); },
         {0101, 0077, 0074, 0002, 0310, 0073, 0000}, 0003, 0071},
        {"every field setting frame", [] { for (unsigned f = 0; f < 8; f++) PunchField(f); },
         {0300, 0310, 0320, 0330, 0340, 0350, 0360, 0370}, 0, 0},
        {"same address twice", [] { Punch(0200, 1); Punch(0200, 2); },
         {0102, 0000, 0000, 0001, 0102, 0000, 0000, 0002}, 0002, 0007},
        {"wrap from 07777 to 0000", [] { Punch(07777, 0); Punch(0, 0); },
         {0177, 0077, 0000, 0000, 0100, 0000, 0000, 0000}, 0003, 0076},
        {"backward step", [] { Punch(0300, 07777); Punch(0200, 07777); },
         {0103, 0000, 0077, 0077, 0102, 0000, 0077, 0077}, 0006, 0001},
        // only the low 12 bits of address and word reach the tape
        {"bits above 12 dropped", [] { Punch(010200, 017402); },
         {0102, 0000, 0074, 0002}, 0002, 0000},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(ftruncate(fdBinaryFile, 0), 0);
        lseek(fdBinaryFile, 0, SEEK_SET);
        StartTape();
        c.punch();
        PunchChecksum();
        EXPECT_EQ(cbBinaryData, 0) << c.name;
        EXPECT_EQ(Octal(TapeBytes()), Octal(WholeTape(c.body, c.nHigh, c.nLow))) << c.name;
    }
}

TEST_F(Tape, EmptyTapeIs66Bytes)
{
    StartTape();
    PunchChecksum();
    EXPECT_EQ(TapeBytes().size(), 66u);
    EXPECT_EQ(cbBinaryData, 0);
}

TEST_F(Tape, ThreeWordTapeIs76Bytes)
{
    StartTape();
    Punch(0200, 07300);
    Punch(0201, 07402);
    Punch(0400, 05200);
    PunchChecksum();
    EXPECT_EQ(TapeBytes().size(), 76u);
}

TEST_F(Tape, WritesWhole64FrameBlocksOnlyWhenTheNextFrameArrives)
{
    StartTape();
    // 32 leader frames and 15 words after one origin: 64 frames, all held.
    for (WORD a = 0; a < 15; a++) Punch(a, 07777);
    EXPECT_EQ(cbBinaryData, 64);
    EXPECT_EQ(lseek(fdBinaryFile, 0, SEEK_END), 0);
    // The 65th frame writes the full block first.
    Punch(15, 07777);
    EXPECT_EQ(lseek(fdBinaryFile, 0, SEEK_END), 64);
    EXPECT_EQ(cbBinaryData, 2);
    for (WORD a = 16; a < 64; a++) Punch(a, 07777);
    // 32 + 2 + 128 frames so far: two blocks written, 34 held.
    EXPECT_EQ(lseek(fdBinaryFile, 0, SEEK_END), 128);
    EXPECT_EQ(cbBinaryData, 34);
    PunchChecksum();

    // 64 words of 7777 after origin 0000: 0100 + 64 * 0176 = 017700, kept to 07700.
    std::vector<int> body{0100, 0000};
    for (int i = 0; i < 64; i++) {
        body.push_back(077);
        body.push_back(077);
    }
    EXPECT_EQ(Octal(TapeBytes()), Octal(WholeTape(body, 077, 000)));
    EXPECT_EQ(TapeBytes().size(), 32u + 130u + 2u + 32u);
}

TEST_F(Tape, ChecksumCountsOnlyFramesWithoutChannel8)
{
    nBinaryChecksum = 0;
    cbBinaryData = 0;
    PunchLeader();
    PunchField(0);
    PunchField(7);
    EXPECT_EQ(nBinaryChecksum, 0);
    PutBinary(0177);     // origin frame counts with its 0100 bit
    PutBinary(0077);
    EXPECT_EQ(nBinaryChecksum, 0276);
}

// A tape that would begin with the setting of a field other than 0 gets an
// origin first, which loads no word: the first data word still carries its
// own origin, and the origin counts in the checksum like any other.
TEST_F(Tape, ALeadingFieldSettingFollowsAnOrigin)
{
    StartTape();
    PunchField(1);
    Punch(0200, 07402);
    PunchField(2);
    PunchChecksum();
    std::vector<int> body = {0102, 000, 0310, 0102, 000, 074, 002, 0320};
    EXPECT_EQ(Octal(TapeBytes()), Octal(WholeTape(body, 003, 002)));

    // a leading setting of field 0 is left as it is
    ResetTape();
    ASSERT_EQ(ftruncate(fdBinaryFile, 0), 0);
    lseek(fdBinaryFile, 0, SEEK_SET);
    StartTape();
    PunchField(0);
    Punch(0200, 07402);
    PunchChecksum();
    EXPECT_EQ(Octal(TapeBytes()), Octal(WholeTape({0300, 0102, 000, 074, 002}, 002, 000)));
}

using TapeDeathTest = Tape;

TEST_F(TapeDeathTest, FailedWriteEndsTheRun)
{
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    close(fdBinaryFile);
    fdBinaryFile = static_cast<int16_t>(fd);
    StartTape();
    Punch(0200, 07402);
    EXPECT_EXIT(PunchChecksum(), ::testing::ExitedWithCode(1),
                "^Error writing binary file\\. Assembly aborted\\.\n$");
    // A full buffer fails as soon as the next frame forces the write.
    EXPECT_EXIT({ for (int i = 0; i < 40; i++) PutBinary(0); }, ::testing::ExitedWithCode(1),
                "^Error writing binary file\\. Assembly aborted\\.\n$");
}

TEST_F(TapeDeathTest, ShortWriteEndsTheRun)
{
    StartTape();
    EXPECT_EXIT(
        {
            // Files may not pass 1000 bytes: the 32-frame write at 990
            // comes up 22 short (the console capture stays far below).
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = 1000;
            setrlimit(RLIMIT_FSIZE, &rl);
            lseek(fdBinaryFile, 990, SEEK_SET);
            FlushBinary();
        },
        ::testing::ExitedWithCode(1), "^Error writing binary file\\. Assembly aborted\\.\n$");
}
