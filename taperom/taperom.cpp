// taperom.cpp - the ROM build driver of the image builder.
// Owns the command line, the settings, the memory, the two image arrays
// and the map of loaded words.
#include "taperom.h"

#include <unistd.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "host.h"
#include "pdpfile.h"
#include "romtools.h"
#include "wordimage.h"

char szInputFile[FILE_NAME_SIZE];
char szLowFile[FILE_NAME_SIZE];
char szHighFile[FILE_NAME_SIZE];
char szImageFile[FILE_NAME_SIZE];
UINT nROMOffset;
UINT nROMSize;
int16_t nChecksumOffset;
BOOL fReverse;
BOOL fKESTREL;
BOOL fWords;
HPWORD hpwPDP;
HPBYTE hpbHigh;
HPBYTE hpbLow;
HPBYTE hpbLoaded;

constexpr unsigned long DEFAULT_ROM_SIZE = 0100000;   // the whole memory
constexpr unsigned long MAX_CHECKSUM_OFFSET = 07777;
// Fills the memory before a -w load: the tape stores 12-bit words only,
// so a word still holding it was not loaded.
constexpr WORD UNLOADED_WORD = 0100000;

static const char *const aszUsage[] = {
    "Usage:\n",
    "\ttaperom [-onnnn] [-snnnn] [-cnnnn] [-r] [-p] input-file low-file high-file\n",
    "\ttaperom -w [-onnnn] [-snnnn] [-cnnnn] input-file image-file\n",
    "\n",
    "Options:\n",
    "\t-onnnnn\t- set ROM offset, in octal\n",
    "\t-snnnnn\t- set ROM size, in octal\n",
    "\t-cnnnnn\t- set checksum location, in octal\n",
    "\t-r\t- reverse bit order\n",
    "\t-p\t- KESTREL model 1 addressing\n",
    "\t-w\t- one image of whole words: .mem, .mif, .coe or .bin\n",
};
static_assert(sizeof aszUsage / sizeof aszUsage[0] == 11, "eleven usage lines");

[[noreturn]] __attribute__((format(printf, 1, 2)))
static void Fatal(const char *lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    vfprintf(stderr, lpszFormat, args);
    va_end(args);
    exit(1);
}

static const char szVersion[] = "taperom 3.32\n";

// --help: what every argument and option means.
static const char *const aszHelp[] = {
    "Usage: taperom [-onnnn] [-snnnn] [-cnnnn] [-r] [-p] [-q] input-file low-file high-file\n",
    "       taperom -w [-onnnn] [-snnnn] [-cnnnn] [-q] input-file image-file\n",
    "Turns a binary loader tape image into two ROM images, one byte per 12-bit\n",
    "word: the low image holds bits 5-0 of each word, the high image bits 11-6.\n",
    "With -w, writes one image of whole 12-bit words instead, for an FPGA or an\n",
    "emulator memory.\n",
    "\n",
    "  input-file  the tape image; \".bin\" is added when the name has no extension\n",
    "  low-file    the image of the low six bits of each word\n",
    "  high-file   the image of the high six bits of each word; images named\n",
    "              *.hex are Intel HEX, *.bin raw binary, and a name without\n",
    "              extension gets \".hex\"\n",
    "  -onnnnn     ROM offset, octal: the first memory word in the images; default 0\n",
    "  -snnnnn     ROM size, octal: words, and bytes in each image; default 100000\n",
    "  -cnnnn      seal each field the images hold a word of with a checksum\n",
    "              word at this octal location in the field, 1 to 7777\n",
    "  -r          reverse the bit order of every ROM byte\n",
    "  -p          KESTREL model 1 addressing: address bits in reverse order\n",
    "  -q          quiet: print only warnings and errors (no loaded, checksum,\n",
    "              written or address trace lines)\n",
    "  -w          one image-file of the window's words, at addresses from 0; its\n",
    "              extension names the format: .mem (hex text for $readmemh, only\n",
    "              the words the tape loaded), .mif (octal), .coe (radix 16) or\n",
    "              .bin (two bytes a word, low byte first); -r and -p are refused\n",
    "  --help      show this text and exit\n",
    "  --version   show the version and exit\n",
};

