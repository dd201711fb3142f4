// host.cpp - the POSIX host as every program of the set uses it: file
// identity, clashes, special names, paths, descriptors, reads, error lines.
#include "host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// ---- Paths ---------------------------------------------------------------

bool HostFoldPath(const char *pName, char *pFull, size_t nMax)
{
    char szJoined[PATH_MAX + HOST_PATH_SIZE + 2];
    if (pName[0] == '/') {
        snprintf(szJoined, sizeof szJoined, "%s", pName);
    } else {
        char szCwd[PATH_MAX];
        if (getcwd(szCwd, sizeof szCwd) == nullptr) {
            return false;
        }
        snprintf(szJoined, sizeof szJoined, "%s/%s", szCwd, pName);
    }

    char szOut[sizeof szJoined];
    size_t nOut = 0;
    const char *p = szJoined;
    while (*p != '\0') {
        while (*p == '/') {
            p++;
        }
        const char *pStart = p;
        while (*p != '\0' && *p != '/') {
            p++;
        }
        size_t nPart = static_cast<size_t>(p - pStart);
        if (nPart == 0 || (nPart == 1 && pStart[0] == '.')) {
            continue;
        }
        if (nPart == 2 && pStart[0] == '.' && pStart[1] == '.') {
            while (nOut > 0 && szOut[nOut - 1] != '/') {
                nOut--;
            }
            if (nOut > 0) {
                nOut--;         // the slash before the dropped component
            }
            continue;
        }
        if (nOut + 1 + nPart >= sizeof szOut) {
            return false;
        }
        szOut[nOut++] = '/';
        memcpy(szOut + nOut, pStart, nPart);
        nOut += nPart;
    }
    if (nOut == 0) {
        szOut[nOut++] = '/';
    }
    szOut[nOut] = '\0';
    if (nOut >= nMax) {
        return false;
    }
    memcpy(pFull, szOut, nOut + 1);
    return true;
}

bool HostResolvePath(const char *pName, char *pOut, size_t nMax)
{
    const char *pSlash = strrchr(pName, '/');
    char szDirectory[PATH_MAX];
    const char *pBase = pName;
    if (pSlash == nullptr) {
        snprintf(szDirectory, sizeof szDirectory, ".");
    } else {
        pBase = pSlash + 1;
        size_t nLength = static_cast<size_t>(pSlash - pName);
        if (nLength >= sizeof szDirectory) {
            return HostFoldPath(pName, pOut, nMax);
        }
        memcpy(szDirectory, pName, nLength);
        szDirectory[nLength] = '\0';
        if (nLength == 0) {
            snprintf(szDirectory, sizeof szDirectory, "/");
        }
    }
    char szReal[PATH_MAX];
    if (realpath(szDirectory, szReal) == nullptr) {
        return HostFoldPath(pName, pOut, nMax);
    }
    const char *pJoin = (strcmp(szReal, "/") == 0) ? "" : "/";
    int nLength = snprintf(pOut, nMax, "%s%s%s", szReal, pJoin, pBase);
    return nLength >= 0 && static_cast<size_t>(nLength) < nMax;
}

// ---- Which file ----------------------------------------------------------

static void FromStat(const struct stat *pStat, HOST_FILE *pFile)
{
    pFile->fExists = true;
    pFile->fRegular = S_ISREG(pStat->st_mode);
    pFile->nDevice = pStat->st_dev;
    pFile->nInode = pStat->st_ino;
    pFile->szPath[0] = '\0';
}

// When pPath (resolved) is a symbolic link: the name it points to, a
// relative target taken in the link's directory, into pName; false when it
// is no link or the name does not fit.
static bool NextLink(const char *pPath, char *pName, size_t nName)
{
    struct stat st;
    char szTarget[HOST_PATH_SIZE];
    if (lstat(pPath, &st) != 0 || !S_ISLNK(st.st_mode)) {
        return false;
    }
    ssize_t cbTarget = readlink(pPath, szTarget, sizeof szTarget - 1);
    if (cbTarget < 0) {
        return false;
    }
    szTarget[cbTarget] = '\0';
    const char *pSlash = strrchr(pPath, '/');
    int cbDirectory = (pSlash != nullptr) ? static_cast<int>(pSlash - pPath) : 0;
    int cbName = (szTarget[0] == '/' || pSlash == nullptr)
                     ? snprintf(pName, nName, "%s", szTarget)
                     : snprintf(pName, nName, "%.*s/%s", cbDirectory, pPath, szTarget);
    return cbName >= 0 && static_cast<size_t>(cbName) < nName;
}

