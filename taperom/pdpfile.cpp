// pdpfile.cpp - the binary loader tape image reader.
// Owns the open tape, its read buffer and the running segment checksum.
#include "pdpfile.h"

#include "console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

#include "host.h"

// Frame values: the first byte shifted left by 6, the second byte's data
// bits ORed in. Their kind lies in bits 13..12.
constexpr WORD KIND_MASK    = 030000;
constexpr WORD KIND_DATA    = 000000;   // data word or checksum
constexpr WORD KIND_ORIGIN  = 010000;
constexpr WORD KIND_LEADER  = 020000;   // 0200 alone is leader; 0201-0277 are not
constexpr WORD KIND_FIELD   = 030000;
constexpr WORD LEADER_FRAME = 020000;   // exactly the byte 0200
constexpr BYTE SINGLE_FRAME = 0200;     // channel 8: a one-byte item
constexpr UINT FIELD_BITS   = 070000;   // bits 14..12 of a load address
constexpr UINT START_ADDRESS = 0200;    // field 0, address 0200

static int      hFile = -1;
static BYTE     abBuffer[TAPE_BUFFER_SIZE];
static int16_t  cbBuffer;
static int16_t  nBufPos;
static WORD     wFrame;
static uint16_t nChecksum;

// Why the last read gave no byte: the end of the tape, a failed read, or
// a tape longer than any tape of this memory (an endless device).
enum READ_STATE { READ_OK, READ_FAILED, READ_TOO_LONG };
static READ_STATE nReadState;
static TAPE_LAYOUT *pLayout;       // where runs are noted, or null
static uint32_t   nLayoutSegment;  // the segment being noted
static uint32_t   cbTapeRead;      // bytes read so far

// Next byte of the file; FALSE at the end, on a read error and past
// MAX_TAPE_BYTES (nReadState tells which).
static BOOL ReadPDPByte(BYTE *pb)
{
    if (nBufPos >= cbBuffer) {
        ptrdiff_t cb = HostRead(hFile, abBuffer, sizeof abBuffer);
        if (cb <= 0) {
            nReadState = (cb < 0) ? READ_FAILED : READ_OK;
            return FALSE;
        }
        if (static_cast<uint32_t>(cb) > MAX_TAPE_BYTES - cbTapeRead) {
            nReadState = READ_TOO_LONG;
            return FALSE;
        }
        cbBuffer = static_cast<int16_t>(cb);
        nBufPos = 0;
        cbTapeRead += static_cast<uint32_t>(cb);
    }
    *pb = abBuffer[nBufPos++];
    return TRUE;
}

// After a read gave no byte: a failed read or an overlong tape is
// reported and ends the load, never taken for the end of the tape.
static BOOL ReadStopped(const char *lpszFileName)
{
    if (nReadState == READ_OK) {
        return FALSE;
    }
    if (nReadState == READ_FAILED) {
        fprintf(stderr, "%s: error reading file\n", HostEscapedName(lpszFileName));
    } else {
        fprintf(stderr, "%s: tape longer than %lu bytes\n", HostEscapedName(lpszFileName),
                static_cast<unsigned long>(MAX_TAPE_BYTES));
    }
    close(hFile);
    hFile = -1;
    return TRUE;
}

// One item of one or two bytes; FALSE when the file ends inside it.
static BOOL ReadPDPFrame(WORD *pwFrame)
{
    BYTE b1, b2;
    if (!ReadPDPByte(&b1)) {
        return FALSE;
    }
    WORD w = static_cast<WORD>(b1 << 6);
    if (!(b1 & SINGLE_FRAME)) {
        nChecksum = static_cast<uint16_t>(nChecksum + b1);
        if (!ReadPDPByte(&b2)) {
            *pwFrame = w;
            return FALSE;
        }
        nChecksum = static_cast<uint16_t>(nChecksum + b2);
        w = static_cast<WORD>(w | (b2 & 077));
    }
    *pwFrame = w;
    return TRUE;
}

void RecordTapeLayout(TAPE_LAYOUT *pNewLayout)
{
    pLayout = pNewLayout;
}

// A stored word extends the segment's last run when it follows it.
static void NoteStoredWord(UINT nAddress)
{
    std::vector<TAPE_RUN> &vecRuns = pLayout->vecRuns;
    if (!vecRuns.empty()) {
        TAPE_RUN &last = vecRuns.back();
        if (last.nSegment == nLayoutSegment && last.nStart + last.cwWords == nAddress) {
            last.cwWords++;
            return;
        }
    }
    vecRuns.push_back(TAPE_RUN{nLayoutSegment, nAddress, 1});
}