static bool fOutputClosed;    // standard output was closed when the run began

// Text asked for on standard output; the status says whether it got there.
[[noreturn]] static void PrintAndExit(const char *const *apszLines, size_t cLines)
{
    // /dev/null holds the closed descriptor and would take the text without
    // a failure: the text is lost all the same.
    if (fOutputClosed) {
        exit(1);
    }
    for (size_t i = 0; i < cLines; i++) {
        fputs(apszLines[i], stdout);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Fatal("TAPEROM: error writing standard output\n");
    }
    exit(0);
}

// The octal number after a two-letter option; FALSE if anything is left,
// or for a sign, which the conversion would take: -1 would become the
// largest number, not a refusal.
static BOOL ParseOctal(const char *lpszText, unsigned long *pValue)
{
    const char *p = lpszText;
    while (isspace(static_cast<unsigned char>(*p))) {
        p++;
    }
    if (*p == '+' || *p == '-') {
        return FALSE;
    }
    char *pEnd;
    *pValue = strtoul(lpszText, &pEnd, 8);
    return *pEnd == '\0' ? TRUE : FALSE;
}

void ParseCommand(int argc, const char *const argv[])
{
    szInputFile[0] = szLowFile[0] = szHighFile[0] = szImageFile[0] = '\0';
    nROMOffset = 0;
    nROMSize = static_cast<UINT>(DEFAULT_ROM_SIZE);
    nChecksumOffset = -1;
    fReverse = FALSE;
    fKESTREL = FALSE;
    fWords = FALSE;
    SetQuiet(FALSE);

    if (argc <= 1) {
        for (const char *lpszLine : aszUsage) {
            fputs(lpszLine, stderr);
        }
        exit(0);
    }

    // -w may stand anywhere, but it decides how many file names there are
    // and which options belong, so it is known before the first argument.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-w") == 0) {
            fWords = TRUE;
        }
    }

    // Offset and size are judged at full width, before they become 16 bits.
    unsigned long lOffset = 0, lSize = DEFAULT_ROM_SIZE, lValue;
    for (int i = 1; i < argc; i++) {
        const char *lpszArg = argv[i];
        if (lpszArg[0] != '-') {
            char *lpszSlot = !szInputFile[0]           ? szInputFile
                           : fWords && !szImageFile[0] ? szImageFile
                           : fWords                    ? nullptr
                           : !szLowFile[0]             ? szLowFile
                           : !szHighFile[0]            ? szHighFile : nullptr;
            if (!lpszSlot) {
                Fatal("TAPEROM: too many files specified: \"%s\"\n", lpszArg);
            }
            // Room is kept for an extension to be appended in place.
            if (strlen(lpszArg) > static_cast<size_t>(MAX_FILE_NAME)) {
                Fatal("TAPEROM: file name longer than %d characters: \"%s\"\n",
                      MAX_FILE_NAME, lpszArg);
            }
            snprintf(lpszSlot, FILE_NAME_SIZE, "%s", lpszArg);
        } else if (strcmp(lpszArg, "--help") == 0) {
            PrintAndExit(aszHelp, sizeof aszHelp / sizeof aszHelp[0]);
        } else if (strcmp(lpszArg, "--version") == 0) {
            const char *const apszVersion[] = {szVersion};
            PrintAndExit(apszVersion, 1);
        } else if (strncmp(lpszArg, "-s", 2) == 0) {
            if (!ParseOctal(lpszArg + 2, &lValue) || lValue == 0) {
                Fatal("TAPEROM: illegal size: \"%s\"\n", lpszArg);
            }
            lSize = lValue;
        } else if (strncmp(lpszArg, "-o", 2) == 0) {
            if (!ParseOctal(lpszArg + 2, &lValue)) {
                Fatal("TAPEROM: illegal offset: \"%s\"\n", lpszArg);
            }
            lOffset = lValue;
        } else if (strncmp(lpszArg, "-c", 2) == 0) {
            if (!ParseOctal(lpszArg + 2, &lValue) || lValue < 1 || lValue > MAX_CHECKSUM_OFFSET) {
                Fatal("TAPEROM: illegal offset: \"%s\"\n", lpszArg);
            }
            nChecksumOffset = static_cast<int16_t>(lValue);
        } else if ((strcmp(lpszArg, "-r") == 0 || strcmp(lpszArg, "-p") == 0) && fWords) {
            // Both describe how a byte-wide pair is wired; a word image has no such wiring.
            Fatal("TAPEROM: \"%s\" describes a ROM pair and is refused with -w\n", lpszArg);
        } else if (strcmp(lpszArg, "-r") == 0) {
            fReverse = TRUE;
        } else if (strcmp(lpszArg, "-p") == 0) {
            fKESTREL = TRUE;
        } else if (strcmp(lpszArg, "-q") == 0) {
            SetQuiet(TRUE);
        } else if (strcmp(lpszArg, "-w") == 0) {
            // Taken before the loop.
        } else {
            Fatal("TAPEROM: unknown option - \"%s\"\n\n", lpszArg);
        }
    }
    if (fWords ? !szImageFile[0] : !szHighFile[0]) {
        Fatal("TAPEROM: required file names missing\n");
    }

    // The window must lie inside memory, or the checksums and the image
    // writes would reach past the arrays.
    const unsigned long lMemory = static_cast<unsigned long>(MEMORY_WORDS);
    if (lOffset > lMemory || lSize > lMemory || lOffset + lSize > lMemory) {
        Fatal("TAPEROM: ROM offset %lo plus size %lo exceeds the memory of %lo words\n",
              lOffset, lSize, lMemory);
    }
    nROMOffset = static_cast<UINT>(lOffset);
    nROMSize = static_cast<UINT>(lSize);
}

