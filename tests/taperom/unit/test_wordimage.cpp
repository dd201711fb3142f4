// test_wordimage.cpp - whole-word images: the choice of format, the forms
// that depend on the words (gaps, runs, the window's edges), the comment
// line and the failures.
#include "tape_fixture.h"

#include <initializer_list>

#include "wordimage.h"

namespace {

std::string Strip(std::string err, const Scratch &s)
{
    size_t pos;
    while ((pos = err.find(s.dir + "/")) != std::string::npos) {
        err.erase(pos, s.dir.size() + 1);
    }
    return err;
}

struct Written {
    BOOL result;
    std::string err;
    std::string text;
};

// Writes the words as an image of that name in a scratch directory;
// loaded lists the indices the tape loaded (every word when empty).
Written Dump(const Scratch &s, const std::string &name, const std::vector<WORD> &words,
             std::initializer_list<int> loaded = {}, LONG firstWord = 0,
             const std::string &tape = "t.bin")
{
    Bytes map(words.size(), loaded.size() == 0 ? 1 : 0);
    for (int n : loaded) {
        map[static_cast<size_t>(n)] = 1;
    }
    Written w;
    testing::internal::CaptureStderr();
    w.result = DumpWordImage(s.Path(name).c_str(), words.data(), map.data(),
                             static_cast<LONG>(words.size()), firstWord, tape.c_str());
    w.err = Strip(testing::internal::GetCapturedStderr(), s);
    if (std::filesystem::is_regular_file(s.Path(name))) {
        w.text = ReadText(s.Path(name));
    }
    return w;
}

}  // namespace

TEST(WordImage, TheExtensionNamesTheFormat)
{
    for (const char *name : {"rom.mem", "ROM.MIF", "a/b.Coe", "x.y/rom.bin"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(CheckWordImageName(name), TRUE) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    }
    // No guessing: no extension, the pair's .hex, a period only in a directory.
    for (const char *name : {"rom", "rom.hex", "rom.mem.txt", "dir.mem/rom", "rom."}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(CheckWordImageName(name), FALSE) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(name) + ": specify .mem, .mif, .coe or .bin\n");
    }
}

TEST(WordImage, MemHoldsTheLoadedWordsWithAnAddressAfterEachGap)
{
    Scratch s;
    // Loaded: 0, 1 (a loaded 0000), then 4 and 5 after a gap, then the last.
    std::vector<WORD> words = {07777, 0, 0, 0, 01234, 00001, 0, 04000};
    Written w = Dump(s, "m.mem", words, {0, 1, 4, 5, 7}, 010000);
    EXPECT_EQ(w.result, TRUE);
    EXPECT_EQ(w.err, "m.mem: 5 words written\n");
    EXPECT_EQ(w.text, "// tape t.bin: memory words 10000 to 10007 (octal) from address 0\n"
                      "@0000\nFFF\n000\n@0004\n29C\n001\n@0007\n800\n");

    // A window the tape left empty holds the comment alone.
    Bytes none(2, 0);
    testing::internal::CaptureStderr();
    std::vector<WORD> zeros(2, 0);
    EXPECT_EQ(DumpWordImage(s.Path("e.mem").c_str(), zeros.data(), none.data(), 2, 0, "t.bin"), TRUE);
    EXPECT_EQ(Strip(testing::internal::GetCapturedStderr(), s), "e.mem: 0 words written\n");
    EXPECT_EQ(ReadText(s.Path("e.mem")),
              "// tape t.bin: memory words 00000 to 00001 (octal) from address 0\n");
}

TEST(WordImage, MifWritesRunsOfEqualWordsAsRanges)
{
    Scratch s;
    // A run at the start, a single word, a run of two, a run to the end.
    std::vector<WORD> words = {5, 5, 5, 07402, 0, 0, 1, 3, 3, 3};
    Written w = Dump(s, "m.mif", words, {}, 0200);
    EXPECT_EQ(w.result, TRUE);
    EXPECT_EQ(w.err, "m.mif: 10 words written\n");
    EXPECT_EQ(w.text, "-- tape t.bin: memory words 00200 to 00211 (octal) from address 0\n"
                      "WIDTH=12;\nDEPTH=10;\n\nADDRESS_RADIX=OCT;\nDATA_RADIX=OCT;\n\n"
                      "CONTENT BEGIN\n"
                      "\t[0..2]  :   0005;\n"
                      "\t3  :   7402;\n"
                      "\t[4..5]  :   0000;\n"
                      "\t6  :   0001;\n"
                      "\t[7..11]  :   0003;\n"
                      "END;\n");
}

TEST(WordImage, CoeAndBinHoldEveryWordOfTheWindow)
{
    Scratch s;
    std::vector<WORD> words = {07777, 0, 01234};
    Written w = Dump(s, "c.coe", words, {0});
    EXPECT_EQ(w.text, "; tape t.bin: memory words 00000 to 00002 (octal) from address 0\n"
                      "memory_initialization_radix=16;\nmemory_initialization_vector=\n"
                      "FFF,\n000,\n29C;\n");
    w = Dump(s, "b.bin", words, {0});
    EXPECT_EQ(w.err, "b.bin: 3 words written\n");
    EXPECT_EQ(w.text, std::string("\xFF\x0F\x00\x00\x9C\x02", 6));
}

TEST(WordImage, TheTapeNameCannotBreakTheCommentLine)
{
    Scratch s;
    // A line end in the name would end the comment and start a line of
    // words; the directory is left out.
    const std::string tape = "some/dir/a\n@0000\nFFF\x80.bin";
    for (const char *name : {"n.mem", "n.mif", "n.coe"}) {
        Written w = Dump(s, name, {1}, {}, 0, tape);
        std::string first = w.text.substr(0, w.text.find('\n'));
        EXPECT_NE(first.find(" tape a?@0000?FFF?.bin: memory words"), std::string::npos) << first;
    }
}

TEST(WordImage, FailuresAreReported)
{
    Scratch s;
    std::filesystem::create_directory(s.Path("dir.mem"));
    Written w = Dump(s, "dir.mem", {1});
    EXPECT_EQ(w.result, FALSE);
    EXPECT_EQ(w.err, "dir.mem: unable to write file\n");

    // Too large for one buffer, so that the failure comes from a write on
    // the way as well as from the last one.
    for (const char *name : {"full.mem", "full.mif", "full.coe", "full.bin"}) {
        ASSERT_EQ(symlink("/dev/full", s.Path(name).c_str()), 0);
        w = Dump(s, name, std::vector<WORD>(MEMORY_WORDS, 01234));
        EXPECT_EQ(w.result, FALSE) << name;
        EXPECT_EQ(w.err, std::string(name) + ": error writing file\n");
    }

    w = Dump(s, "rom.hex", {1});
    EXPECT_EQ(w.result, FALSE);
    EXPECT_EQ(w.err, "rom.hex: specify .mem, .mif, .coe or .bin\n");
    EXPECT_FALSE(std::filesystem::exists(s.Path("rom.hex")));
}
