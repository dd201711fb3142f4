// benchtool.cpp - helper of the speed benchmark
// Owns the generator of the large test program (both syntaxes), the tape decoder and the timer.
//
//   benchtool gen DIR          write DIR/tarn/prog.trn and DIR/pal/prog.pal
//   benchtool load TAPE OUT    decode a binary loader tape into a 32768-word image
//   benchtool split TAPE OUT   copy a one-segment tape as two segments, cut at field 4
//   benchtool run CMD ARGS...  run CMD with its output discarded; print wall and CPU seconds
//   benchtool floor SRC LIST NLIST TAPE NTAPE
//                              the floor of an assembler's time: read SRC twice, write NLIST
//                              bytes to LIST and NTAPE bytes to TAPE, and nothing else
//   benchtool names KIND N FILE  write a tarn program of N names spelled in sequence
//                              (KIND seq) or at random (KIND random), each used thrice
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const int kFields = 8;
static const int kPagesPerField = 32;
static const int kPageWords = 0200;
static const int kMemoryWords = 32768;
static const int kLineSize = 256;

// ---------------------------------------------------------------------------
// Generator
//
// One statement per word, in two syntaxes that must give the same word:
// every memory reference stays on page zero or the current page (no literals,
// no off-page links), the operate and IOT mnemonics are those both
// instruction sets define with the same codes, and numbers are plain octal.

static uint32_t nSeed = 0x6100u;

static uint32_t Random(uint32_t nLimit)
{
    // xorshift32: the same program on every run and every host
    nSeed ^= nSeed << 13;
    nSeed ^= nSeed >> 17;
    nSeed ^= nSeed << 5;
    return nSeed % nLimit;
}

static const char *const kOperates[] = {
    "CLA", "CLL", "CMA", "CML", "IAC", "RAL", "RAR", "RTL", "RTR", "BSW",
    "CIA", "STL", "GLK", "STA", "NOP", "HLT", "OSR", "SKP", "SNL", "SZL",
    "SZA", "SNA", "SMA", "SPA", "LAS", "MQL", "MQA", "SWP", "ACL",
    "CLA CLL", "CLA IAC", "CLL RAL", "CLL RAR", "CLA CMA", "CLL CML",
    "CMA IAC", "SZA CLA", "SNA CLA", "SMA CLA", "SPA CLA", "SMA SZA",
    "SPA SNA", "SZL CLA", "CLA CLL IAC", "CLL RTL", "CLA CLL CMA"};
static const char *const kIots[] = {
    "ION", "IOF", "SKON", "SRQ", "GTF", "RTF", "SGT", "CAF", "RDF", "RIF", "RIB", "RMF"};
static const char *const kMemRefs[] = {"AND", "TAD", "ISZ", "DCA"};
static const char *const kRemarks[] = {
    "pick up the next word", "save the partial result", "step the counter",
    "back to the loop head", "clear the accumulator", "form the two's complement",
    "test the sign of the sum", "rotate into the link", "select the data field",
    "the table pointer", "done with this block", "call the output routine",
    "mask the low six bits", "constant of the scan", "advance the pointer"};
static const char kLabelTags[3] = {'A', 'B', 'C'};
static const int kLabelOffsets[3] = {0, 050, 0120};

#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

struct OUTPUTS {
    FILE *pTarn;
    FILE *pPal;
    long nLines;
};

// Writes one statement in both syntaxes. lpszLabel may be empty; the
// operand texts differ only where the two languages do.
static void PutStatement(OUTPUTS *pOut, const char *lpszLabel, const char *lpszTarn,
                         const char *lpszPal)
{
    int fRemark = Random(5) < 2;
    const char *lpszRemark = kRemarks[Random(COUNT(kRemarks))];
    if (lpszLabel[0] != '\0') {
        fprintf(pOut->pTarn, "%s:\t%s", lpszLabel, lpszTarn);
        fprintf(pOut->pPal, "%s,\t%s", lpszLabel, lpszPal);
    } else {
        fprintf(pOut->pTarn, "\t%s", lpszTarn);
        fprintf(pOut->pPal, "\t%s", lpszPal);
    }
    if (fRemark) {
        fprintf(pOut->pTarn, "\t\t; %s", lpszRemark);
        fprintf(pOut->pPal, "\t\t/ %s", lpszRemark);
    }
    fputc('\n', pOut->pTarn);
    fputc('\n', pOut->pPal);
    pOut->nLines++;
}