WORD CalculateChecksum(const WORD *hpwMemory, UINT nSize)
{
    uint16_t nSum = 0;
    for (UINT i = 0; i < nSize; i++) {
        nSum = static_cast<uint16_t>(nSum + hpwMemory[i]);
    }
    return static_cast<WORD>((0u - nSum) & 07777);
}

// The low nBits bits of x in reverse order; higher bits are dropped.
static unsigned ReverseBits(unsigned x, int nBits)
{
    unsigned y = 0;
    for (int i = 0; i < nBits; i++) {
        if (x & (1u << (nBits - 1 - i))) {
            y |= 1u << i;
        }
    }
    return y;
}

BYTE Reverse(BYTE x)
{
    if (!fReverse) {
        return x;
    }
    return static_cast<BYTE>(ReverseBits(x, 6));
}

UINT FixKESTRELAddress(UINT x)
{
    if (!fKESTREL) {
        return x;
    }
    UINT w = static_cast<UINT>(ReverseBits(x, 15));
    Progress("FixKESTRELAddress() x=0x%04X w=0x%04X\n", x, w);
    return w;
}

// Each image must be a file of its own, neither the tape nor the other
// image: writing it would destroy the tape or the other half of the pair.
static BOOL CheckOutputFiles()
{
    const struct {
        const char *lpszRole, *lpszName, *lpszOther, *lpszOtherRole;
    } aPairs[] = {
        {"high", szHighFile, szInputFile, "input"},
        {"low", szLowFile, szInputFile, "input"},
        {"high", szHighFile, szLowFile, "low"},
    };
    for (const auto &pair : aPairs) {
        if (HostNamesClash(pair.lpszName, pair.lpszOther)) {
            fprintf(stderr, "TAPEROM: %s file %s is the %s file\n",
                    pair.lpszRole, pair.lpszName, pair.lpszOtherRole);
            return FALSE;
        }
    }
    return TRUE;
}

