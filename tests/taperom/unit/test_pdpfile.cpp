// test_pdpfile.cpp - the tape image reader: segments, origins, fields,
// checksums and every way a tape can be refused.
#include "tape_fixture.h"

#include <functional>

#include "pdpfile.h"

namespace {

// The outcome of one load. mem is kept whether or not the load succeeded, so a test can also look
// at words stored before a refusal, and err holds what the loader wrote to standard error.
struct Load {
    BOOL ok;
    std::string err;
    std::vector<WORD> mem;
};

Load LoadBytes(const Bytes &b, WORD fill = 0)
{
    Scratch s;
    std::string path = s.Write("t.bin", b);
    Load r;
    // The fill value shows which words the loader left alone: with 01234 a test can tell an
    // untouched word from one that was cleared to 0.
    r.mem.assign(MEMORY_WORDS, fill);
    testing::internal::CaptureStderr();
    r.ok = LoadPDP(path.c_str(), r.mem.data(), static_cast<UINT>(MEMORY_WORDS));
    r.err = testing::internal::GetCapturedStderr();
    // Messages name the file; tests compare them without the directory.
    size_t pos;
    // Each pass removes one occurrence of the directory and the slash after it, so the expected
    // texts do not depend on where the scratch directory lies.
    while ((pos = r.err.find(s.dir + "/")) != std::string::npos) {
        r.err.erase(pos, s.dir.size() + 1);
    }
    return r;
}

// The smallest tape that loads. Other tests damage it by frame index, so its layout matters:
// frames 0 to 31 are leader, 32 and 33 the origin, 34 and 35 the data word, 36 and 37 the
// checksum, and the trailer starts at 38. Adding or moving an item here shifts the indexes 35, 37
// and 38 used below.
Tape OneWord()
{
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0200);
    PunchWord(t, 07402);
    PunchEnd(t);
    return t;
}

}  // namespace

TEST(TaperomLoader, LoadsTheOneWordTapeFrameForFrame)
{
    Bytes b(32, 0200);
    // Each item is split into two six-bit halves, high half first, and an origin carries 0100 in
    // its first frame. Origin 0200 gives 0102 0000 and word 7402 gives 0074 0002. The checksum is
    // the sum of those frames, 0102 + 0 + 074 + 02 = 0200, punched as 0002 0000.
    Bytes body = {0102, 0000, 0074, 0002, 0002, 0000};
    b.insert(b.end(), body.begin(), body.end());
    b.insert(b.end(), 32, 0200);
    EXPECT_EQ(b, OneWord().frames);   // the fixture punches what the writer punches

    Load r = LoadBytes(b, 01234);
    EXPECT_EQ(r.ok, TRUE);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 1 words loaded\n");
    EXPECT_EQ(r.mem[0200], 07402);
    EXPECT_EQ(r.mem[0201], 01234);    // memory is not cleared first
    EXPECT_EQ(r.mem[0177], 01234);
}

TEST(TaperomLoader, FilesWithoutASegmentAreNoTape)
{
    // A segment needs a leader frame of exactly 0200 and at least one complete item after it.
    // 0201, 0300 and 0377 do not count as leader, and a lone 0100 after real leader is half an
    // origin, which is reported as no tape at all and not as a bad segment 1.
    struct Case { const char *name; Bytes bytes; } cases[] = {
        {"empty file", {}},
        {"no leader byte", {0, 077, 0100, 0300, 0377, 0201}},
        {"leader only", Bytes(40, 0200)},
        {"leader and half an item", {0200, 0200, 0100}},
        {"text", Bytes({'L', 'O', 'O', 'P', ':', ' ', 'T', 'A', 'D', '\n'})},
    };
    for (const Case &c : cases) {
        Load r = LoadBytes(c.bytes);
        EXPECT_EQ(r.ok, FALSE) << c.name;
        EXPECT_EQ(r.err, "t.bin: no binary loader tape data found\n") << c.name;
    }
}

