// wordimage.cpp - whole-word memory images for FPGA and emulator memories.
// Owns the four formats (.mem, .mif, .coe, .bin), their choice by
// extension and the output buffer they are formed in.
#include "wordimage.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "romtools.h"

enum WORD_FORMAT {
    WORD_FORMAT_NONE,   // no extension, or one that names no format
    WORD_FORMAT_MEM,    // hexadecimal text for Verilog's $readmemh
    WORD_FORMAT_MIF,    // memory initialization file, octal
    WORD_FORMAT_COE,    // coefficient file, radix 16
    WORD_FORMAT_BIN,    // two bytes a word, low byte first
};

constexpr size_t OUTPUT_BUFFER_SIZE = 65536;   // bytes formed before each write
constexpr size_t LINE_SIZE = 1024;             // one line; the comment names the tape
constexpr mode_t IMAGE_MODE = 0666;            // read and write, as the umask allows
static_assert(LINE_SIZE < OUTPUT_BUFFER_SIZE, "a line fits the buffer after a flush");
static_assert(LINE_SIZE > 2 * FILE_NAME_SIZE, "the comment line holds the longest name");

static const char acDigits[] = "0123456789ABCDEF";

static int hImage = -1;
static char acOutput[OUTPUT_BUFFER_SIZE];
static size_t cbOutput;
static bool fWriteFailed;

static WORD_FORMAT FormatOf(const char *lpszName)
{
    static const struct {
        const char *lpszType;
        WORD_FORMAT nFormat;
    } aFormats[] = {
        {".mem", WORD_FORMAT_MEM},
        {".mif", WORD_FORMAT_MIF},
        {".coe", WORD_FORMAT_COE},
        {".bin", WORD_FORMAT_BIN},
    };
    for (const auto &format : aFormats) {
        if (IsFileType(lpszName, format.lpszType)) {
            return format.nFormat;
        }
    }
    return WORD_FORMAT_NONE;
}

BOOL CheckWordImageName(const char *lpszName)
{
    if (FormatOf(lpszName) != WORD_FORMAT_NONE) {
        return TRUE;
    }
    fprintf(stderr, "%s: specify .mem, .mif, .coe or .bin\n", lpszName);
    return FALSE;
}

// Writes what the buffer holds; after a failure nothing more is written.
static void FlushOutput()
{
    for (size_t cbDone = 0; cbDone < cbOutput && !fWriteFailed;) {
        ssize_t cb = write(hImage, acOutput + cbDone, cbOutput - cbDone);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            fWriteFailed = true;
            break;
        }
        cbDone += static_cast<size_t>(cb);
    }
    cbOutput = 0;
}

// Appends cb bytes to the file, through the buffer.
static void PutBytes(const char *pb, size_t cb)
{
    while (cb > 0) {
        if (cbOutput == sizeof acOutput) {
            FlushOutput();
        }
        size_t cbPart = sizeof acOutput - cbOutput < cb ? sizeof acOutput - cbOutput : cb;
        memcpy(acOutput + cbOutput, pb, cbPart);
        cbOutput += cbPart;
        pb += cbPart;
        cb -= cbPart;
    }
}

// Where the next line is formed, in the buffer itself: at least
// LINE_SIZE bytes of room. LineEnd takes it up to pEnd.
static char *LineStart()
{
    if (sizeof acOutput - cbOutput < LINE_SIZE) {
        FlushOutput();
    }
    return acOutput + cbOutput;
}

static void LineEnd(const char *pEnd)
{
    cbOutput = static_cast<size_t>(pEnd - acOutput);
}

// nDigits digits of n in the radix 8 or 16, leading zeros included.
static char *PutDigits(char *p, unsigned n, unsigned nRadix, int nDigits)
{
    for (int i = nDigits - 1; i >= 0; i--) {
        p[i] = acDigits[n % nRadix];
        n /= nRadix;
    }
    return p + nDigits;
}

// n in octal without leading zeros.
static char *PutOctal(char *p, unsigned n)
{
    int nDigits = 1;
    for (unsigned m = n >> 3; m != 0; m >>= 3) {
        nDigits++;
    }
    return PutDigits(p, n, 8, nDigits);
}

// The first line of a text image: which tape and which words of memory.
// Bytes of the name that are no printable ASCII become "?", so that a
// name holding a line end cannot end the comment and add words.
static void PutComment(const char *lpszLead, const char *lpszTape, LONG nFirstWord, LONG cwWindow)
{
    // The name without its directory, which says nothing about the words.
    const char *lpszBase = lpszTape;
    for (const char *p = lpszTape; *p; p++) {
        if (*p == '/' || *p == '\\') {
            lpszBase = p + 1;
        }
    }
    char szTape[FILE_NAME_SIZE];
    snprintf(szTape, sizeof szTape, "%s", lpszBase);
    for (char *p = szTape; *p; p++) {
        if (*p < ' ' || *p > '~') {
            *p = '?';
        }
    }
    char acLine[LINE_SIZE];
    int cb = snprintf(acLine, sizeof acLine, "%s tape %s: memory words %05o to %05o (octal) from address 0\n",
                      lpszLead, szTape, static_cast<unsigned>(nFirstWord),
                      static_cast<unsigned>(nFirstWord + cwWindow - 1));
    // The name is at most FILE_NAME_SIZE - 1 bytes, so the line fits whole.
    if (cb > 0 && static_cast<size_t>(cb) < sizeof acLine) {
        PutBytes(acLine, static_cast<size_t>(cb));
    }
}