static void PutComment(OUTPUTS *pOut, const char *lpszText)
{
    if (lpszText[0] == '\0') {
        fputc('\n', pOut->pTarn);
        fputc('\n', pOut->pPal);
    } else {
        fprintf(pOut->pTarn, "; %s\n", lpszText);
        fprintf(pOut->pPal, "/ %s\n", lpszText);
    }
    pOut->nLines++;
}

static void LabelName(char *pName, size_t cbName, int nField, int nPage, int nTag)
{
    snprintf(pName, cbName, "F%dP%02d%c", nField, nPage, kLabelTags[nTag]);
}

// One word at offset nOffset of page nPage in field nField.
static void PutWord(OUTPUTS *pOut, int nField, int nPage, int nOffset)
{
    char szLabel[16] = "";
    char szTarn[kLineSize];
    char szPal[kLineSize];
    char szName[16];
    int nBase = nPage * kPageWords;

    for (int i = 0; i < 3; i++)
        if (nOffset == kLabelOffsets[i])
            LabelName(szLabel, sizeof szLabel, nField, nPage, i);

    uint32_t nKind = Random(100);
    if (nKind < 30) {                       // plain data word
        snprintf(szTarn, sizeof szTarn, "%04o", (unsigned)Random(010000));
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 34) {                // negative constant
        snprintf(szTarn, sizeof szTarn, "-%o", (unsigned)(1 + Random(0777)));
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 50) {                // direct, current page
        const char *lpszOp = kMemRefs[Random(COUNT(kMemRefs))];
        snprintf(szTarn, sizeof szTarn, "%s %04o", lpszOp, (unsigned)(nBase + Random(kPageWords)));
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 56) {                // direct, page zero
        const char *lpszOp = kMemRefs[Random(COUNT(kMemRefs))];
        snprintf(szTarn, sizeof szTarn, "%s %04o", lpszOp, (unsigned)Random(kPageWords));
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 62) {                // indirect, page zero or current page
        const char *lpszOp = kMemRefs[Random(COUNT(kMemRefs))];
        unsigned nAddress = Random(2) ? (unsigned)Random(kPageWords)
                                      : (unsigned)(nBase + Random(kPageWords));
        snprintf(szTarn, sizeof szTarn, "%s @%04o", lpszOp, nAddress);
        snprintf(szPal, sizeof szPal, "%s I %04o", lpszOp, nAddress);
    } else if (nKind < 70) {                // jump or call to a label of this page
        int nTag = (int)Random(3);
        int nAdd = (int)Random(8);
        LabelName(szName, sizeof szName, nField, nPage, nTag);
        const char *lpszOp = Random(2) ? "JMP" : (Random(2) ? "JMS" : "ISZ");
        if (nAdd == 0)
            snprintf(szTarn, sizeof szTarn, "%s %s", lpszOp, szName);
        else
            snprintf(szTarn, sizeof szTarn, "%s %s+%o", lpszOp, szName, (unsigned)nAdd);
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 74) {                // jump relative to the location counter
        int nStep = 1 + (int)Random(7);
        if (nOffset + nStep > kPageWords - 1 || (nOffset >= nStep && Random(2)))
            snprintf(szTarn, sizeof szTarn, "JMP .-%o", (unsigned)nStep);
        else
            snprintf(szTarn, sizeof szTarn, "JMP .+%o", (unsigned)nStep);
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 86) {                // operate microinstructions
        snprintf(szTarn, sizeof szTarn, "%s", kOperates[Random(COUNT(kOperates))]);
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 90) {                // processor IOT
        snprintf(szTarn, sizeof szTarn, "%s", kIots[Random(COUNT(kIots))]);
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    } else if (nKind < 93) {                // field instruction: tarn takes the field
        const char *lpszOp = Random(2) ? "CDF" : "CIF";   // number, PAL its shifted bits
        unsigned nNew = Random(kFields);
        snprintf(szTarn, sizeof szTarn, "%s %o", lpszOp, nNew);
        snprintf(szPal, sizeof szPal, "%s %o", lpszOp, nNew * 010);
    } else {                                // address constant in this field
        int nOther = (int)Random(kPagesPerField);
        LabelName(szName, sizeof szName, nField, nOther, (int)Random(3));
        uint32_t nForm = Random(4);
        if (nForm == 0)
            snprintf(szTarn, sizeof szTarn, "%s", szName);
        else if (nForm == 1)
            snprintf(szTarn, sizeof szTarn, "%s+%o", szName, (unsigned)(1 + Random(037)));
        else if (nForm == 2)
            snprintf(szTarn, sizeof szTarn, "%s-%o", szName, (unsigned)(1 + Random(037)));
        else
            snprintf(szTarn, sizeof szTarn, "%s&0177", szName);
        snprintf(szPal, sizeof szPal, "%s", szTarn);
    }
    PutStatement(pOut, szLabel, szTarn, szPal);
}