// One segment, from the item after the leader to the trailer. The field
// last selected is kept beside the load address: a run of words carries
// the address from 7777 of one field into the next, but an origin always
// loads into the selected field, as the machine's binary loader does.
// The count of stored words is kept in 32 bits, so a tape that fills the
// whole memory (32768 words, or more when it loads some words twice)
// counts right instead of wrapping into a refusal.
static int32_t LoadPDPSegment(HPWORD hpwMemory, UINT cwMemory)
{
    UINT nAddress = START_ADDRESS;
    UINT nField = 0;               // selected field, as bits 14..12
    int32_t nCount = 0;

    for (;;) {
        switch (wFrame & KIND_MASK) {
        case KIND_DATA: {
            WORD wNextFrame;
            if (!ReadPDPFrame(&wNextFrame)) {
                return -1;
            }
            if (wNextFrame == LEADER_FRAME) {
                // The last two-byte item was the checksum: take it out of the sum.
                nChecksum = static_cast<uint16_t>(
                    (nChecksum - (wFrame >> 6) - (wFrame & 077)) & 07777);
                if (nChecksum != wFrame) {
                    return -1;
                }
                if (pLayout && nCount > 0) {
                    pLayout->vecChecksums.push_back(wFrame);
                }
                return nCount;
            }
            if (nAddress >= cwMemory) {
                fprintf(stderr, "address %06o exceeds memory\n", nAddress);
                return -1;
            }
            hpwMemory[nAddress] = wFrame;
            if (pLayout) {
                NoteStoredWord(nAddress);
            }
            nAddress = (nAddress + 1) & 0177777;
            nCount++;
            wFrame = wNextFrame;
            break;
        }
        case KIND_ORIGIN:
            nAddress = nField | (wFrame & 07777);
            if (!ReadPDPFrame(&wFrame)) {
                return -1;
            }
            break;
        case KIND_FIELD:
            nField = static_cast<UINT>((wFrame & 07000) << 3);
            nAddress = (nAddress & 07777) | nField;
            if (!ReadPDPFrame(&wFrame)) {
                return -1;
            }
            break;
        case KIND_LEADER:
        default:
            return -1;
        }
    }
}

// A file without a single segment (text, an empty file, leader alone) is
// no tape: loading it would give blank ROM images without a word of warning.
static BOOL NoTapeData(const char *lpszFileName)
{
    fprintf(stderr, "%s: no binary loader tape data found\n", HostEscapedName(lpszFileName));
    close(hFile);
    hFile = -1;
    return FALSE;
}

BOOL LoadPDP(const char *lpszFileName, HPWORD hpwMemory, UINT cwMemory)
{
    // Wider than the frame arithmetic, so that long tapes count right.
    uint32_t nSegments = 0, nWords = 0;

    hFile = open(lpszFileName, O_RDONLY);
    // A directory opens on this host but reads as nothing: without this it
    // would pass as an empty tape and give blank ROM images.
    struct stat st;
    if (hFile >= 0 && (fstat(hFile, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(hFile);
        hFile = -1;
    }
    if (hFile < 0) {
        fprintf(stderr, "%s: unable to read file\n", HostEscapedName(lpszFileName));
        return FALSE;
    }
    cbBuffer = 0;
    nBufPos = 0;
    cbTapeRead = 0;
    nReadState = READ_OK;
    if (pLayout) {
        pLayout->vecRuns.clear();
        pLayout->vecChecksums.clear();
    }

    // Whatever comes before the first leader byte is not tape.
    BYTE b;
    do {
        if (!ReadPDPByte(&b)) {
            return ReadStopped(lpszFileName) ? FALSE : NoTapeData(lpszFileName);
        }
    } while (b != SINGLE_FRAME);

    for (;;) {
        nChecksum = 0;
        BOOL fMore;
        do {
            fMore = ReadPDPFrame(&wFrame);
        } while (fMore && wFrame == LEADER_FRAME);
        if (!fMore && ReadStopped(lpszFileName)) {
            return FALSE;
        }
        if (!fMore && nSegments == 0) {
            return NoTapeData(lpszFileName);
        }
        if (!fMore) {
            Progress("%s: %u segments, %u words loaded\n", HostEscapedName(lpszFileName),
                    static_cast<unsigned>(nSegments), static_cast<unsigned>(nWords));
            close(hFile);
            hFile = -1;
            return TRUE;
        }
        nLayoutSegment = nSegments + 1;
        int32_t cwSegment = LoadPDPSegment(hpwMemory, cwMemory);
        nSegments++;
        if (cwSegment <= 0) {
            if (ReadStopped(lpszFileName)) {
                return FALSE;
            }
            fprintf(stderr, "%s: error loading segment %u\n", HostEscapedName(lpszFileName),
                    static_cast<unsigned>(nSegments));
            close(hFile);
            hFile = -1;
            return FALSE;
        }
        nWords += static_cast<uint32_t>(cwSegment);
    }
}
