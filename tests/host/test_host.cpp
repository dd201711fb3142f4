// test_host.cpp - the host library: which file a name or descriptor is,
// clashes, special names, outputs, reads, standard descriptors, error lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"

namespace {

// A scratch directory, the current one while the test runs.
struct ScratchDir {
    std::string path;
    char szOld[PATH_MAX];
    ScratchDir()
    {
        char szTemplate[] = "/tmp/host_test_XXXXXX";
        path = mkdtemp(szTemplate);
        if (getcwd(szOld, sizeof szOld) == nullptr || chdir(path.c_str()) != 0) {
            abort();
        }
    }
    ~ScratchDir()
    {
        if (chdir(szOld) != 0) {
            abort();
        }
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0) {
            abort();
        }
    }
};

void WriteFile(const char *pName, const char *pText)
{
    FILE *f = fopen(pName, "w");
    ASSERT_NE(f, nullptr);
    fputs(pText, f);
    fclose(f);
}

}  // namespace

TEST(HostClash, NamesOfOneFileClashAndOthersDoNot)
{
    ScratchDir dir;
    WriteFile("a.bin", "x");
    WriteFile("b.bin", "y");
    ASSERT_EQ(link("a.bin", "hard.bin"), 0);
    ASSERT_EQ(symlink("a.bin", "soft.bin"), 0);
    ASSERT_EQ(mkdir("sub", 0777), 0);
    // Chains of links to files not there yet, and a loop.
    ASSERT_EQ(symlink("new.bin", "dang.lst"), 0);
    ASSERT_EQ(symlink("dang.lst", "dang2.lst"), 0);
    ASSERT_EQ(symlink("../later.bin", "sub/up.lst"), 0);
    ASSERT_EQ(symlink("loop2", "loop1"), 0);
    ASSERT_EQ(symlink("loop1", "loop2"), 0);
    const std::string absolute = dir.path + "/new.bin";
    const struct {
        const char *a, *b;
        bool fClash;
    } aCases[] = {
        {"a.bin", "a.bin", true},
        {"a.bin", "./a.bin", true},
        {"a.bin", "sub/../a.bin", true},
        {"a.bin", "hard.bin", true},
        {"a.bin", "soft.bin", true},
        {"a.bin", "b.bin", false},
        {"new.bin", "./new.bin", true},       // neither there: one path
        {"new.bin", absolute.c_str(), true},
        {"dang.lst", "new.bin", true},
        {"dang2.lst", "new.bin", true},
        {"sub/up.lst", "later.bin", true},
        {"dang.lst", "other.bin", false},
        {"loop1", "new.bin", false},
        {"/dev/null", "/dev/null", false},    // a device takes any number
        {"a.bin", "new.bin", false},
    };
    for (const auto &c : aCases) {
        EXPECT_EQ(HostNamesClash(c.a, c.b), c.fClash) << c.a << " / " << c.b;
        EXPECT_EQ(HostNamesClash(c.b, c.a), c.fClash) << c.b << " / " << c.a;
    }
}

TEST(HostClash, OpenDescriptorsOfOneFileClash)
{
    ScratchDir dir;
    WriteFile("a.bin", "x");
    WriteFile("b.bin", "y");
    int fdA = open("a.bin", O_RDONLY);
    int fdA2 = open("a.bin", O_WRONLY);
    int fdB = open("b.bin", O_RDONLY);
    ASSERT_GE(fdA, 0);
    ASSERT_GE(fdA2, 0);
    ASSERT_GE(fdB, 0);
    // What no name shows before the open: a link into /proc/self/fd.
    std::string proc = "/proc/self/fd/" + std::to_string(fdA);
    ASSERT_EQ(symlink(proc.c_str(), "fd.bin"), 0);
    int fdProc = open("fd.bin", O_WRONLY);
    ASSERT_GE(fdProc, 0);
    int fdNull1 = open("/dev/null", O_WRONLY);
    int fdNull2 = open("/dev/null", O_WRONLY);

    EXPECT_TRUE(HostDescriptorsClash(fdA, fdA2));
    EXPECT_TRUE(HostDescriptorsClash(fdA, fdProc));
    EXPECT_FALSE(HostDescriptorsClash(fdA, fdB));
    EXPECT_FALSE(HostDescriptorsClash(fdNull1, fdNull2));
    EXPECT_FALSE(HostDescriptorsClash(fdA, 999));       // not open: nothing to compare
    for (int fd : {fdA, fdA2, fdB, fdProc, fdNull1, fdNull2}) {
        close(fd);
    }
}