static int Generate(const char *lpszDir)
{
    char szTarn[4096];
    char szPal[4096];
    char szText[kLineSize];
    snprintf(szTarn, sizeof szTarn, "%s/tarn/prog.trn", lpszDir);
    snprintf(szPal, sizeof szPal, "%s/pal/prog.pal", lpszDir);

    OUTPUTS out;
    out.pTarn = fopen(szTarn, "w");
    out.pPal = fopen(szPal, "w");
    out.nLines = 0;
    if (out.pTarn == nullptr || out.pPal == nullptr) {
        fprintf(stderr, "benchtool: cannot create %s or %s\n", szTarn, szPal);
        return 1;
    }

    PutComment(&out, "Benchmark program: every word of the eight memory fields.");
    PutComment(&out, "Data words, memory references on page zero and the current page,");
    PutComment(&out, "operate and IOT instructions and address constants.");
    for (int nField = 0; nField < kFields; nField++) {
        PutComment(&out, "");
        snprintf(szText, sizeof szText, "==== field %d ====", nField);
        PutComment(&out, szText);
        fprintf(out.pTarn, "\t.FIELD %d\n\t.ORG 0\n", nField);
        fprintf(out.pPal, "\tFIELD %d\n*0\n", nField);
        out.nLines += 2;
        for (int nPage = 0; nPage < kPagesPerField; nPage++) {
            PutComment(&out, "");
            snprintf(szText, sizeof szText, "---- field %d, page %d: %05o to %05o ----",
                     nField, nPage, nField * 010000 + nPage * kPageWords,
                     nField * 010000 + nPage * kPageWords + kPageWords - 1);
            PutComment(&out, szText);
            PutComment(&out, "");
            for (int nOffset = 0; nOffset < kPageWords; nOffset++) {
                if (nOffset % 3 == 0) {
                    snprintf(szText, sizeof szText, "step %d of page %d", nOffset / 3, nPage);
                    PutComment(&out, szText);
                }
                PutWord(&out, nField, nPage, nOffset);
            }
        }
    }
    fprintf(out.pPal, "$\n");
    int fFailed = ferror(out.pTarn) || ferror(out.pPal);
    fFailed |= fclose(out.pTarn) != 0;
    fFailed |= fclose(out.pPal) != 0;
    if (fFailed) {
        fprintf(stderr, "benchtool: write error on the generated sources\n");
        return 1;
    }
    fprintf(stderr, "benchtool: %ld source lines, %d labels, %d words\n", out.nLines,
            kFields * kPagesPerField * 3, kMemoryWords);
    return 0;
}

// ---------------------------------------------------------------------------
// Tape decoder
//
// Reads a binary loader tape on its own (independently of the ROM builder):
// each data word is held back until the next item shows it is not the
// checksum. The image written holds 32768 little-endian 16-bit entries:
// the word, with bit 15 set when the tape loaded that location.

