// host.h - what every program of the set needs of its POSIX host: which
// file a name or a descriptor is, the clash of an output with an input or
// another output, output names that are devices, descriptors 0-2 held
// open, reads that tell a failure from the end, and the error line an
// editor reads. Free functions and plain structures; no state.
//
// Opening outputs safely, in this order (as tarn does):
//   1. complete each output name unless HostIsSpecialName says it is a
//      device or fifo, which is used as named;
//   2. HostNamesClash of each output with each input and with each other
//      output: a clash ends the run before anything is opened for writing;
//   3. HostOpenOutput each output, and HostDescriptorsClash of its
//      descriptor with the open inputs and the outputs opened before it;
//   4. HostEmptyOutput each, and only then write.
// Inputs are read with HostRead, which tells a failed read from the end.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdio>

// Room for a resolved directory and a file name in it.
constexpr size_t HOST_PATH_SIZE = PATH_MAX + 260;

// Links followed from a name to a file that is not there yet: a chain
// longer than this is taken to end where it stands.
constexpr int HOST_MAX_LINK_DEPTH = 16;

// The file a name or a descriptor leads to.
struct HOST_FILE {
    bool  fExists;      // the file is there (links followed)
    bool  fRegular;     // a plain file; devices, fifos and terminals are not
    dev_t nDevice;      // with nInode: the file itself, whatever its names
    ino_t nInode;
    // Where the file is not there: the full path that creating it through
    // the name would make, every link of a chain followed.
    char  szPath[HOST_PATH_SIZE];
};

// ---- Which file --------------------------------------------------------

void HostIdentifyName(const char *pName, HOST_FILE *pFile);
// The file a name leads to, or the path it would be created at.
bool HostIdentifyDescriptor(int fd, HOST_FILE *pFile);
// The file an open descriptor is; false when it cannot be asked.
bool HostSameFile(const HOST_FILE *pA, const HOST_FILE *pB);
// True when writing one would destroy the other: one plain file (the same
// device and inode), or two names of one file not yet there. Devices and
// fifos never clash: /dev/null may take any number of outputs.
bool HostNamesClash(const char *pName1, const char *pName2);
// HostSameFile of two names.
bool HostDescriptorsClash(int fd1, int fd2);
// HostSameFile of two open descriptors: the check after opening, which
// catches what no name shows (a link into /proc/self/fd, a file renamed
// between the check and the open).

// ---- Names -------------------------------------------------------------

bool HostIsSpecialName(const char *pName);
// True when the name is there and is neither a plain file nor a directory
// (a device, a fifo, a socket), or leads through /proc (/proc/self/fd/N,
// /dev/fd/N, /dev/stdout, whatever file they stand for): such a name is
// used as it stands, never completed with an extension.
bool HostFoldPath(const char *pName, char *pFull, size_t nMax);
// The absolute form of a name against the current directory, "." and ".."
// folded by their text (links not followed); false when it does not fit.
bool HostResolvePath(const char *pName, char *pOut, size_t nMax);
// The name as the file system finds it: its directory resolved (links,
// "." and ".."), then its last part as written. Where the directory
// cannot be resolved, the folded text stands in; false when nothing fits.

// ---- Descriptors ---------------------------------------------------------

unsigned HostHoldStandardDescriptors();
// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no
// file opened later becomes the console, and returns which were closed
// (bit 1 << fd each): text asked for on a closed standard output is lost
// as surely as on a full disk, though /dev/null takes it. Ends the process
// with status 1 when a descriptor cannot be held (there is no console to
// say so on).
int HostOpenOutput(const char *pName);
// Opens a file for writing, creating it (mode 0666 and the umask) but not
// emptying it: the caller checks the descriptor for clashes first, then
// calls HostEmptyOutput. -1 when it cannot be opened.
bool HostEmptyOutput(int fd);
// Empties an output opened by HostOpenOutput when it is a plain file;
// anything else (a device, a fifo) is left as it is. False on failure.
ptrdiff_t HostRead(int fd, void *pBuffer, size_t cbMax);
// Reads up to cbMax bytes: the count read, 0 at the end of the file, -1
// for a failed read. An interrupted read is tried again.

// ---- Messages ------------------------------------------------------------

void HostPrintErrorLine(FILE *pOut, const char *pSource, unsigned long nLine, char chLetter, const char *pText);
// One line as compilers write them, for an editor's error list:
// "SOURCE:LINE: error X: TEXT". Bytes of TEXT below 32 or above 127 are
// written as a backslash and three octal digits ("\377"), so that the line
// stays one line of readable text.
void HostPrintWarningLine(FILE *pOut, const char *pSource, unsigned long nLine, const char *pText);
// The same for a warning: "SOURCE:LINE: warning: TEXT", TEXT escaped alike.
