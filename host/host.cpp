// host.cpp - the POSIX host as every program of the set uses it: file
// identity, clashes, special names, paths, descriptors, inputs, reads and
// writes, the outputs of the run and their temporaries, console lines.
#include "host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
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
    pFile->fStream = S_ISFIFO(pStat->st_mode) || S_ISSOCK(pStat->st_mode);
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
    pFile->fStream = false;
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

// HostSameFile, and one stream taken twice.
static bool SameOutput(const HOST_FILE *pA, const HOST_FILE *pB)
{
    return HostSameFile(pA, pB) || (pA->fExists && pB->fExists && pA->fStream && pB->fStream &&
                                    pA->nDevice == pB->nDevice && pA->nInode == pB->nInode);
}

bool HostOutputNamesClash(const char *pName1, const char *pName2)
{
    static HOST_FILE file1, file2;
    HostIdentifyName(pName1, &file1);
    HostIdentifyName(pName2, &file2);
    return SameOutput(&file1, &file2);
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

// Follows the chain of links a name starts, each step resolved, until
// pMatch takes a path (copied to pFound) or the chain ends.
static bool FindInLinkChain(const char *pName, bool (*pMatch)(const char *), char *pFound, size_t nMax)
{
    char szName[HOST_PATH_SIZE];
    snprintf(szName, sizeof szName, "%s", pName);
    for (int nDepth = 0; nDepth <= HOST_MAX_LINK_DEPTH; nDepth++) {
        char szPath[HOST_PATH_SIZE];
        if (!HostResolvePath(szName, szPath, sizeof szPath)) {
            return false;
        }
        if (pMatch(szPath)) {
            snprintf(pFound, nMax, "%s", szPath);
            return true;
        }
        if (!NextLink(szPath, szName, sizeof szName)) {
            return false;
        }
    }
    return false;
}

// True when the name, or a link of the chain it starts, lies in /proc:
// /proc/self/fd/1, /dev/fd/1, /dev/stdout (a link to /proc/self/fd/1).
static bool LeadsThroughProcesses(const char *pName)
{
    static char szFound[HOST_PATH_SIZE];
    return FindInLinkChain(pName, InProcesses, szFound, sizeof szFound);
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

static unsigned nClosedAtStart;     // bit 1 << fd of each standard descriptor held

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
    nClosedAtStart = nClosed;
    return nClosed;
}

bool HostStandardOutputClosed()
{
    return (nClosedAtStart & (1u << STDOUT_FILENO)) != 0;
}

int HostOpenInput(const char *pName)
{
    int fd = open(pName, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    int nFlags = fcntl(fd, F_GETFL);
    if (nFlags == -1 || fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK) == -1) {
        int nError = errno;
        close(fd);
        errno = nError;
        return -1;
    }
    return fd;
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

bool HostWriteAll(int fd, const void *pData, size_t cbData)
{
    const char *p = static_cast<const char *>(pData);
    while (cbData > 0) {
        ssize_t cb = write(fd, p, cbData);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            if (cb == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        p += cb;
        cbData -= static_cast<size_t>(cb);
    }
    return true;
}

// ---- Outputs of the run ------------------------------------------------------

// One output: written directly, or under szTemp until it replaces szTarget.
struct OUTPUT {
    int       fd;
    bool      fDirect;
    bool      fKeepTarget;      // the file replaced turned out to be an input
    char      szName[HOST_PATH_SIZE];     // as the program gave it
    char      szTarget[HOST_PATH_SIZE];   // the path renamed over (links followed)
    char      szTemp[HOST_PATH_SIZE];     // empty for a direct output
};

static OUTPUT aOutputs[HOST_MAX_OUTPUTS];
static int nOutputs;
static bool fExitHandler;

// The temporaries' names, for the signal handler (no library call there).
static volatile sig_atomic_t nSignalOutputs;

static void OnSignal(int nSignal)
{
    for (int i = 0; i < nSignalOutputs; i++) {
        if (!aOutputs[i].fDirect && aOutputs[i].szTemp[0] != '\0') {
            unlink(aOutputs[i].szTemp);
        }
    }
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

static void AtExit()
{
    if (nOutputs > 0) {
        HostDiscardOutputs();
    }
}

static void InstallHandlers()
{
    if (fExitHandler) {
        return;
    }
    fExitHandler = true;
    atexit(AtExit);
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        // A signal the caller ignores stays ignored (nohup).
        if (sigaction(nSignal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            signal(nSignal, OnSignal);
        }
    }
}

// The number part of a path that names a descriptor of this process
// (/proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N), or null.
static const char *OwnDescriptorNumber(const char *pPath)
{
    char szOwn[32];
    snprintf(szOwn, sizeof szOwn, "/proc/%ld/fd/", static_cast<long>(getpid()));
    for (const char *pPrefix : {"/proc/self/fd/", "/proc/thread-self/fd/", static_cast<const char *>(szOwn)}) {
        size_t nPrefix = strlen(pPrefix);
        if (strncmp(pPath, pPrefix, nPrefix) == 0) {
            return pPath + nPrefix;
        }
    }
    return nullptr;
}

static bool IsOwnDescriptor(const char *pPath)
{
    return OwnDescriptorNumber(pPath) != nullptr;
}

// True when the name, through its chain of links (/proc/self itself is
// one), is a descriptor of this process for a standard descriptor N that
// was closed when the run began (and now holds /dev/null).
static bool LeadsToClosedDescriptor(const char *pName)
{
    static char szFound[HOST_PATH_SIZE];
    if (nClosedAtStart == 0 || !FindInLinkChain(pName, IsOwnDescriptor, szFound, sizeof szFound)) {
        return false;
    }
    const char *pNumber = OwnDescriptorNumber(szFound);
    return pNumber[0] >= '0' && pNumber[0] <= '2' && pNumber[1] == '\0' &&
           (nClosedAtStart & (1u << (pNumber[0] - '0'))) != 0;
}

// The path an output replaces: the file its name leads to, links followed.
static bool TargetPath(const char *pName, char *pOut, size_t nMax)
{
    static HOST_FILE file;
    HostIdentifyName(pName, &file);
    if (!file.fExists) {
        int n = snprintf(pOut, nMax, "%s", file.szPath);
        return n >= 0 && static_cast<size_t>(n) < nMax;
    }
    char szReal[PATH_MAX];
    if (realpath(pName, szReal) == nullptr) {
        return false;
    }
    int n = snprintf(pOut, nMax, "%s", szReal);
    return n >= 0 && static_cast<size_t>(n) < nMax;
}

// The entry of a name reserved before, or nullptr.
static OUTPUT *FindReserved(const char *pName)
{
    for (int i = 0; i < nOutputs; i++) {
        if (aOutputs[i].fd < 0 && !aOutputs[i].fDirect && strcmp(aOutputs[i].szName, pName) == 0) {
            return &aOutputs[i];
        }
    }
    return nullptr;
}

// A new entry for a plain file to be replaced, its target judged; nullptr
// (errno set) when the name is refused.
static OUTPUT *EnterTarget(const char *pName)
{
    if (nOutputs >= HOST_MAX_OUTPUTS) {
        errno = EMFILE;
        return nullptr;
    }
    OUTPUT *pOut = &aOutputs[nOutputs];
    pOut->fd = -1;
    pOut->fDirect = false;
    pOut->szTemp[0] = '\0';
    pOut->fKeepTarget = false;
    snprintf(pOut->szName, sizeof pOut->szName, "%s", pName);
    if (!TargetPath(pName, pOut->szTarget, sizeof pOut->szTarget)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    struct stat st;
    if (stat(pOut->szTarget, &st) == 0) {
        // What could not be opened for writing is not replaced either.
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        if (access(pOut->szTarget, W_OK) != 0) {
            return nullptr;
        }
    }
    InstallHandlers();
    nOutputs++;
    nSignalOutputs = nOutputs;
    return pOut;
}

bool HostReserveOutput(const char *pName)
{
    if (LeadsToClosedDescriptor(pName)) {
        errno = EBADF;
        return false;
    }
    // A name refused as an output is not entered: HostCreateOutput will
    // refuse it in its place, with the same message.
    if (!HostIsSpecialName(pName) && FindReserved(pName) == nullptr) {
        EnterTarget(pName);
    }
    return true;
}

int HostCreateOutput(const char *pName)
{
    if (LeadsToClosedDescriptor(pName)) {
        errno = EBADF;
        return -1;
    }
    if (HostIsSpecialName(pName)) {
        if (nOutputs >= HOST_MAX_OUTPUTS) {
            errno = EMFILE;
            return -1;
        }
        int fd = open(pName, O_WRONLY | O_CREAT | O_NOCTTY, 0666);
        if (fd < 0) {
            return -1;
        }
        InstallHandlers();
        OUTPUT *pOut = &aOutputs[nOutputs++];
        pOut->fd = fd;
        pOut->fDirect = true;
        pOut->fKeepTarget = true;
        pOut->szTemp[0] = '\0';
        pOut->szTarget[0] = '\0';
        snprintf(pOut->szName, sizeof pOut->szName, "%s", pName);
        nSignalOutputs = nOutputs;
        return fd;
    }
    OUTPUT *pOut = FindReserved(pName);
    if (pOut == nullptr) {
        pOut = EnterTarget(pName);
        if (pOut == nullptr) {
            return -1;
        }
    }
    const char *pSlash = strrchr(pOut->szTarget, '/');
    size_t nDirectory = (pSlash != nullptr) ? static_cast<size_t>(pSlash - pOut->szTarget) + 1 : 0;
    // A hidden name beside the target: the same file system, so that the
    // rename is one step.
    char szTemp[HOST_PATH_SIZE];
    int n = snprintf(szTemp, sizeof szTemp, "%.*s.%s.XXXXXX", static_cast<int>(nDirectory), pOut->szTarget,
                     pOut->szTarget + nDirectory);
    if (n < 0 || static_cast<size_t>(n) >= sizeof szTemp || n - static_cast<int>(nDirectory) > NAME_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = mkstemp(szTemp);
    if (fd < 0) {
        return -1;
    }
    memcpy(pOut->szTemp, szTemp, static_cast<size_t>(n) + 1);
    pOut->fd = fd;
    // mkstemp makes it 0600; an output gets what a created file would.
    mode_t nMask = umask(0);
    umask(nMask);
    if (fchmod(fd, 0666 & ~nMask) != 0) {
        int nError = errno;
        close(fd);
        errno = nError;
        return -1;      // the temporary is removed at the run's end
    }
    return fd;
}

static OUTPUT *FindOutput(int fd)
{
    for (int i = nOutputs - 1; i >= 0; i--) {
        if (aOutputs[i].fd == fd) {
            return &aOutputs[i];
        }
    }
    return nullptr;
}

// What writing a descriptor reaches: the file itself, and for a temporary
// also the file it replaces. The count of identities, 0 when none.
static int IdentifyWritten(int fd, HOST_FILE *aFiles)
{
    if (!HostIdentifyDescriptor(fd, &aFiles[0])) {
        return 0;
    }
    const OUTPUT *pOut = FindOutput(fd);
    if (pOut == nullptr || pOut->fDirect) {
        return 1;
    }
    // The file under the target's name now, not when the output was
    // entered: another run may have put its own file there since, and the
    // inode of the one it replaced may already be a temporary of this run.
    HOST_FILE *pTarget = &aFiles[1];
    struct stat st;
    pTarget->fExists = stat(pOut->szTarget, &st) == 0;
    pTarget->fRegular = true;
    pTarget->fStream = false;
    pTarget->nDevice = pTarget->fExists ? st.st_dev : 0;
    pTarget->nInode = pTarget->fExists ? st.st_ino : 0;
    snprintf(pTarget->szPath, sizeof pTarget->szPath, "%s", pTarget->fExists ? "" : pOut->szTarget);
    return 2;
}

// Any identity of one the same output as any of the other.
static bool AnySame(const HOST_FILE *aA, int nA, const HOST_FILE *aB, int nB)
{
    for (int i = 0; i < nA; i++) {
        for (int k = 0; k < nB; k++) {
            if (SameOutput(&aA[i], &aB[k])) {
                return true;
            }
        }
    }
    return false;
}

// An output found to be an input: whatever ends the run, that file stays.
static void KeepTarget(int fd)
{
    OUTPUT *pOut = FindOutput(fd);
    if (pOut != nullptr) {
        pOut->fKeepTarget = true;
    }
}

bool HostOutputClash(int fdOutput, int fdOther)
{
    static HOST_FILE aFiles1[2], aFiles2[2];     // large: kept off the stack
    int n1 = IdentifyWritten(fdOutput, aFiles1);
    int n2 = IdentifyWritten(fdOther, aFiles2);
    if (!AnySame(aFiles1, n1, aFiles2, n2)) {
        return false;
    }
    KeepTarget(fdOutput);
    KeepTarget(fdOther);
    return true;
}

const char *HostInputIsOutput(int fdInput)
{
    static HOST_FILE input, aOutput[2];
    if (!HostIdentifyDescriptor(fdInput, &input)) {
        return nullptr;
    }
    for (int i = 0; i < nOutputs; i++) {
        if (aOutputs[i].fd < 0) {
            continue;
        }
        int n = IdentifyWritten(aOutputs[i].fd, aOutput);
        if (AnySame(&input, 1, aOutput, n)) {
            aOutputs[i].fKeepTarget = true;
            return aOutputs[i].szName;
        }
    }
    return nullptr;
}

bool HostEmptyOutput(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    // An empty file is not truncated: to ext4 a file cut to nothing and
    // written again is one replaced in place, and its close then starts
    // writing it out (a run's temporaries are always empty here).
    return !S_ISREG(st.st_mode) || st.st_size == 0 || ftruncate(fd, 0) == 0;
}

// The directories of the temporaries, each opened once, locked in the
// order of their identity, so that two runs never wait for each other.
struct DIRECTORY_LOCK {
    int   fd;
    dev_t nDevice;
    ino_t nInode;
};

static int LockDirectories(DIRECTORY_LOCK *aLocks)
{
    int nLocks = 0;
    for (int i = 0; i < nOutputs; i++) {
        if (aOutputs[i].fDirect) {
            continue;
        }
        char szDirectory[HOST_PATH_SIZE];
        snprintf(szDirectory, sizeof szDirectory, "%s", aOutputs[i].szTarget);
        char *pSlash = strrchr(szDirectory, '/');
        if (pSlash == nullptr) {
            snprintf(szDirectory, sizeof szDirectory, ".");
        } else {
            pSlash[pSlash == szDirectory ? 1 : 0] = '\0';
        }
        int fd = open(szDirectory, O_RDONLY | O_DIRECTORY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            continue;       // renamed unlocked: as safe as a run without the lock
        }
        bool fSeen = false;
        for (int k = 0; k < nLocks; k++) {
            fSeen = fSeen || (aLocks[k].nDevice == st.st_dev && aLocks[k].nInode == st.st_ino);
        }
        if (fSeen) {
            close(fd);
            continue;
        }
        aLocks[nLocks++] = DIRECTORY_LOCK{fd, st.st_dev, st.st_ino};
    }
    std::sort(aLocks, aLocks + nLocks, [](const DIRECTORY_LOCK &a, const DIRECTORY_LOCK &b) {
        return a.nDevice != b.nDevice ? a.nDevice < b.nDevice : a.nInode < b.nInode;
    });
    for (int k = 0; k < nLocks; k++) {
        while (flock(aLocks[k].fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return nLocks;
}

static void UnlockDirectories(DIRECTORY_LOCK *aLocks, int nLocks)
{
    for (int k = 0; k < nLocks; k++) {
        close(aLocks[k].fd);        // releases the lock
    }
}

// Under the locks: no output of the run under its name, no temporary.
static void RemoveAll()
{
    for (int i = 0; i < nOutputs; i++) {
        if (aOutputs[i].fDirect) {
            continue;
        }
        if (aOutputs[i].szTemp[0] != '\0') {
            unlink(aOutputs[i].szTemp);
        }
        if (!aOutputs[i].fKeepTarget) {
            unlink(aOutputs[i].szTarget);
        }
    }
}

// The temporary takes the target's place. Over a plain file the two are
// exchanged and the old file, now under the temporary's name, removed:
// a rename over an existing file makes some file systems (ext4) start
// writing the new one out before the call returns, which costs a large
// listing more than the rest of its writing. The exchange is as atomic
// as the rename: the name always holds one whole file.
static bool ReplaceTarget(const char *pTemp, const char *pTarget)
{
#ifdef RENAME_EXCHANGE
    struct stat st;
    if (lstat(pTarget, &st) == 0 && S_ISREG(st.st_mode)
        && renameat2(AT_FDCWD, pTemp, AT_FDCWD, pTarget, RENAME_EXCHANGE) == 0) {
        if (unlink(pTemp) == 0) {
            return true;
        }
        // Not a file to remove after all (changed since the look): put
        // both back and let the rename decide.
        int nError = errno;
        if (renameat2(AT_FDCWD, pTemp, AT_FDCWD, pTarget, RENAME_EXCHANGE) != 0) {
            errno = nError;
            return false;
        }
    }
#endif
    return rename(pTemp, pTarget) == 0;
}

const char *HostCommitOutputs()
{
    DIRECTORY_LOCK aLocks[HOST_MAX_OUTPUTS];
    int nLocks = LockDirectories(aLocks);
    const char *pFailed = nullptr;
    for (int i = 0; i < nOutputs && pFailed == nullptr; i++) {
        if (aOutputs[i].fDirect || aOutputs[i].fd < 0) {
            continue;       // written as it stands, or reserved and never written
        }
        if (aOutputs[i].szTemp[0] == '\0' || !ReplaceTarget(aOutputs[i].szTemp, aOutputs[i].szTarget)) {
            pFailed = aOutputs[i].szName;
        } else {
            aOutputs[i].szTemp[0] = '\0';
        }
    }
    if (pFailed != nullptr) {
        int nError = errno;
        RemoveAll();
        errno = nError;
    }
    UnlockDirectories(aLocks, nLocks);
    nSignalOutputs = 0;
    nOutputs = 0;
    return pFailed;
}

void HostDiscardOutputs()
{
    DIRECTORY_LOCK aLocks[HOST_MAX_OUTPUTS];
    int nLocks = LockDirectories(aLocks);
    RemoveAll();
    UnlockDirectories(aLocks, nLocks);
    nSignalOutputs = 0;
    nOutputs = 0;
}

// ---- Messages --------------------------------------------------------------

void HostPrintTextAndExit(const char *pPrefix, const char *const *apszLines, size_t nLines)
{
    // /dev/null holds the closed descriptor and would take the text without
    // a failure: the text is lost all the same.
    if (HostStandardOutputClosed()) {
        fprintf(stderr, "%sstandard output is closed\n", pPrefix);
        exit(1);
    }
    for (size_t i = 0; i < nLines; i++) {
        fputs(apszLines[i], stdout);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%serror writing standard output\n", pPrefix);
        exit(1);
    }
    exit(0);
}

// Unreadable bytes of a text as a backslash and three octal digits.
static bool IsReadable(unsigned char uch)
{
    return uch >= 32 && uch <= 127;
}

constexpr int ESCAPED_BUFFERS = 4;
constexpr size_t ESCAPED_SIZE = 4 * HOST_PATH_SIZE + 1;    // every byte escaped

const char *HostEscapedName(const char *pName)
{
    static char aszEscaped[ESCAPED_BUFFERS][ESCAPED_SIZE];
    static int nNext;
    char *pOut = aszEscaped[nNext];
    nNext = (nNext + 1) % ESCAPED_BUFFERS;
    size_t n = 0;
    for (const char *p = pName; *p != '\0' && n + 5 <= ESCAPED_SIZE; p++) {
        unsigned char uch = static_cast<unsigned char>(*p);
        if (IsReadable(uch)) {
            pOut[n++] = static_cast<char>(uch);
        } else {
            snprintf(pOut + n, ESCAPED_SIZE - n, "\\%03o", uch);
            n += 4;
        }
    }
    pOut[n] = '\0';
    return pOut;
}

// The text of an editor's line and its line end, unreadable bytes escaped.
static void PrintEscaped(FILE *pOut, const char *pText)
{
    for (const char *p = pText; *p != '\0'; p++) {
        unsigned char uch = static_cast<unsigned char>(*p);
        if (!IsReadable(uch)) {
            fprintf(pOut, "\\%03o", uch);
        } else {
            putc(uch, pOut);
        }
    }
    putc('\n', pOut);
}

void HostPrintErrorLine(FILE *pOut, const char *pSource, unsigned long nLine, char chLetter, const char *pText)
{
    if (chLetter != '\0') {
        fprintf(pOut, "%s:%lu: error %c: ", HostEscapedName(pSource), nLine, chLetter);
    } else {
        fprintf(pOut, "%s:%lu: error: ", HostEscapedName(pSource), nLine);
    }
    PrintEscaped(pOut, pText);
}

void HostPrintWarningLine(FILE *pOut, const char *pSource, unsigned long nLine, const char *pText)
{
    fprintf(pOut, "%s:%lu: warning: ", HostEscapedName(pSource), nLine);
    PrintEscaped(pOut, pText);
}