void HostIdentifyName(const char *pName, HOST_FILE *pFile)
{
    struct stat st;
    if (stat(pName, &st) == 0) {
        FromStat(&st, pFile);
        return;
    }
    pFile->fExists = false;
    pFile->fRegular = false;
    pFile->nDevice = 0;
    pFile->nInode = 0;
    // A symbolic link to a file not there yet leads to the file that
    // writing through it would create: every link of the chain is followed.
    char szName[HOST_PATH_SIZE];
    snprintf(szName, sizeof szName, "%s", pName);
    for (int nDepth = 0;; nDepth++) {
        if (!HostResolvePath(szName, pFile->szPath, sizeof pFile->szPath)) {
            snprintf(pFile->szPath, sizeof pFile->szPath, "%s", szName);
            return;
        }
        if (nDepth >= HOST_MAX_LINK_DEPTH || !NextLink(pFile->szPath, szName, sizeof szName)) {
            return;
        }
    }
}

bool HostIdentifyDescriptor(int fd, HOST_FILE *pFile)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    FromStat(&st, pFile);
    return true;
}

bool HostSameFile(const HOST_FILE *pA, const HOST_FILE *pB)
{
    if (pA->fExists || pB->fExists) {
        return pA->fExists && pB->fExists && pA->fRegular && pB->fRegular &&
               pA->nDevice == pB->nDevice && pA->nInode == pB->nInode;
    }
    return strcmp(pA->szPath, pB->szPath) == 0;
}

bool HostNamesClash(const char *pName1, const char *pName2)
{
    static HOST_FILE file1, file2;     // large: kept off the stack
    HostIdentifyName(pName1, &file1);
    HostIdentifyName(pName2, &file2);
    return HostSameFile(&file1, &file2);
}

bool HostDescriptorsClash(int fd1, int fd2)
{
    HOST_FILE file1, file2;
    return HostIdentifyDescriptor(fd1, &file1) && HostIdentifyDescriptor(fd2, &file2) &&
           HostSameFile(&file1, &file2);
}

// ---- Names ---------------------------------------------------------------

// True when a resolved path lies in /proc, where names stand for open
// descriptors and no file of the user's belongs.
static bool InProcesses(const char *pPath)
{
    return strncmp(pPath, "/proc/", 6) == 0;
}

// True when the name, or a link of the chain it starts, lies in /proc:
// /proc/self/fd/1, /dev/fd/1, /dev/stdout (a link to /proc/self/fd/1).
static bool LeadsThroughProcesses(const char *pName)
{
    char szName[HOST_PATH_SIZE];
    snprintf(szName, sizeof szName, "%s", pName);
    for (int nDepth = 0; nDepth <= HOST_MAX_LINK_DEPTH; nDepth++) {
        char szPath[HOST_PATH_SIZE];
        if (!HostResolvePath(szName, szPath, sizeof szPath)) {
            return false;
        }
        if (InProcesses(szPath)) {
            return true;
        }
        if (!NextLink(szPath, szName, sizeof szName)) {
            return false;
        }
    }
    return false;
}

bool HostIsSpecialName(const char *pName)
{
    struct stat st;
    if (stat(pName, &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    // /dev/stdout or /proc/self/fd/1 on a plain file is still the console's
    // descriptor: completed, the name would be a new file in /dev or none.
    return !S_ISREG(st.st_mode) || LeadsThroughProcesses(pName);
}

// ---- Descriptors -----------------------------------------------------------

unsigned HostHoldStandardDescriptors()
{
    unsigned nClosed = 0;
    // Descriptors are handed out lowest first: with 0 to 2 held open, no
    // file opened later can become the console.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lower ones are open, so it comes back as fd; if it does not,
        // there is no console to say so on.
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
            exit(1);
        }
        nClosed |= 1u << fd;
    }
    return nClosed;
}

int HostOpenOutput(const char *pName)
{
    return open(pName, O_WRONLY | O_CREAT, 0666);
}

bool HostEmptyOutput(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    return !S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0;
}

ptrdiff_t HostRead(int fd, void *pBuffer, size_t cbMax)
{
    for (;;) {
        ssize_t cb = read(fd, pBuffer, cbMax);
        if (cb >= 0) {
            return static_cast<ptrdiff_t>(cb);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

// ---- Messages --------------------------------------------------------------

// The text of an editor's line and its line end, unreadable bytes escaped.
static void PrintEscaped(FILE *pOut, const char *pText)
{
    for (const char *p = pText; *p != '\0'; p++) {
        unsigned char uch = static_cast<unsigned char>(*p);
        if (uch < 32 || uch > 127) {
            fprintf(pOut, "\\%03o", uch);
        } else {
            putc(uch, pOut);
        }
    }
    putc('\n', pOut);
}

void HostPrintErrorLine(FILE *pOut, const char *pSource, unsigned long nLine, char chLetter, const char *pText)
{
    fprintf(pOut, "%s:%lu: error %c: ", pSource, nLine, chLetter);
    PrintEscaped(pOut, pText);
}

void HostPrintWarningLine(FILE *pOut, const char *pSource, unsigned long nLine, const char *pText)
{
    fprintf(pOut, "%s:%lu: warning: ", pSource, nLine);
    PrintEscaped(pOut, pText);
}
