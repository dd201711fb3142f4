// readfail.cpp - a preloaded stand-in for read(2) that makes reads of one
// file fail, so that the programs' handling of read errors can be tried:
//   READFAIL_FILE   the file whose reads are touched (any of its names)
//   READFAIL_AFTER  bytes it delivers, in all, before every read fails (EIO)
//   READFAIL_EINTR  reads of it that are interrupted (EINTR) first
// Reads of every other file pass through unchanged.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

typedef ssize_t (*READ_FUNCTION)(int, void *, size_t);

bool IsWatched(int fd)
{
    const char *pName = getenv("READFAIL_FILE");
    struct stat stWatched, stFd;
    return pName != nullptr && stat(pName, &stWatched) == 0 && fstat(fd, &stFd) == 0 &&
           stWatched.st_dev == stFd.st_dev && stWatched.st_ino == stFd.st_ino;
}

long EnvNumber(const char *pName, long nDefault)
{
    const char *p = getenv(pName);
    return (p != nullptr) ? strtol(p, nullptr, 10) : nDefault;
}

long nDelivered;
long nInterrupted;

}  // namespace

extern "C" ssize_t read(int fd, void *pBuffer, size_t cbMax)
{
    static READ_FUNCTION pRealRead = reinterpret_cast<READ_FUNCTION>(dlsym(RTLD_NEXT, "read"));
    if (!IsWatched(fd)) {
        return pRealRead(fd, pBuffer, cbMax);
    }
    if (nInterrupted < EnvNumber("READFAIL_EINTR", 0)) {
        nInterrupted++;
        errno = EINTR;
        return -1;
    }
    long nLeft = EnvNumber("READFAIL_AFTER", -1);
    if (nLeft >= 0) {
        nLeft -= nDelivered;
        if (nLeft <= 0) {
            errno = EIO;
            return -1;
        }
        if (cbMax > static_cast<size_t>(nLeft)) {
            cbMax = static_cast<size_t>(nLeft);
        }
    }
    ssize_t cb = pRealRead(fd, pBuffer, cbMax);
    if (cb > 0) {
        nDelivered += cb;
    }
    return cb;
}
