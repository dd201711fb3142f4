// palfiles.cpp - the converter's files: the source read whole, the output
// named beside it and written in one go, descriptors 0-2 held open.
#include "palfiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr size_t READ_BLOCK = 65536;   // bytes asked of each read

void HoldStandardDescriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int nNew = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (nNew != -1 && nNew != fd) {
                close(nNew);
            }
        }
    }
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
    char buffer[READ_BLOCK];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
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
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

bool WriteWholeFile(const std::string &name, const std::string &text)
{
    if (name == "-") {
        return WriteAll(1, text);
    }
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd == -1) {
        return false;
    }
    bool fOK = WriteAll(fd, text);
    if (close(fd) != 0) {
        fOK = false;
    }
    return fOK;
}