// These tapes do have an item after the leader, so the failure is counted as segment 1 and not as
// a missing tape. The last item before the trailer has to be a checksum, with at least one data
// word before it. An origin or a field setting in that place is refused, and so is a tape that
// ends without a trailer.
TEST(TaperomLoader, RefusedSegments)
{
    struct Case { const char *name; std::function<Bytes()> make; } cases[] = {
        {"no data word, only a checksum", [] {
             Tape t; PunchLeader(t); PunchEnd(t); return t.frames; }},
        {"one data byte changed", [] {
             // Frame 35 is the low half of the data word: 7402 becomes 7403 while the punched
             // checksum still fits 7402.
             Bytes b = OneWord().frames; b[35] ^= 1; return b; }},
        {"cut after the checksum", [] {
             Bytes b = OneWord().frames; b.resize(38); return b; }},
        {"cut inside the checksum", [] {
             Bytes b = OneWord().frames; b.resize(37); return b; }},
        {"cut right after an origin", [] {
             Tape t; PunchLeader(t); PunchOrigin(t, 0200); return t.frames; }},
        {"origin followed by the trailer", [] {
             Tape t; PunchLeader(t); PunchWord(t, 1); PunchOrigin(t, 0200);
             PunchLeader(t); return t.frames; }},
        {"field setting followed by the trailer", [] {
             Tape t; PunchLeader(t); PunchWord(t, 1); PunchField(t, 1);
             PunchLeader(t); return t.frames; }},
        {"byte 0201 opens the segment", [] {
             Tape t; PunchLeader(t); PunchFrame(t, 0201); PunchWord(t, 1);
             PunchEnd(t); return t.frames; }},
        {"checksum's second byte has channel 7", [] {
             // Frame 37 changes from 0000 to 0100. The second frame of a word must have its two
             // top bits clear, so this is refused whatever the sum.
             Bytes b = OneWord().frames; b[37] |= 0100; return b; }},
    };
    for (const Case &c : cases) {
        Load r = LoadBytes(c.make());
        EXPECT_EQ(r.ok, FALSE) << c.name;
        EXPECT_EQ(r.err, "t.bin: error loading segment 1\n") << c.name;
    }
}

// A word can be told from a checksum only by the frame that follows it. 0277 has the top bits of a
// leader frame but is not 0200, so the word before it counts as data and is stored, although the
// segment is then refused.
TEST(TaperomLoader, WordBeforeAStrayLeaderClassByteIsStored)
{
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0400);
    PunchWord(t, 01111);
    PunchFrame(t, 0277);
    Load r = LoadBytes(t.frames);
    EXPECT_EQ(r.ok, FALSE);
    EXPECT_EQ(r.mem[0400], 01111);
}

TEST(TaperomLoader, JunkBeforeTheLeaderAndAHalfItemAfterTheTrailer)
{
    // None of these four frames is 0200, so they are skipped in the search for the leader. The
    // 0123 pushed after the trailer is the first half of an origin with no second half, and it
    // must not count as a second segment.
    Bytes b = {0, 0107, 0377, 0320};
    Bytes tape = OneWord().frames;
    b.insert(b.end(), tape.begin(), tape.end());
    b.push_back(0123);
    Load r = LoadBytes(b);
    EXPECT_EQ(r.ok, TRUE);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 1 words loaded\n");
    EXPECT_EQ(r.mem[0200], 07402);
}