TEST(HostNames, OnlyDevicesAndFifosAreSpecial)
{
    ScratchDir dir;
    WriteFile("plain", "x");
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    ASSERT_EQ(mkdir("folder", 0777), 0);
    ASSERT_EQ(symlink("/dev/null", "nul"), 0);
    EXPECT_TRUE(HostIsSpecialName("/dev/null"));
    EXPECT_TRUE(HostIsSpecialName("/dev/stdout"));
    EXPECT_TRUE(HostIsSpecialName("fifo"));
    EXPECT_TRUE(HostIsSpecialName("nul"));
    // The console's descriptor on a plain file is still no file to complete.
    int fd = open("plain", O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_TRUE(HostIsSpecialName(proc.c_str()));
    std::string devFd = "/dev/fd/" + std::to_string(fd);
    EXPECT_TRUE(HostIsSpecialName(devFd.c_str()));
    ASSERT_EQ(symlink(proc.c_str(), "console"), 0);
    EXPECT_TRUE(HostIsSpecialName("console"));      // a link to a descriptor
    close(fd);
    ASSERT_EQ(symlink("plain", "mine"), 0);
    EXPECT_FALSE(HostIsSpecialName("mine"));        // a link to a file of one's own
    EXPECT_FALSE(HostIsSpecialName("plain"));
    EXPECT_FALSE(HostIsSpecialName("folder"));
    EXPECT_FALSE(HostIsSpecialName("missing"));
}

TEST(HostNames, PathsAreFoldedAndResolved)
{
    ScratchDir dir;
    char sz[HOST_PATH_SIZE];
    ASSERT_TRUE(HostFoldPath("/a/./b/../c//d", sz, sizeof sz));
    EXPECT_STREQ(sz, "/a/c/d");
    ASSERT_TRUE(HostFoldPath("/..", sz, sizeof sz));
    EXPECT_STREQ(sz, "/");
    EXPECT_FALSE(HostFoldPath("/abcdef", sz, 4));
    // The directory through its link, the last part as written.
    ASSERT_EQ(mkdir("real", 0777), 0);
    ASSERT_EQ(symlink("real", "via"), 0);
    ASSERT_TRUE(HostResolvePath("via/Prog.trn", sz, sizeof sz));
    char szReal[PATH_MAX];
    ASSERT_NE(realpath("real", szReal), nullptr);
    EXPECT_EQ(std::string(sz), std::string(szReal) + "/Prog.trn");
}

static std::string ReadFile(const char *pName)
{
    std::string text;
    FILE *f = fopen(pName, "rb");
    if (f == nullptr) {
        return "(none)";
    }
    for (int ch; (ch = getc(f)) != EOF;) {
        text += static_cast<char>(ch);
    }
    fclose(f);
    return text;
}

// The names in the current directory, hidden ones too.
static std::string Listing()
{
    std::string names;
    FILE *p = popen("ls -A | sort | tr '\\n' ' '", "r");
    for (int ch; p != nullptr && (ch = getc(p)) != EOF;) {
        names += static_cast<char>(ch);
    }
    if (p != nullptr) {
        pclose(p);
    }
    return names;
}

TEST(HostOutput, ATemporaryReplacesTheFileOnlyWhenCommitted)
{
    ScratchDir dir;
    WriteFile("out.lst", "earlier listing");
    ASSERT_EQ(link("out.lst", "kept.lst"), 0);
    ASSERT_EQ(mkdir("real", 0777), 0);
    ASSERT_EQ(symlink("real/target.bin", "via.bin"), 0);
    mode_t nMask = umask(022);
    int fdList = HostCreateOutput("out.lst");
    int fdTape = HostCreateOutput("via.bin");
    ASSERT_GE(fdList, 0);
    ASSERT_GE(fdTape, 0);
    ASSERT_TRUE(HostWriteAll(fdList, "new listing", 11));
    ASSERT_TRUE(HostWriteAll(fdTape, "tape", 4));
    // Until the end of the run the old file is there as it was, and the
    // new one only under a hidden name beside its target.
    EXPECT_EQ(ReadFile("out.lst"), "earlier listing");
    EXPECT_EQ(ReadFile("real/target.bin"), "(none)");
    std::string names = Listing();
    EXPECT_NE(names.find(".out.lst."), std::string::npos) << names;
    close(fdList);
    close(fdTape);
    EXPECT_EQ(HostCommitOutputs(), nullptr);
    umask(nMask);
    EXPECT_EQ(ReadFile("out.lst"), "new listing");
    EXPECT_EQ(ReadFile("kept.lst"), "earlier listing");   // a new file: the hard link keeps the old one
    EXPECT_EQ(ReadFile("real/target.bin"), "tape");       // written through the link, which stays
    struct stat st;
    ASSERT_EQ(lstat("via.bin", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat("out.lst", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Listing(), "kept.lst out.lst real via.bin ");
}

TEST(HostOutput, AnEndWithoutCommitLeavesNoOutputUnderItsName)
{
    ScratchDir dir;
    WriteFile("lo.hex", "old low");
    WriteFile("hi.hex", "old high");
    WriteFile("src.trn", "source");
    // A run that fails after writing one output and reserving the other.
    int fd = HostCreateOutput("hi.hex");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(HostReserveOutput("lo.hex"));
    ASSERT_TRUE(HostWriteAll(fd, "half", 4));
    close(fd);
    HostDiscardOutputs();
    EXPECT_EQ(Listing(), "src.trn ");

    // The exit handler does the same for a run that ends with exit().
    WriteFile("lo.hex", "old low");
    EXPECT_EXIT(
        {
            int fdOut = HostCreateOutput("lo.hex");
            HostWriteAll(fdOut, "x", 1);
            exit(1);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Listing(), "src.trn ");

    // An output found to be an input is never removed with the others.
    int fdSource = open("src.trn", O_RDONLY);
    int fdOut = HostCreateOutput("src.trn");
    ASSERT_GE(fdOut, 0);
    EXPECT_TRUE(HostOutputClash(fdOut, fdSource));
    close(fdOut);
    HostDiscardOutputs();
    close(fdSource);
    EXPECT_EQ(ReadFile("src.trn"), "source");
    EXPECT_EQ(Listing(), "src.trn ");
}

// The file an output replaces is the one under its name when the outputs
// are compared: a run beside this one may have put its own file there, and
// the file it replaced lives on elsewhere (or its inode is reused by a
// temporary of this run, which then looked like the other output).
TEST(HostOutput, TheFileReplacedIsTheOneUnderTheNameNow)
{
    ScratchDir dir;
    WriteFile("p.lst", "old listing");
    int fdList = HostCreateOutput("p.lst");
    ASSERT_GE(fdList, 0);
    ASSERT_EQ(rename("p.lst", "moved.lst"), 0);
    int fdMoved = open("moved.lst", O_RDONLY);
    ASSERT_GE(fdMoved, 0);
    EXPECT_FALSE(HostOutputClash(fdList, fdMoved));
    WriteFile("p.lst", "another run's listing");
    int fdNow = open("p.lst", O_RDONLY);
    ASSERT_GE(fdNow, 0);
    EXPECT_TRUE(HostOutputClash(fdList, fdNow));
    close(fdNow);
    close(fdMoved);
    close(fdList);
    HostDiscardOutputs();
}

TEST(HostOutput, ARenameThatFailsLeavesNoOutputOfTheRun)
{
    ScratchDir dir;
    WriteFile("a.lst", "old listing");
    int fdList = HostCreateOutput("a.lst");
    int fdTape = HostCreateOutput("a.bin");
    ASSERT_GE(fdList, 0);
    ASSERT_GE(fdTape, 0);
    ASSERT_TRUE(HostWriteAll(fdList, "new", 3));
    close(fdList);
    close(fdTape);
    // The tape's name became a directory meanwhile: its rename fails, and
    // the listing put in place before it goes too, so no half is left.
    ASSERT_EQ(mkdir("a.bin", 0777), 0);
    EXPECT_STREQ(HostCommitOutputs(), "a.bin");
    EXPECT_EQ(Listing(), "a.bin ");
}

TEST(HostOutput, ClashesAndRefusals)
{
    ScratchDir dir;
    WriteFile("in.trn", "source");
    ASSERT_EQ(mkfifo("f", 0666), 0);
    ASSERT_EQ(mkdir("sub", 0777), 0);
    // Two outputs into one fifo would be mixed; a device takes any number.
    EXPECT_TRUE(HostOutputNamesClash("f", "./f"));
    EXPECT_FALSE(HostNamesClash("f", "./f"));
    EXPECT_FALSE(HostOutputNamesClash("/dev/null", "/dev/null"));
    EXPECT_TRUE(HostOutputNamesClash("new.bin", "./new.bin"));

    // An input read while the outputs are open: the file an output replaces.
    int fdOut = HostCreateOutput("in.trn");
    int fdNull = HostCreateOutput("/dev/null");
    int fdOther = HostCreateOutput("other.bin");
    ASSERT_GE(fdOut, 0);
    ASSERT_GE(fdNull, 0);
    ASSERT_GE(fdOther, 0);
    int fdIn = open("in.trn", O_RDONLY);
    EXPECT_STREQ(HostInputIsOutput(fdIn), "in.trn");
    EXPECT_FALSE(HostOutputClash(fdOther, fdIn));
    EXPECT_FALSE(HostOutputClash(fdNull, fdIn));
    EXPECT_FALSE(HostOutputClash(fdOther, fdOut));
    EXPECT_TRUE(HostEmptyOutput(fdNull));
    for (int fd : {fdOut, fdNull, fdOther, fdIn}) {
        close(fd);
    }
    HostDiscardOutputs();
    EXPECT_EQ(ReadFile("in.trn"), "source");

    errno = 0;
    EXPECT_LT(HostCreateOutput("sub"), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_LT(HostCreateOutput("missing/dir/x.lst"), 0);
    EXPECT_TRUE(HostReserveOutput("sub"));      // refused when it is created
    HostDiscardOutputs();
    EXPECT_EQ(Listing(), "f in.trn sub ");
}

TEST(HostOutput, AClosedStandardOutputIsRefused)
{
    EXPECT_EXIT(
        {
            close(STDOUT_FILENO);
            HostHoldStandardDescriptors();
            errno = 0;
            bool fRefused = HostCreateOutput("/dev/stdout") < 0 && errno == EBADF &&
                            HostCreateOutput("/dev/fd/1") < 0 && !HostReserveOutput("/proc/self/fd/1");
            int fdErr = HostCreateOutput("/dev/stderr");     // open: written as it stands
            _exit(fRefused && HostStandardOutputClosed() && fdErr >= 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const char *const apszText[] = {"text\n"};
    EXPECT_EXIT(
        {
            close(STDOUT_FILENO);
            HostHoldStandardDescriptors();
            HostPrintTextAndExit("PROG - ", apszText, 1);
        },
        testing::ExitedWithCode(1), "^PROG - standard output is closed\n$");
    EXPECT_EXIT(
        {
            if (freopen("/dev/full", "w", stdout) == nullptr) {
                _exit(2);
            }
            HostPrintTextAndExit("PROG - ", apszText, 1);
        },
        testing::ExitedWithCode(1), "^PROG - error writing standard output\n$");
}

// Takes a megabyte from a pipe, as a slow reader would.
static void *DrainPipe(void *pArg)
{
    int fd = *static_cast<int *>(pArg);
    static char ab[4096];
    size_t *pcbTotal = new size_t(0);
    for (ptrdiff_t cb; (cb = HostRead(fd, ab, sizeof ab)) > 0;) {
        *pcbTotal += static_cast<size_t>(cb);
    }
    return pcbTotal;
}

TEST(HostWrite, EveryByteOrAFailure)
{
    int afd[2];
    ASSERT_EQ(pipe(afd), 0);
    pthread_t reader;
    ASSERT_EQ(pthread_create(&reader, nullptr, DrainPipe, &afd[0]), 0);
    std::string big(1 << 20, 'w');       // far more than the pipe holds
    EXPECT_TRUE(HostWriteAll(afd[1], big.data(), big.size()));
    close(afd[1]);
    void *pResult = nullptr;
    pthread_join(reader, &pResult);
    size_t *pcbTotal = static_cast<size_t *>(pResult);
    EXPECT_EQ(*pcbTotal, big.size());
    delete pcbTotal;
    close(afd[0]);

    int fdFull = open("/dev/full", O_WRONLY);
    ASSERT_GE(fdFull, 0);
    EXPECT_FALSE(HostWriteAll(fdFull, "x", 1));
    close(fdFull);
}

TEST(HostInput, AFifoOpensWithoutAWriter)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo("f", 0666), 0);
    EXPECT_EXIT(
        {
            alarm(5);       // an open that waits for a writer ends here
            int fd = HostOpenInput("f");
            struct stat st;
            bool fFifo = fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
            int nFlags = fcntl(fd, F_GETFL);
            _exit(fFifo && (nFlags & O_NONBLOCK) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_LT(HostOpenInput("missing"), 0);
}

static void Ignore(int) {}

struct DELAYED {
    pthread_t reader;
    int fdWrite;
};

// Interrupts the reader's read with a signal, then gives it its data.
static void *InterruptThenWrite(void *pArg)
{
    DELAYED *p = static_cast<DELAYED *>(pArg);
    usleep(50000);
    pthread_kill(p->reader, SIGUSR1);
    usleep(50000);
    if (write(p->fdWrite, "ok", 2) != 2) {
        abort();
    }
    return nullptr;
}

TEST(HostRead, TellsAFailureFromTheEnd)
{
    int afd[2];
    ASSERT_EQ(pipe(afd), 0);
    ASSERT_EQ(write(afd[1], "abc", 3), 3);
    close(afd[1]);
    char ab[8];
    EXPECT_EQ(HostRead(afd[0], ab, sizeof ab), 3);
    EXPECT_EQ(HostRead(afd[0], ab, sizeof ab), 0);      // the end
    close(afd[0]);
    EXPECT_EQ(HostRead(afd[0], ab, sizeof ab), -1);     // closed: a failure

    // A directory opens but every read fails.
    int fdDir = open("/", O_RDONLY);
    ASSERT_GE(fdDir, 0);
    EXPECT_EQ(HostRead(fdDir, ab, sizeof ab), -1);
    close(fdDir);
}

TEST(HostRead, AnInterruptedReadIsTriedAgain)
{
    struct sigaction action = {};
    action.sa_handler = Ignore;        // no SA_RESTART: read returns EINTR
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    int afd[2];
    ASSERT_EQ(pipe(afd), 0);
    DELAYED delayed = {pthread_self(), afd[1]};
    pthread_t writer;
    ASSERT_EQ(pthread_create(&writer, nullptr, InterruptThenWrite, &delayed), 0);
    char ab[8];
    EXPECT_EQ(HostRead(afd[0], ab, sizeof ab), 2);
    pthread_join(writer, nullptr);
    close(afd[0]);
    close(afd[1]);
    sigaction(SIGUSR1, &old, nullptr);
}

TEST(HostDescriptors, ClosedStandardDescriptorsAreHeldAndReported)
{
    EXPECT_EXIT(
        {
            close(STDOUT_FILENO);
            close(STDIN_FILENO);
            unsigned nClosed = HostHoldStandardDescriptors();
            bool fHeld = fcntl(STDIN_FILENO, F_GETFD) != -1 && fcntl(STDOUT_FILENO, F_GETFD) != -1;
            _exit(nClosed == 3u && fHeld ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(HostHoldStandardDescriptors(), 0u);       // all open here
}

TEST(HostMessages, ErrorLineEscapesUnreadableBytes)
{
    char *pText = nullptr;
    size_t cbText = 0;
    FILE *f = open_memstream(&pText, &cbText);
    ASSERT_NE(f, nullptr);
    HostPrintErrorLine(f, "prog.trn", 12, 'U', "undefined symbol \"TDA\"");
    HostPrintErrorLine(f, "prog.trn", 70000, 'X', "\"A\tB\377\x7f\x01\\\"");
    HostPrintWarningLine(f, "prog.trn", 3, "text \"\200\" after the statement");
    HostPrintErrorLine(f, "new\nline.pal", 4, '\0', "no letter");
    fclose(f);
    EXPECT_STREQ(pText,
                 "prog.trn:12: error U: undefined symbol \"TDA\"\n"
                 "prog.trn:70000: error X: \"A\\011B\\377\x7f\\001\\\"\n"
                 "prog.trn:3: warning: text \"\\200\" after the statement\n"
                 "new\\012line.pal:4: error: no letter\n");
    EXPECT_STREQ(HostEscapedName("a\033[2Jb\n"), "a\\033[2Jb\\012");
    free(pText);
}