static int LoadTape(const char *lpszTape, const char *lpszOut)
{
    static uint16_t awMemory[kMemoryWords];
    FILE *pIn = fopen(lpszTape, "rb");
    if (pIn == nullptr) {
        fprintf(stderr, "%s: cannot open\n", lpszTape);
        return 1;
    }
    unsigned nField = 0, nAddress = 0, nSum = 0, nSumBefore = 0;
    int fPending = 0, fBody = 0, nSegments = 0;
    unsigned nPendingAt = 0, wPending = 0;
    long nLoaded = 0;
    int nErrors = 0;
    int ch;
    while ((ch = fgetc(pIn)) != EOF) {
        if (ch & 0200) {
            if (ch == 0200) {
                if (fBody) {                // trailer: the held word was the checksum
                    if (!fPending) {
                        fprintf(stderr, "%s: segment without checksum\n", lpszTape);
                        nErrors++;
                    } else if ((nSumBefore & 07777) != wPending) {
                        fprintf(stderr, "%s: checksum %04o, tape says %04o\n", lpszTape,
                                nSumBefore & 07777, wPending);
                        nErrors++;
                    }
                    nSegments++;
                    fBody = fPending = 0;
                    nSum = 0;
                }
            } else if ((ch & 0300) == 0300) {
                nField = (ch >> 3) & 7;
            } else {
                fprintf(stderr, "%s: stray frame %03o\n", lpszTape, ch);
                nErrors++;
            }
            continue;
        }
        int ch2 = fgetc(pIn);
        if (ch2 == EOF || (ch2 & 0300) != 0) {
            fprintf(stderr, "%s: broken two-frame item\n", lpszTape);
            nErrors++;
            break;
        }
        fBody = 1;
        if (fPending) {
            if (!(awMemory[nPendingAt] & 0100000))
                nLoaded++;
            awMemory[nPendingAt] = (uint16_t)(0100000 | wPending);
            fPending = 0;
        }
        nSumBefore = nSum;
        nSum += (unsigned)ch + (unsigned)ch2;
        unsigned nValue = ((unsigned)(ch & 077) << 6) | (unsigned)ch2;
        if (ch & 0100) {
            nAddress = nValue;
        } else {
            fPending = 1;
            wPending = nValue;
            nPendingAt = nField * 010000 + nAddress;
            nAddress = (nAddress + 1) & 07777;
        }
    }
    fclose(pIn);
    if (fBody) {
        fprintf(stderr, "%s: tape ends without trailer\n", lpszTape);
        nErrors++;
    }
    FILE *pOut = fopen(lpszOut, "wb");
    if (pOut == nullptr) {
        fprintf(stderr, "%s: cannot create\n", lpszOut);
        return 1;
    }
    for (int i = 0; i < kMemoryWords; i++) {
        fputc(awMemory[i] & 0377, pOut);
        fputc(awMemory[i] >> 8, pOut);
    }
    if (fclose(pOut) != 0) {
        fprintf(stderr, "%s: write error\n", lpszOut);
        return 1;
    }
    fprintf(stderr, "%s: %d segment(s), %ld words loaded\n", lpszTape, nSegments, nLoaded);
    printf("%ld\n", nLoaded);
    return nErrors == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Tape splitter
//
// The ROM builder counts the words of one segment in 16 bits and refuses a
// segment of all 32768 words. This copies the body of a one-segment tape
// frame for frame into two segments, cut before the field setting of field 4,
// each closed with its own checksum and trailer.

static const int kLeader = 32;
static const long kTapeMax = 1L << 20;

static void PutSegment(FILE *pOut, const unsigned char *pBody, long cbBody)
{
    unsigned nSum = 0;
    for (int i = 0; i < kLeader; i++)
        fputc(0200, pOut);
    for (long i = 0; i < cbBody; i++) {
        fputc(pBody[i], pOut);
        if (!(pBody[i] & 0200))
            nSum += pBody[i];
    }
    fputc((nSum >> 6) & 077, pOut);
    fputc(nSum & 077, pOut);
    for (int i = 0; i < kLeader; i++)
        fputc(0200, pOut);
}

static int SplitTape(const char *lpszTape, const char *lpszOut)
{
    static unsigned char abTape[kTapeMax];
    FILE *pIn = fopen(lpszTape, "rb");
    if (pIn == nullptr) {
        fprintf(stderr, "%s: cannot open\n", lpszTape);
        return 1;
    }
    long cbTape = (long)fread(abTape, 1, sizeof abTape, pIn);
    fclose(pIn);

    // Body: from the first frame after the leader to the checksum item before the trailer.
    long nStart = 0;
    while (nStart < cbTape && abTape[nStart] != 0200)
        nStart++;
    while (nStart < cbTape && abTape[nStart] == 0200)
        nStart++;
    long nPos = nStart, nLastItem = -1, nCut = -1;
    while (nPos < cbTape && abTape[nPos] != 0200) {
        if (abTape[nPos] & 0200) {
            if (nCut < 0 && (abTape[nPos] & 0370) == 0340)
                nCut = nPos;
            nPos++;
        } else {
            nLastItem = nPos;
            nPos += 2;
        }
    }
    if (nPos > cbTape || nLastItem < 0 || nCut < 0 || nCut > nLastItem) {
        fprintf(stderr, "%s: not a one-segment tape with a field 4 setting\n", lpszTape);
        return 1;
    }
    FILE *pOut = fopen(lpszOut, "wb");
    if (pOut == nullptr) {
        fprintf(stderr, "%s: cannot create\n", lpszOut);
        return 1;
    }
    PutSegment(pOut, abTape + nStart, nCut - nStart);
    PutSegment(pOut, abTape + nCut, nLastItem - nCut);
    if (fclose(pOut) != 0) {
        fprintf(stderr, "%s: write error\n", lpszOut);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Floor
//
// What no assembler of this program can avoid: starting, reading the source
// once per pass, and writing a listing and a tape of the sizes tarn writes,
// the listing emptied first and written 256 KB at a time, the tape in the
// 64-byte blocks of its format. The bytes written are the source's own,
// repeated: the kernel's cost does not depend on them.

static int Floor(const char *lpszSource, const char *lpszList, long cbList, const char *lpszTape,
                 long cbTape)
{
    static char abBuffer[256 * 1024];
    long cbHeld = 0;
    for (int nPass = 0; nPass < 2; nPass++) {
        int fd = open(lpszSource, O_RDONLY);
        if (fd < 0) {
            perror(lpszSource);
            return 1;
        }
        ssize_t cb;
        long cbAt = 0;
        while ((cb = read(fd, abBuffer + cbAt % (long)sizeof abBuffer,
                          sizeof abBuffer - (size_t)(cbAt % (long)sizeof abBuffer))) > 0)
            cbAt += cb;
        close(fd);
        if (cb < 0) {
            perror(lpszSource);
            return 1;
        }
        cbHeld = cbAt < (long)sizeof abBuffer ? cbAt : (long)sizeof abBuffer;
    }
    if (cbHeld == 0)
        memset(abBuffer, ' ', sizeof abBuffer), cbHeld = sizeof abBuffer;
    const struct { const char *lpszName; long cbTotal; long cbBlock; } outs[] = {
        {lpszList, cbList, (long)sizeof abBuffer}, {lpszTape, cbTape, 64}};
    for (const auto &o : outs) {
        int fd = open(o.lpszName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            perror(o.lpszName);
            return 1;
        }
        for (long cbDone = 0; cbDone < o.cbTotal;) {
            long cb = o.cbTotal - cbDone;
            if (cb > o.cbBlock)
                cb = o.cbBlock;
            if (cb > cbHeld)
                cb = cbHeld;
            if (write(fd, abBuffer, (size_t)cb) != cb) {
                perror(o.lpszName);
                return 1;
            }
            cbDone += cb;
        }
        if (close(fd) != 0) {
            perror(o.lpszName);
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Programs of many names
//
// N labels, each defined once and used three times (two memory references
// on its page, one address constant), spelled L1, L2, ... (seq) or
// as six random letters and digits (random): a lookup must cost the same
// whichever spelling a program uses.

static int Names(const char *lpszKind, long nNames, const char *lpszOut)
{
    int fRandom = strcmp(lpszKind, "random") == 0;
    if ((!fRandom && strcmp(lpszKind, "seq") != 0) || nNames < 1 || nNames > 8 * 4096 / 4) {
        fprintf(stderr, "benchtool: names seq|random N (1 to 8192) FILE\n");
        return 2;
    }
    FILE *pOut = fopen(lpszOut, "w");
    if (pOut == nullptr) {
        perror(lpszOut);
        return 1;
    }
    char (*aszNames)[8] = (char (*)[8])calloc((size_t)nNames, 8);
    if (aszNames == nullptr)
        return 1;
    nSeed = 0x6120u;
    for (long i = 0; i < nNames; i++) {
        if (fRandom) {
            // A letter, then five letters or digits; a repeated name is drawn again.
            static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            for (;;) {
                aszNames[i][0] = kChars[Random(26)];
                for (int k = 1; k < 6; k++)
                    aszNames[i][k] = kChars[Random(36)];
                aszNames[i][6] = '\0';
                long j = 0;
                while (j < i && strcmp(aszNames[j], aszNames[i]) != 0)
                    j++;
                if (j == i)
                    break;
            }
        } else {
            snprintf(aszNames[i], 8, "L%ld", i + 1);
        }
    }
    // Four words a name: the label's own word, two references and a constant
    // that names the label one page on.
    int nField = -1;
    for (long i = 0; i < nNames; i++) {
        long nAddress = i * 4;
        if (nAddress / 4096 != nField) {
            nField = (int)(nAddress / 4096);
            fprintf(pOut, "\t.FIELD %d\n\t.ORG 0\n", nField);
        }
        long nOther = (i + 32) % nNames;
        if (nOther * 4 / 4096 != nField)
            nOther = i;
        fprintf(pOut, "%s:\t%04o\n\tTAD %s\n\tDCA %s\n\t%s\n", aszNames[i],
                (unsigned)Random(010000), aszNames[i], aszNames[i], aszNames[nOther]);
    }
    free(aszNames);
    if (fclose(pOut) != 0) {
        perror(lpszOut);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Timer

static double Seconds(const struct timeval &tv)
{
    return (double)tv.tv_sec + (double)tv.tv_usec / 1e6;
}

static int RunTimed(char **argv)
{
    struct timespec tStart, tEnd;
    clock_gettime(CLOCK_MONOTONIC, &tStart);
    pid_t pid = fork();
    if (pid < 0) {
        perror("benchtool: fork");
        return 1;
    }
    if (pid == 0) {
        int fd = open("/dev/null", O_WRONLY);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    int nStatus = 0;
    struct rusage ru;
    if (wait4(pid, &nStatus, 0, &ru) < 0) {
        perror("benchtool: wait");
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &tEnd);
    double nWall = (double)(tEnd.tv_sec - tStart.tv_sec) + (double)(tEnd.tv_nsec - tStart.tv_nsec) / 1e9;
    printf("%.6f %.6f\n", nWall, Seconds(ru.ru_utime) + Seconds(ru.ru_stime));
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) {
        fprintf(stderr, "benchtool: %s failed (status %d)\n", argv[0], nStatus);
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "gen") == 0)
        return Generate(argv[2]);
    if (argc == 4 && strcmp(argv[1], "load") == 0)
        return LoadTape(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "split") == 0)
        return SplitTape(argv[2], argv[3]);
    if (argc >= 3 && strcmp(argv[1], "run") == 0)
        return RunTimed(argv + 2);
    if (argc == 7 && strcmp(argv[1], "floor") == 0)
        return Floor(argv[2], argv[3], atol(argv[4]), argv[5], atol(argv[6]));
    if (argc == 5 && strcmp(argv[1], "names") == 0)
        return Names(argv[2], atol(argv[3]), argv[4]);
    fprintf(stderr, "usage: benchtool gen DIR | load TAPE OUT | split TAPE OUT | run CMD [ARGS...]\n"
                    "       | floor SRC LIST NLIST TAPE NTAPE | names seq|random N FILE\n");
    return 2;
}