// The trailer of one segment is also the leader of the next. Field, address and checksum start
// again there: the third word goes to 00200 and not to 31002, where the first segment stopped.
TEST(TaperomLoader, SegmentsStartAfreshAndAreCheckedApart)
{
    Tape t;
    PunchLeader(t);
    PunchField(t, 3);
    PunchOrigin(t, 01000);
    PunchWord(t, 01);
    PunchWord(t, 02);
    PunchEnd(t);
    PunchWord(t, 03);           // no origin: field 0, address 0200 again
    PunchEnd(t);
    Load r = LoadBytes(t.frames);
    EXPECT_EQ(r.ok, TRUE);
    EXPECT_EQ(r.err, "t.bin: 2 segments, 3 words loaded\n");
    EXPECT_EQ(r.mem[031000], 01);
    EXPECT_EQ(r.mem[031001], 02);
    EXPECT_EQ(r.mem[0200], 03);

    Bytes bad = t.frames;
    // Counted from the end there are 32 trailer frames, two checksum frames and two data frames,
    // so this is the high half of the word 0003, which becomes 0103.
    bad[bad.size() - 32 - 4] ^= 1;   // the data word of the second segment
    r = LoadBytes(bad);
    EXPECT_EQ(r.ok, FALSE);
    EXPECT_EQ(r.err, "t.bin: error loading segment 2\n");
    EXPECT_EQ(r.mem[031000], 01);    // the first segment stays loaded
}

// A field setting replaces the field and leaves the counter as it is. After the word at 0200 the
// counter stands at 0201, so the next word goes to 10201. The field number is in the middle three
// bits of the frame: 0310 and 0317 both select field 1.
TEST(TaperomLoader, FieldSettingKeepsTheAddress)
{
    for (unsigned frame : {0310u, 0317u}) {
        Tape t;
        PunchLeader(t);
        PunchWord(t, 0101);              // 0200 of field 0
        PunchFrame(t, frame);            // field 1; low bits ignored
        PunchWord(t, 0102);
        PunchWord(t, 0103);
        PunchEnd(t);
        Load r = LoadBytes(t.frames);
        EXPECT_EQ(r.ok, TRUE) << std::oct << frame;
        EXPECT_EQ(r.mem[0200], 0101);
        EXPECT_EQ(r.mem[010201], 0102) << std::oct << frame;
        EXPECT_EQ(r.mem[010202], 0103) << std::oct << frame;
        EXPECT_EQ(r.mem[0201], 0);
    }
}

TEST(TaperomLoader, ARunOfWordsCrossesIntoTheNextField)
{
    // 768 words: the tape spans several 512-byte reads.
    Tape t;
    PunchLeader(t);
    PunchField(t, 2);
    PunchOrigin(t, 07000);
    for (unsigned a = 07000; a < 010400; a++) {
        PunchWord(t, (a * 5) & 07777);
    }
    PunchEnd(t);
    Load r = LoadBytes(t.frames);
    EXPECT_EQ(r.ok, TRUE);
    EXPECT_EQ(r.err, "t.bin: 1 segments, 768 words loaded\n");
    // a runs past 7777 on purpose: at 010000 the sum is 030000, the first word of field 3, reached
    // without a field setting on the tape.
    for (unsigned a = 07000; a < 010400; a++) {
        ASSERT_EQ(r.mem[020000 + a], (a * 5) & 07777) << std::oct << a;
    }
}

// An origin loads into the field last selected, even after the counter
// ran past 7777: the words after a literal at the top of the last page
// stay in their field.
TEST(TaperomLoader, OriginAfterAWordAt7777KeepsTheSelectedField)
{
    Tape t;
    PunchLeader(t);
    PunchOrigin(t, 0200);
    PunchWord(t, 07300);
    PunchWord(t, 01377);
    PunchOrigin(t, 07777);
    PunchWord(t, 00005);
    PunchOrigin(t, 0300);
    PunchWord(t, 07402);
    PunchWord(t, 05200);
    PunchField(t, 2);
    PunchOrigin(t, 07777);
    PunchWord(t, 02222);
    PunchOrigin(t, 0000);
    PunchWord(t, 03333);
    PunchEnd(t);
    Load r = LoadBytes(t.frames);
    EXPECT_EQ(r.ok, TRUE);
    EXPECT_EQ(r.mem[0200], 07300);
    EXPECT_EQ(r.mem[0201], 01377);
    EXPECT_EQ(r.mem[07777], 00005);
    EXPECT_EQ(r.mem[0300], 07402);
    EXPECT_EQ(r.mem[0301], 05200);
    // The word at 7777 moves the running address to 10000. Had the origin 0300 taken its field
    // from that address, 7402 would be here and not at 00300. The check of 030000 below does the
    // same for field 2.
    EXPECT_EQ(r.mem[010300], 0);
    EXPECT_EQ(r.mem[027777], 02222);
    EXPECT_EQ(r.mem[020000], 03333);
    EXPECT_EQ(r.mem[030000], 0);
}

