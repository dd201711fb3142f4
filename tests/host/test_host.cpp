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

off_t SizeOf(const char *pName)
{
    struct stat st;
    return stat(pName, &st) == 0 ? st.st_size : -1;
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
    int fdA2 = HostOpenOutput("a.bin");
    int fdB = open("b.bin", O_RDONLY);
    ASSERT_GE(fdA, 0);
    ASSERT_GE(fdA2, 0);
    ASSERT_GE(fdB, 0);
    // What no name shows before the open: a link into /proc/self/fd.
    std::string proc = "/proc/self/fd/" + std::to_string(fdA);
    ASSERT_EQ(symlink(proc.c_str(), "fd.bin"), 0);
    int fdProc = HostOpenOutput("fd.bin");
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

TEST(HostOutput, OpeningKeepsTheFileUntilItIsEmptied)
{
    ScratchDir dir;
    WriteFile("out.lst", "earlier listing");
    int fd = HostOpenOutput("out.lst");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SizeOf("out.lst"), 15);           // a clash found now loses nothing
    EXPECT_TRUE(HostEmptyOutput(fd));
    EXPECT_EQ(SizeOf("out.lst"), 0);
    close(fd);

    int fdNew = HostOpenOutput("new.lst");
    ASSERT_GE(fdNew, 0);
    EXPECT_EQ(SizeOf("new.lst"), 0);
    close(fdNew);

    int fdNull = HostOpenOutput("/dev/null");
    ASSERT_GE(fdNull, 0);
    EXPECT_TRUE(HostEmptyOutput(fdNull));       // a device is left as it is
    close(fdNull);
    EXPECT_LT(HostOpenOutput("missing/dir/x.lst"), 0);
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
    fclose(f);
    EXPECT_STREQ(pText,
                 "prog.trn:12: error U: undefined symbol \"TDA\"\n"
                 "prog.trn:70000: error X: \"A\\011B\\377\x7f\\001\\\"\n"
                 "prog.trn:3: warning: text \"\\200\" after the statement\n");
    free(pText);
}