// $readmemh text: only the words the tape loaded, three hex digits a line,
// and an "@address" line wherever they stop being consecutive. Words left
// out keep what the memory held before (0 in an FPGA memory). Gives the
// number of words written.
static LONG PutMem(const WORD *hpwWindow, const BYTE *hpbLoaded, LONG cwWindow)
{
    LONG nNext = -1;   // the address the last line leaves the reader at
    LONG cwWritten = 0;
    for (LONG n = 0; n < cwWindow; n++) {
        if (!hpbLoaded[n]) {
            continue;
        }
        char *p = LineStart();
        if (n != nNext) {
            *p++ = '@';
            p = PutDigits(p, static_cast<unsigned>(n), 16, 4);
            *p++ = '\n';
        }
        p = PutDigits(p, hpwWindow[n] & 07777u, 16, 3);
        *p++ = '\n';
        LineEnd(p);
        nNext = n + 1;
        cwWritten++;
    }
    return cwWritten;
}

// A memory initialization file: every word of the window, a run of equal
// words as one range "[first..last]".
static void PutMif(const WORD *hpwWindow, LONG cwWindow)
{
    char acLine[LINE_SIZE];
    int cb = snprintf(acLine, sizeof acLine,
                      "WIDTH=12;\nDEPTH=%ld;\n\nADDRESS_RADIX=OCT;\nDATA_RADIX=OCT;\n\nCONTENT BEGIN\n",
                      static_cast<long>(cwWindow));
    PutBytes(acLine, static_cast<size_t>(cb));
    for (LONG n = 0; n < cwWindow;) {
        const WORD w = hpwWindow[n] & 07777u;
        LONG nLast = n;
        while (nLast + 1 < cwWindow && (hpwWindow[nLast + 1] & 07777u) == w) {
            nLast++;
        }
        char *p = LineStart();
        *p++ = '\t';
        if (nLast == n) {
            p = PutOctal(p, static_cast<unsigned>(n));
        } else {
            *p++ = '[';
            p = PutOctal(p, static_cast<unsigned>(n));
            *p++ = '.';
            *p++ = '.';
            p = PutOctal(p, static_cast<unsigned>(nLast));
            *p++ = ']';
        }
        memcpy(p, "  :   ", 6);
        p = PutDigits(p + 6, w, 8, 4);
        *p++ = ';';
        *p++ = '\n';
        LineEnd(p);
        n = nLast + 1;
    }
    PutBytes("END;\n", 5);
}

// A coefficient file: the radix, then the vector of every word of the
// window, separated by commas and closed by a semicolon. The FPGA tools
// read the radixes 2, 10 and 16 only: a word is three hex digits.
static void PutCoe(const WORD *hpwWindow, LONG cwWindow)
{
    static const char szHead[] = "memory_initialization_radix=16;\nmemory_initialization_vector=\n";
    PutBytes(szHead, sizeof szHead - 1);
    for (LONG n = 0; n < cwWindow; n++) {
        char *p = PutDigits(LineStart(), hpwWindow[n] & 07777u, 16, 3);
        *p++ = n + 1 < cwWindow ? ',' : ';';
        *p++ = '\n';
        LineEnd(p);
    }
}

// Raw words: two bytes each, low byte first, bits 15-12 zero.
static void PutBin(const WORD *hpwWindow, LONG cwWindow)
{
    for (LONG n = 0; n < cwWindow; n++) {
        const WORD w = hpwWindow[n] & 07777u;
        char *p = LineStart();
        *p++ = static_cast<char>(w & 0xFF);
        *p++ = static_cast<char>(w >> 8);
        LineEnd(p);
    }
}

BOOL DumpWordImage(const char *lpszName, const WORD *hpwWindow, const BYTE *hpbLoaded,
                   LONG cwWindow, LONG nFirstWord, const char *lpszTape)
{
    const WORD_FORMAT nFormat = FormatOf(lpszName);
    if (nFormat == WORD_FORMAT_NONE) {
        return CheckWordImageName(lpszName);
    }
    hImage = open(lpszName, O_WRONLY | O_CREAT | O_TRUNC, IMAGE_MODE);
    if (hImage < 0) {
        fprintf(stderr, "%s: unable to write file\n", lpszName);
        return FALSE;
    }
    cbOutput = 0;
    fWriteFailed = false;
    LONG cwWritten = cwWindow;
    switch (nFormat) {
    case WORD_FORMAT_MEM:
        PutComment("//", lpszTape, nFirstWord, cwWindow);
        cwWritten = PutMem(hpwWindow, hpbLoaded, cwWindow);
        break;
    case WORD_FORMAT_MIF:
        PutComment("--", lpszTape, nFirstWord, cwWindow);
        PutMif(hpwWindow, cwWindow);
        break;
    case WORD_FORMAT_COE:
        PutComment(";", lpszTape, nFirstWord, cwWindow);
        PutCoe(hpwWindow, cwWindow);
        break;
    case WORD_FORMAT_BIN:
    case WORD_FORMAT_NONE:   // refused above
        PutBin(hpwWindow, cwWindow);
        break;
    }
    FlushOutput();
    // A full disk may show only when the file is closed.
    if (close(hImage) != 0) {
        fWriteFailed = true;
    }
    hImage = -1;
    if (fWriteFailed) {
        fprintf(stderr, "%s: error writing file\n", lpszName);
        return FALSE;
    }
    Progress("%s: %ld words written\n", lpszName, static_cast<long>(cwWritten));
    return TRUE;
}