// Running past the last address is not an error in itself; storing a word there is. The first tape
// stores 01 at 77777 and fails on the next word, while the second sets a new origin before its
// next word and loads.
TEST(TaperomLoader, TheTopOfMemory)
{
    Tape t;
    PunchLeader(t);
    PunchField(t, 7);
    PunchOrigin(t, 07777);
    PunchWord(t, 01);
    PunchWord(t, 02);            // would go to 100000
    PunchEnd(t);
    Load r = LoadBytes(t.frames);
    EXPECT_EQ(r.ok, FALSE);
    EXPECT_EQ(r.err, "address 100000 exceeds memory\nt.bin: error loading segment 1\n");
    EXPECT_EQ(r.mem[077777], 01);

    Tape o;
    PunchLeader(o);
    PunchField(o, 7);
    PunchOrigin(o, 07777);
    PunchWord(o, 01);
    PunchOrigin(o, 0200);        // back into field 7, the field selected
    PunchWord(o, 02);
    PunchEnd(o);
    r = LoadBytes(o.frames);
    EXPECT_EQ(r.ok, TRUE);
    EXPECT_EQ(r.mem[070200], 02);
    EXPECT_EQ(r.mem[0200], 0);
}

TEST(TaperomLoader, ASegmentThatFillsTheWholeMemoryLoads)
{
    // 32768 words fill memory; 65537 load some words twice and would wrap
    // a 16-bit count to 1.
    for (unsigned words : {32768u, 65537u}) {
        Tape t;
        PunchLeader(t);
        PunchOrigin(t, 0);
        for (unsigned i = 0; i < words; i++) {
            // The first 32768 words go through fields 0 to 7 in turn, one field for each 4096
            // words.
            if (i % 4096 == 0 && i < 32768) {
                PunchField(t, i / 4096);
                PunchOrigin(t, 0);
            } else if (i >= 32768 && i % 4096 == 0) {
                // Later words are sent back to field 0, since the next address would be 100000 and
                // refused. For 65537 words, field 0 is overwritten eight times and the final word
                // lands at address 0 once more, so address 0 ends as 2 while 77777 keeps its 1.
                PunchField(t, 0);
                PunchOrigin(t, 0);
            }
            PunchWord(t, static_cast<WORD>(i < 32768 ? 1 : 2));
        }
        PunchEnd(t);
        Load r = LoadBytes(t.frames);
        EXPECT_EQ(r.ok, TRUE) << words;
        EXPECT_EQ(r.err, "t.bin: 1 segments, " + std::to_string(words) + " words loaded\n") << words;
        EXPECT_EQ(r.mem[077777], 1) << words;
        EXPECT_EQ(r.mem[0], words > 32768 ? 2 : 1) << words;
    }
}

TEST(TaperomLoader, MissingFile)
{
    std::vector<WORD> mem(MEMORY_WORDS);
    testing::internal::CaptureStderr();
    // Called directly because LoadBytes creates its file first. The message here keeps the full
    // path, and no segment is mentioned since nothing was read.
    EXPECT_EQ(LoadPDP("/nonexistent/t.bin", mem.data(), static_cast<UINT>(MEMORY_WORDS)), FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/nonexistent/t.bin: unable to read file\n");
}