// The one image of -w must not be the tape either.
static BOOL CheckImageFile()
{
    if (HostNamesClash(szImageFile, szInputFile)) {
        fprintf(stderr, "TAPEROM: image file %s is the input file\n", szImageFile);
        return FALSE;
    }
    return TRUE;
}

// Stores the checksum of one field at its checksum location. The memory
// starts all zero, so a word there that is not 0 came from the tape, and
// the program that expects it there would lose it in the ROM.
static void SealField(uint32_t wBase)
{
    const uint32_t nAddress = wBase + static_cast<uint32_t>(nChecksumOffset);
    if (hpwPDP[nAddress] != 0) {
        fprintf(stderr, "TAPEROM: checksum at %05o replaces the loaded word %04o\n",
                static_cast<unsigned>(nAddress), hpwPDP[nAddress]);
    }
    hpwPDP[nAddress] = 0;
    WORD wChecksum = CalculateChecksum(hpwPDP + wBase, FIELD_WORDS);
    hpwPDP[nAddress] = wChecksum;
    if (hpbLoaded) {
        hpbLoaded[nAddress] = 1;
    }
    Progress("TAPEROM: field %d checksum = %04o\n",
            static_cast<int>(wBase / FIELD_WORDS), wChecksum);
}

static void FreeArrays()
{
    free(hpwPDP);
    free(hpbHigh);
    free(hpbLow);
    free(hpbLoaded);
    hpwPDP = nullptr;
    hpbHigh = hpbLow = hpbLoaded = nullptr;
}

// Which words the tape loaded, from the memory filled with UNLOADED_WORD
// before; the others become 0000, as for the pair.
static void MarkLoadedWords()
{
    for (LONG n = 0; n < MEMORY_WORDS; n++) {
        const bool fLoaded = (hpwPDP[n] & UNLOADED_WORD) == 0;
        hpbLoaded[n] = fLoaded ? 1 : 0;
        if (!fLoaded) {
            hpwPDP[n] = 0;
        }
    }
}

// Words the images leave out, though the tape put something there: one
// warning for each run of consecutive such addresses, printed when the run
// ends (EndOutsideRun), so that a program loaded below a window is one
// line and not one per word.
static bool fOutsideRun;
static uint32_t nOutsideFirst;
static uint32_t nOutsideLast;

static void EndOutsideRun()
{
    if (!fOutsideRun) {
        return;
    }
    fOutsideRun = false;
    if (nOutsideFirst == nOutsideLast) {
        fprintf(stderr, "TAPEROM: address %05o is used and outside the ROM image\n",
                static_cast<unsigned>(nOutsideFirst));
    } else {
        fprintf(stderr, "TAPEROM: addresses %05o-%05o (%u words) are used and outside the ROM image\n",
                static_cast<unsigned>(nOutsideFirst), static_cast<unsigned>(nOutsideLast),
                static_cast<unsigned>(nOutsideLast - nOutsideFirst + 1));
    }
}

static void WarnOutside(uint32_t n)
{
    if (hpwPDP[n] == 0) {
        EndOutsideRun();
        return;
    }
    if (fOutsideRun && n == nOutsideLast + 1) {
        nOutsideLast = n;
        return;
    }
    EndOutsideRun();
    fOutsideRun = true;
    nOutsideFirst = nOutsideLast = n;
}

