// palfiles.cpp - the converter's files on the host library: the source read
// whole (a failed read is no end of file), the output named beside it,
// checked against the source by name and, once open, by descriptor, and
// written in one go.
#include "palfiles.h"

#include "host.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr size_t READ_BLOCK = 65536;   // bytes asked of each read

void HoldStandardDescriptors()
{
    HostHoldStandardDescriptors();
}

bool ReadWholeFile(const std::string &name, std::string &text)
{
    int fd = open(name.c_str(), O_RDONLY);
    if (fd == -1) {
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    text.clear();
    static char buffer[READ_BLOCK];
    for (;;) {
        ptrdiff_t n = HostRead(fd, buffer, sizeof buffer);
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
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

static bool WriteAll(int fd, const std::string &text)
{
    size_t nDone = 0;
    while (nDone < text.size()) {
        ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        nDone += static_cast<size_t>(n);
    }
    return true;
}

WRITE_RESULT WriteWholeFile(const std::string &name, const std::string &text, const std::string &source)
{
    if (name == "-") {
        return WriteAll(1, text) ? WR_OK : WR_FAILED;
    }
    int fd = HostOpenOutput(name.c_str());
    if (fd == -1) {
        return WR_FAILED;
    }
    // What no name shows (a link into /proc/self/fd, a file renamed since
    // the check) the descriptors tell, before anything is emptied.
    int fdSource = open(source.c_str(), O_RDONLY);
    bool fClash = fdSource != -1 && HostDescriptorsClash(fd, fdSource);
    if (fdSource != -1) {
        close(fdSource);
    }
    if (fClash) {
        close(fd);
        return WR_CLASH;
    }
    bool fOK = HostEmptyOutput(fd) && WriteAll(fd, text);
    if (close(fd) != 0) {
        fOK = false;
    }
    return fOK ? WR_OK : WR_FAILED;
}
