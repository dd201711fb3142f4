// romtools.cpp - ROM image files: Intel HEX and raw binary.
// Owns the choice of format by extension and both file formats.
#include "romtools.h"

#include "console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "host.h"

constexpr unsigned HEX_DATA_TYPE = 0;   // record types 00 data, 01 end
constexpr unsigned HEX_END_TYPE  = 1;
constexpr unsigned HEX_MAX_RECORD_BYTES = 0xFF;   // the byte count is one byte
// One record as written: colon, count, address, type, data, checksum, line end.
constexpr size_t HEX_LINE_SIZE = 1 + 2 * (1 + 2 + 1 + HEX_RECORD_BYTES + 1) + 1;
constexpr size_t HEX_STREAM_SIZE = 65536;   // bytes the stream holds before each write

static char LowerAscii(char ch)
{
    unsigned char uch = static_cast<unsigned char>(ch);
    return (uch >= 'A' && uch <= 'Z') ? static_cast<char>(uch - 'A' + 'a') : ch;
}

static bool SameText(const char *a, const char *b)
{
    for (; *a && *b; a++, b++) {
        if (LowerAscii(*a) != LowerAscii(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// The extension of the last path component, period included; "" if none.
// Paths may use slashes or backslashes and may start with a drive letter.
static const char *FileExtension(const char *lpszName)
{
    const char *pBase = lpszName;
    if (lpszName[0] != '\0' && lpszName[1] == ':') {
        pBase = lpszName + 2;
    }
    for (const char *p = pBase; *p; p++) {
        if (*p == '/' || *p == '\\') {
            pBase = p + 1;
        }
    }
    const char *pDot = strrchr(pBase, '.');
    return pDot ? pDot : pBase + strlen(pBase);
}

// Appends an extension in place if the buffer has room for it.
static bool AppendType(char *lpszName, const char *lpszType)
{
    size_t cbName = strlen(lpszName);
    if (cbName + strlen(lpszType) >= static_cast<size_t>(FILE_NAME_SIZE)) {
        return false;
    }
    snprintf(lpszName + cbName, FILE_NAME_SIZE - cbName, "%s", lpszType);
    return true;
}

static bool FileExists(const char *lpszName)
{
    struct stat st;
    return stat(lpszName, &st) == 0;
}

// The checksum byte of an Intel HEX record: the two's complement of the
// sum of its count, address, type and data bytes, so that all sum to 0.
static unsigned HexChecksum(unsigned cbRecord, unsigned nAddress, unsigned nType,
                            const BYTE *pbData)
{
    unsigned nSum = cbRecord + (nAddress >> 8) + (nAddress & 0xFF) + nType;
    for (unsigned i = 0; i < cbRecord; i++) {
        nSum += pbData[i];
    }
    return (0u - nSum) & 0xFF;
}

void SetFileType(char *lpszName, const char *lpszType)
{
    // A device or a fifo is named as it is; completed, the name would be
    // some other file.
    if (*FileExtension(lpszName) == '\0' && !HostIsSpecialName(lpszName)) {
        AppendType(lpszName, lpszType);
    }
}

BOOL IsFileType(const char *lpszName, const char *lpszType)
{
    return SameText(FileExtension(lpszName), lpszType) ? TRUE : FALSE;
}

BOOL DumpHexOrBinary(char *lpszName, const BYTE *hpMemory, LONG lOffset, LONG lSize)
{
    const char *pExt = FileExtension(lpszName);
    if (*pExt == '\0' && HostIsSpecialName(lpszName)) {
        return DumpHex(lpszName, hpMemory, lOffset, lSize);     // /dev/stdout, a fifo
    }
    if (*pExt == '\0') {
        if (!AppendType(lpszName, ".hex")) {
            fprintf(stderr, "%s: file name too long\n", HostEscapedName(lpszName));
            return FALSE;
        }
        return DumpHex(lpszName, hpMemory, lOffset, lSize);
    }
    if (SameText(pExt, ".hex")) {
        return DumpHex(lpszName, hpMemory, lOffset, lSize);
    }
    if (SameText(pExt, ".bin")) {
        return DumpBinary(lpszName, hpMemory, lSize);
    }
    fprintf(stderr, "%s: specify either .hex or .bin\n", HostEscapedName(lpszName));
    return FALSE;
}

// Two upper-case hexadecimal digits of a byte.
static char *PutHexByte(char *p, unsigned b)
{
    static const char acHexDigits[] = "0123456789ABCDEF";
    p[0] = acHexDigits[(b >> 4) & 0xF];
    p[1] = acHexDigits[b & 0xF];
    return p + 2;
}

BOOL DumpHex(const char *lpszFile, const BYTE *hpbMemory, LONG cbOffset, LONG cbMemory)
{
    // Under a temporary name until the run succeeds (the host's outputs).
    int hFile = HostCreateOutput(lpszFile);
    FILE *pFile = (hFile >= 0 && HostEmptyOutput(hFile)) ? fdopen(hFile, "w") : nullptr;
    if (!pFile) {
        if (hFile >= 0) {
            close(hFile);
        }
        fprintf(stderr, "%s: unable to write file\n", HostEscapedName(lpszFile));
        return FALSE;
    }
    // Written in large blocks: one system call per 4 KB cost more than the
    // formatting. The buffer outlives the stream, which is closed here.
    static char acStream[HEX_STREAM_SIZE];
    setvbuf(pFile, acStream, _IOFBF, sizeof acStream);
    // Each record is formed whole and handed to the stream at once: a
    // formatted write per byte cost nine tenths of a full image's time.
    for (LONG lPos = 0; lPos < cbMemory; lPos += HEX_RECORD_BYTES) {
        LONG cbRecord = cbMemory - lPos < HEX_RECORD_BYTES ? cbMemory - lPos
                                                           : HEX_RECORD_BYTES;
        unsigned nAddress = static_cast<unsigned>(lPos + cbOffset) & 0xFFFF;
        char acLine[HEX_LINE_SIZE];
        char *p = acLine;
        *p++ = ':';
        p = PutHexByte(p, static_cast<unsigned>(cbRecord));
        p = PutHexByte(p, nAddress >> 8);
        p = PutHexByte(p, nAddress & 0xFF);
        p = PutHexByte(p, HEX_DATA_TYPE);
        for (LONG i = 0; i < cbRecord; i++) {
            p = PutHexByte(p, hpbMemory[lPos + i]);
        }
        p = PutHexByte(p, HexChecksum(static_cast<unsigned>(cbRecord), nAddress,
                                      HEX_DATA_TYPE, hpbMemory + lPos));
        *p++ = '\n';
        fwrite(acLine, 1, static_cast<size_t>(p - acLine), pFile);
    }
    fprintf(pFile, ":00000001FF\n");
    // A full disk shows only in the stream's state or when it is closed.
    bool fFailed = ferror(pFile) != 0;
    if (fclose(pFile) != 0) {
        fFailed = true;
    }
    if (fFailed) {
        fprintf(stderr, "%s: error writing file\n", HostEscapedName(lpszFile));
        return FALSE;
    }
    Progress("%s: %ld bytes written\n", HostEscapedName(lpszFile), static_cast<long>(cbMemory));
    return TRUE;
}

BOOL DumpBinary(const char *lpszFile, const BYTE *hpbMemory, LONG cbMemory)
{
    int hFile = HostCreateOutput(lpszFile);
    if (hFile < 0 || !HostEmptyOutput(hFile)) {
        if (hFile >= 0) {
            close(hFile);
        }
        fprintf(stderr, "%s: unable to write file\n", HostEscapedName(lpszFile));
        return FALSE;
    }
    for (LONG lPos = 0; lPos < cbMemory;) {
        LONG cb = cbMemory - lPos < BINARY_WRITE_SIZE ? cbMemory - lPos : BINARY_WRITE_SIZE;
        if (!HostWriteAll(hFile, hpbMemory + lPos, static_cast<size_t>(cb))) {
            fprintf(stderr, "%s: error writing file\n", HostEscapedName(lpszFile));
            close(hFile);
            return FALSE;
        }
        lPos += cb;
    }
    if (close(hFile) != 0) {
        fprintf(stderr, "%s: error writing file\n", HostEscapedName(lpszFile));
        return FALSE;
    }
    Progress("%s: %ld bytes written\n", HostEscapedName(lpszFile), static_cast<long>(cbMemory));
    return TRUE;
}

LONG LoadHexOrBinary(char *lpszName, HPBYTE hpMemory, LONG lOffset, LONG lSize)
{
    const char *pExt = FileExtension(lpszName);
    if (SameText(pExt, ".hex")) {
        return LoadHex(lpszName, hpMemory, lOffset, lSize);
    }
    if (SameText(pExt, ".bin")) {
        return LoadBinary(lpszName, hpMemory, lSize);
    }
    if (*pExt != '\0') {
        fprintf(stderr, "%s: unknown file type\n", HostEscapedName(lpszName));
        return -1;
    }
    size_t cbName = strlen(lpszName);
    if (AppendType(lpszName, ".hex")) {
        if (FileExists(lpszName)) {
            return LoadHex(lpszName, hpMemory, lOffset, lSize);
        }
        lpszName[cbName] = '\0';
    }
    if (AppendType(lpszName, ".bin")) {
        if (FileExists(lpszName)) {
            return LoadBinary(lpszName, hpMemory, lSize);
        }
        lpszName[cbName] = '\0';
    }
    fprintf(stderr, "%s: can not find either .hex or .bin file\n", HostEscapedName(lpszName));
    return -1;
}

// Closes the file and gives the failure result of the readers.
static LONG FailHex(FILE *pFile)
{
    fclose(pFile);
    return -1;
}

LONG LoadHex(const char *lpszFile, HPBYTE hpbMemory, LONG cbOffset, LONG cbMemory)
{
    FILE *pFile = fopen(lpszFile, "r");
    if (!pFile) {
        fprintf(stderr, "%s: unable to read file\n", HostEscapedName(lpszFile));
        return -1;
    }
    LONG cbTotal = 0;
    int nLine = 1;
    unsigned nType;
    do {
        unsigned cbRecord, nRecAddr, nCheck;
        if (fscanf(pFile, ":%2x%4x%2x", &cbRecord, &nRecAddr, &nType) != 3) {
            fprintf(stderr, "%s: format error (1) in line %d\n", HostEscapedName(lpszFile), nLine);
            return FailHex(pFile);
        }
        // The conversion takes a sign too; keep each field to its width.
        cbRecord &= 0xFF;
        nRecAddr &= 0xFFFF;
        nType &= 0xFF;
        if (nType > HEX_END_TYPE) {
            fprintf(stderr, "%s: unknown record type (0x%02X) in line %d\n",
                    HostEscapedName(lpszFile), nType, nLine);
            return FailHex(pFile);
        }
        const unsigned nFirstAddr = nRecAddr;
        BYTE abRecord[HEX_MAX_RECORD_BYTES];   // the data as read, for the checksum
        for (unsigned i = 0; i < cbRecord; i++) {
            unsigned nByte;
            if (fscanf(pFile, "%2x", &nByte) != 1) {
                fprintf(stderr, "%s: format error (2) in line %d\n", HostEscapedName(lpszFile), nLine);
                return FailHex(pFile);
            }
            int64_t lTarget = static_cast<int64_t>(nRecAddr) + cbOffset;
            if (lTarget < 0 || lTarget >= cbMemory) {
                fprintf(stderr, "%s: address (0x%04X) out of range in line %d\n",
                        HostEscapedName(lpszFile), nRecAddr, nLine);
                return FailHex(pFile);
            }
            hpbMemory[lTarget] = abRecord[i] = static_cast<BYTE>(nByte);
            nRecAddr = (nRecAddr + 1) & 0xFFFF;
            cbTotal++;
        }
        if (fscanf(pFile, "%2x\n", &nCheck) != 1) {
            fprintf(stderr, "%s: format error (3) in line %d\n", HostEscapedName(lpszFile), nLine);
            return FailHex(pFile);
        }
        // What the checksum differs by: 0x01 when it is one too large.
        unsigned nResidue = (nCheck - HexChecksum(cbRecord, nFirstAddr, nType, abRecord)) & 0xFF;
        if (nResidue != 0) {
            fprintf(stderr, "%s: checksum error (0x%02X) in line %d\n",
                    HostEscapedName(lpszFile), nResidue, nLine);
            return FailHex(pFile);
        }
        nLine++;
    } while (nType != HEX_END_TYPE);

    fprintf(stderr, "%s: %ld bytes loaded\n", HostEscapedName(lpszFile), static_cast<long>(cbTotal));
    fclose(pFile);
    return cbTotal;
}

LONG LoadBinary(const char *lpszFile, HPBYTE hpbMemory, LONG cbMemory)
{
    int hFile = open(lpszFile, O_RDONLY);
    if (hFile < 0) {
        fprintf(stderr, "%s: unable to read file\n", HostEscapedName(lpszFile));
        return -1;
    }
    LONG cbRead = 0;
    while (cbRead < cbMemory) {
        LONG cbRoom = cbMemory - cbRead;
        size_t cbChunk = static_cast<size_t>(cbRoom < BINARY_READ_SIZE ? cbRoom : BINARY_READ_SIZE);
        ptrdiff_t cb = HostRead(hFile, hpbMemory + cbRead, cbChunk);
        if (cb < 0) {
            fprintf(stderr, "%s: error reading file\n", HostEscapedName(lpszFile));
            close(hFile);
            return -1;
        }
        if (cb == 0) {
            break;
        }
        cbRead += static_cast<LONG>(cb);
    }
    if (cbRead >= cbMemory) {
        BYTE bMore;
        ptrdiff_t cb = HostRead(hFile, &bMore, 1);
        if (cb < 0) {
            fprintf(stderr, "%s: error reading file\n", HostEscapedName(lpszFile));
            close(hFile);
            return -1;
        }
        if (cb > 0) {
            fprintf(stderr, "%s: too large for memory\n", HostEscapedName(lpszFile));
            close(hFile);
            return -1;
        }
    }
    fprintf(stderr, "%s: %ld bytes loaded\n", HostEscapedName(lpszFile), static_cast<long>(cbRead));
    close(hFile);
    return cbRead;
}