int RunTaperom(int argc, const char *const argv[])
{
    fOutputClosed = (HostHoldStandardDescriptors() & (1u << STDOUT_FILENO)) != 0;
    ParseCommand(argc, argv);

    hpwPDP = static_cast<HPWORD>(calloc(MEMORY_WORDS, sizeof(WORD)));
    if (fWords) {
        hpbLoaded = static_cast<HPBYTE>(calloc(MEMORY_WORDS, sizeof(BYTE)));
    } else {
        hpbHigh = static_cast<HPBYTE>(calloc(MEMORY_WORDS, sizeof(BYTE)));
        hpbLow = static_cast<HPBYTE>(calloc(MEMORY_WORDS, sizeof(BYTE)));
    }
    if (!hpwPDP || (fWords ? !hpbLoaded : !hpbHigh || !hpbLow)) {
        Fatal("TAPEROM: out of memory\n");
    }

    SetFileType(szInputFile, ".bin");
    if (fWords) {
        // The image's name must say its format; it gets no extension of its own.
        if (!CheckWordImageName(szImageFile) || !CheckImageFile()) {
            FreeArrays();
            return 1;
        }
        for (LONG n = 0; n < MEMORY_WORDS; n++) {
            hpwPDP[n] = UNLOADED_WORD;
        }
    } else {
        // The image names as they will be written, so that they can be
        // compared with the tape and each other before anything is opened.
        SetFileType(szHighFile, ".hex");
        SetFileType(szLowFile, ".hex");
        if (!CheckOutputFiles()) {
            FreeArrays();
            return 1;
        }
    }
    if (!LoadPDP(szInputFile, hpwPDP, static_cast<UINT>(MEMORY_WORDS))) {
        FreeArrays();
        return 1;
    }
    if (fWords) {
        MarkLoadedWords();
    }

    // Seal every field the ROM window holds a word of, also one it holds
    // only part of (a boot ROM at the top of a field). A checksum word
    // that falls outside the window is still computed; the scan below
    // warns that the image lacks it.
    const uint32_t nWindowEnd = static_cast<uint32_t>(nROMOffset) + nROMSize;
    if (nChecksumOffset != -1) {
        const uint32_t nFirstBase = nROMOffset / FIELD_WORDS * FIELD_WORDS;
        for (uint32_t wBase = nFirstBase; wBase < nWindowEnd; wBase += FIELD_WORDS) {
            SealField(wBase);
        }
    }

    fOutsideRun = false;
    if (fWords) {
        for (uint32_t n = 0; n < nROMOffset; n++) {
            WarnOutside(n);
        }
        EndOutsideRun();
        for (uint32_t n = nWindowEnd; n < static_cast<uint32_t>(MEMORY_WORDS); n++) {
            WarnOutside(n);
        }
        EndOutsideRun();
        BOOL fWritten = DumpWordImage(szImageFile, hpwPDP + nROMOffset, hpbLoaded + nROMOffset,
                                      nROMSize, nROMOffset, szInputFile);
        FreeArrays();
        return fWritten ? 0 : 1;
    }

    if (fReverse || fKESTREL) {
        // The traces of -p stand between the warnings, word by word.
        for (uint32_t n = 0; n < static_cast<uint32_t>(MEMORY_WORDS); n++) {
            WORD w = hpwPDP[n];
            if (n < nROMOffset || n >= nWindowEnd) {
                WarnOutside(n);
            } else {
                EndOutsideRun();
            }
            hpbHigh[FixKESTRELAddress(static_cast<UINT>(n))] = Reverse(static_cast<BYTE>((w >> 6) & 077));
            hpbLow[FixKESTRELAddress(static_cast<UINT>(n))] = Reverse(static_cast<BYTE>(w & 077));
        }
    } else {
        // Without either, ROM byte n is memory word n as it is: only the
        // window's bytes are formed, and only the words outside it looked at.
        for (uint32_t n = 0; n < nROMOffset; n++) {
            WarnOutside(n);
        }
        EndOutsideRun();
        for (uint32_t n = nROMOffset; n < nWindowEnd; n++) {
            const WORD w = hpwPDP[n];
            hpbHigh[n] = static_cast<BYTE>((w >> 6) & 077);
            hpbLow[n] = static_cast<BYTE>(w & 077);
        }
        for (uint32_t n = nWindowEnd; n < static_cast<uint32_t>(MEMORY_WORDS); n++) {
            WarnOutside(n);
        }
    }
    EndOutsideRun();

    if (!DumpHexOrBinary(szHighFile, hpbHigh + nROMOffset, 0, nROMSize) ||
        !DumpHexOrBinary(szLowFile, hpbLow + nROMOffset, 0, nROMSize)) {
        FreeArrays();
        return 1;
    }
    FreeArrays();
    return 0;
}
