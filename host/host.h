// host.h - what every program of the set needs of its POSIX host: which
// file a name or a descriptor is, the clash of an output with an input or
// another output, output names that are devices, descriptors 0-2 held
// open, inputs opened without blocking, reads that tell a failure from the
// end, outputs that are whole or not there, and the lines on the console.
// Free functions and plain structures. The library keeps the state of the
// run that only it may write: which standard descriptors were closed when
// the run began, the outputs of the run and their temporaries, and the
// buffers of escaped names.
//
// Opening outputs safely, in this order (as tarn does):
//   1. complete each output name unless HostIsSpecialName says it is a
//      device or fifo, which is used as named;
//   2. HostOutputNamesClash of each output with each input and with each
//      other output: a clash ends the run before anything is opened for
//      writing;
//   3. HostCreateOutput each output, and HostOutputClash of its descriptor
//      with the open inputs and the outputs created before it;
//   4. write with HostWriteAll (or a stream on the descriptor), and at a
//      successful end HostCommitOutputs. Any other end (a fatal error, a
//      failed write, exit with any status, a return from main) leaves no
//      file under the outputs' names: the exit handler removes the
//      temporaries and the files they were to replace.
//
// A new output of a program, in a few lines:
//     int fd = HostCreateOutput(szName);       // after the name checks
//     if (fd < 0) { ...unable to write, exit 1... }
//     if (!HostWriteAll(fd, pData, cbData)) { ...error writing, exit 1... }
//     ...
//     if (HostCommitOutputs() != nullptr) { ...unable to write, exit 1... }
// Every output of the run is committed by the one call, together.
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
    bool  fStream;      // a fifo, pipe or socket: one stream, which two writers would mix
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
bool HostOutputNamesClash(const char *pName1, const char *pName2);
// HostNamesClash, and also one fifo or socket named twice: two outputs
// written into one stream would arrive mixed. Devices never clash.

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
bool HostStandardOutputClosed();
// True when descriptor 1 was closed when HostHoldStandardDescriptors ran.
int HostOpenInput(const char *pName);
// Opens a file for reading without waiting: a fifo with no writer or a
// device opens at once, so that the caller can judge it (fstat) before a
// read could hang; reads then block as usual. -1 (errno set) on failure.
ptrdiff_t HostRead(int fd, void *pBuffer, size_t cbMax);
// Reads up to cbMax bytes: the count read, 0 at the end of the file, -1
// for a failed read. An interrupted read is tried again.
bool HostWriteAll(int fd, const void *pData, size_t cbData);
// Writes every byte, a short write continued and an interrupted one tried
// again; false when a write fails or takes nothing (a full disk).

// ---- Outputs of the run --------------------------------------------------

constexpr int HOST_MAX_OUTPUTS = 8;     // outputs one run may create

int HostCreateOutput(const char *pName);
// Creates an output of the run, once its name has been checked against
// the inputs and the other outputs, and returns the descriptor to write
// (-1, errno set, when it cannot be). A plain file, or a name not there
// yet, is written under a temporary name in the directory of the file it
// will replace (links followed), mode 0666 and the umask: the file under
// the name is untouched until HostCommitOutputs, and is then a new file
// (a hard link to the old one keeps the old content). A name refused as
// an output: a directory, a file that may not be written. A device, a
// fifo or a name that leads through /proc is opened as it stands, not
// emptied (HostEmptyOutput after its checks); a name that leads to a
// standard descriptor closed when the run began is refused (EBADF).
bool HostReserveOutput(const char *pName);
// Enters an output of the run before it is created (a program that reads
// its input first): a run that does not succeed removes the file under the
// name even if it never got to write it; HostCreateOutput of the same name
// takes the entry. Devices, fifos and names through /proc are not entered,
// nor names HostCreateOutput will refuse (a directory, a file that may not
// be written). False (EBADF) for a name that leads to a standard
// descriptor closed when the run began.
bool HostOutputClash(int fdOutput, int fdOther);
// True when writing the output created as fdOutput would destroy what
// fdOther reads or writes, or mix with it: the file the output replaces
// (or, written directly, the output itself) is fdOther's plain file,
// fifo or socket. fdOther may be another output of the run.
const char *HostInputIsOutput(int fdInput);
// The name (as given) of the run's output that the open input fdInput
// is, or nullptr: an input read while the outputs are open.
bool HostEmptyOutput(int fd);
// Empties an output written directly when it is a plain file (a name
// through /proc to one); anything else is left as it is. False on failure.
const char *HostCommitOutputs();
// The successful end: every output of the run, each already closed by
// the program (its close may be the one that reports a full disk), is
// put in place. The temporaries are renamed over their targets under a
// lock on each target directory (flock), so that runs writing the same
// names leave one run's outputs, never a mixture. nullptr when done, or
// the name of the output that could not be put in place; then no output
// of the run is left under its name.
void HostDiscardOutputs();
// Any other end: under the same locks, the temporaries are removed and so
// are the files they were to replace, so that no file under an output's
// name claims a success; outputs written directly stay as written. Run by
// the exit handler when the outputs were not committed; a signal that
// ends the run (SIGINT, SIGTERM, SIGHUP) removes the temporaries.

// ---- Messages ------------------------------------------------------------

[[noreturn]] void HostPrintTextAndExit(const char *pPrefix, const char *const *apszLines, size_t nLines);
// Text asked for on standard output (--help, --version): written, and
// status 0 only when it got there. A standard output closed when the run
// began (where /dev/null would take the text without a failure) or a
// failed write is status 1 with one line on standard error, PREFIX and
// "standard output is closed" or "error writing standard output".
const char *HostEscapedName(const char *pName);
// A file name for the console, bytes below 32 or above 127 written as a
// backslash and three octal digits as in the error lines. The text lives
// in one of four buffers used in turn: up to four names in one message.
void HostPrintErrorLine(FILE *pOut, const char *pSource, unsigned long nLine, char chLetter, const char *pText);
// One line as compilers write them, for an editor's error list:
// "SOURCE:LINE: error X: TEXT", or "SOURCE:LINE: error: TEXT" when
// chLetter is '\0'. Bytes of SOURCE and TEXT below 32 or above 127 are
// written as a backslash and three octal digits ("\377"), so that the
// line stays one line of readable text.
void HostPrintWarningLine(FILE *pOut, const char *pSource, unsigned long nLine, const char *pText);
// The same for a warning: "SOURCE:LINE: warning: TEXT", escaped alike.
