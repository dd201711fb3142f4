// palfiles.cpp - the converter's files on the host library: the source read
// whole within a bound (a failed read is no end of file) and kept open, the
// output named beside it, checked against the source by name and, once
// open, by descriptor, written a block at a time and put in place at the end.
#include "palfiles.h"

#include "host.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr size_t READ_BLOCK = 65536;   // bytes asked of each read

static int fdSource = -1;      // the source, open for the output's check
static int fdOutput = -1;
static bool fStandardOutput;   // the output is "-"

void HoldStandardDescriptors()
{
    HostHoldStandardDescriptors();
}

READ_RESULT ReadSourceFile(const std::string &name, std::string &text)
{
    if (fdSource >= 0) {
        close(fdSource);
    }
    // A fifo is read as a stream, once: the open waits for its writer.
    fdSource = open(name.c_str(), O_RDONLY | O_NOCTTY);
    if (fdSource == -1) {
        return RD_FAILED;
    }
    struct stat st;
    if (fstat(fdSource, &st) != 0 || S_ISDIR(st.st_mode)) {
        return RD_FAILED;
    }
    text.clear();
    if (S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= MAX_SOURCE_BYTES) {
        // A plain file's size is known: one block for it, not one grown by
        // doubling (a file that grows meanwhile is read on as ever).
        text.reserve(static_cast<size_t>(st.st_size) + 1);
    }
    // Read straight into the text's room, a block at a time; the bound
    // leaves one byte to tell a source just over it.
    for (;;) {
        size_t nHave = text.size();
        size_t nAsk = (text.capacity() > nHave) ? text.capacity() - nHave : READ_BLOCK;
        nAsk = std::min(nAsk, MAX_SOURCE_BYTES + 1 - nHave);
        text.resize(nHave + nAsk);
        ptrdiff_t n = HostRead(fdSource, &text[nHave], nAsk);
        text.resize(nHave + static_cast<size_t>(n > 0 ? n : 0));
        if (n < 0) {
            return RD_FAILED;
        }
        if (n == 0) {
            break;
        }
        if (text.size() > MAX_SOURCE_BYTES) {
            return RD_TOO_LONG;
        }
    }
    return RD_OK;
}

std::string DefaultOutputName(const std::string &source)
{
    size_t nSlash = source.rfind('/');
    size_t nBase = (nSlash == std::string::npos) ? 0 : nSlash + 1;
    size_t nDot = source.rfind('.');
    // A dot that begins the base name (".prog") starts no extension.
    if (nDot == std::string::npos || nDot <= nBase) {
        return source + ".trn";
    }
    return source.substr(0, nDot) + ".trn";
}

bool IsSameFile(const std::string &a, const std::string &b)
{
    return HostNamesClash(a.c_str(), b.c_str());
}

WRITE_RESULT OpenOutputFile(const std::string &name)
{
    fStandardOutput = (name == "-");
    if (fStandardOutput) {
        // /dev/null holds a standard output closed at the start: the text
        // would be lost without a failure. One opened on the source
        // (1<>prog.pal, >>prog.pal) would overwrite it.
        if (HostStandardOutputClosed()) {
            return WR_CLOSED;
        }
        fdOutput = STDOUT_FILENO;
        return (fdSource >= 0 && HostOutputClash(fdOutput, fdSource)) ? WR_CLASH : WR_OK;
    }
    fdOutput = HostCreateOutput(name.c_str());
    if (fdOutput == -1) {
        return errno == EBADF ? WR_CLOSED : WR_FAILED;
    }
    // What no name shows (a link into /proc/self/fd, a file renamed since
    // the check) the descriptors tell, before anything is emptied.
    if (fdSource >= 0 && HostOutputClash(fdOutput, fdSource)) {
        return WR_CLASH;
    }
    return HostEmptyOutput(fdOutput) ? WR_OK : WR_FAILED;
}

bool WriteOutputText(const char *pText, size_t cbText)
{
    return HostWriteAll(fdOutput, pText, cbText);
}

WRITE_RESULT FinishOutputFile(bool fWritten)
{
    bool fOK = fWritten;
    if (!fStandardOutput && close(fdOutput) != 0) {
        fOK = false;
    }
    fdOutput = -1;
    return fOK && HostCommitOutputs() == nullptr ? WR_OK : WR_FAILED;
}
