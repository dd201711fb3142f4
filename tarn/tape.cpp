// tape.cpp - the binary loader tape image: leader, field settings, origins,
// data words, checksum and trailer, written in 64-frame blocks.
#include "tape.h"

#include <unistd.h>

#include "host.h"
#include "messages.h"

uint8_t  abBinaryData[TAPE_BLOCK];
uint16_t cbBinaryData;
int16_t  fdBinaryFile = -1;
uint16_t nLastBinaryAddress = NO_BINARY_ADDRESS;
uint16_t nBinaryChecksum;

// Nothing but leader has been punched yet: a field setting would come
// first. Some loaders (the PDP-8 simulator's among them) ignore a field
// setting as the first frame after the leader and load into field 0, so a
// tape that would begin with the setting of another field gets an origin
// first. A leading setting of field 0 loads right and stays as it is.
static bool fBodyEmpty = true;
constexpr WORD LEADING_ORIGIN = 0200;   // no word is loaded there by it

constexpr uint8_t FRAME_LEADER  = 0200;   // channel 8 alone
constexpr uint8_t FRAME_FIELD   = 0300;   // channels 8 and 7, field in bits 5-3
constexpr uint8_t FRAME_ORIGIN  = 0100;   // channel 7: an address follows
constexpr uint8_t FRAME_DATA    = 077;    // six data bits of a frame

BOOLEAN OpenTape(int fd)
{
    if (fd < 0 || fd > INT16_MAX) {
        if (fd >= 0) {
            close(fd);
        }
        return FALSE;
    }
    fdBinaryFile = static_cast<int16_t>(fd);
    cbBinaryData = 0;
    PunchLeader();
    return TRUE;
}

void EmptyTape()
{
    // Until pass 1 has met every included file, the tape might be one.
    if (!HostEmptyOutput(fdBinaryFile)) {
        FatalError("Error writing binary file. Assembly aborted.\n");
    }
}

void CloseTape()
{
    if (fdBinaryFile >= 0) {
        // A full disk may show only when the file is closed.
        bool fFailed = close(fdBinaryFile) != 0;
        fdBinaryFile = -1;
        if (fFailed) {
            FatalError("Error writing binary file. Assembly aborted.\n");
        }
    }
}

void ResetTape()
{
    fBodyEmpty = true;
    cbBinaryData = 0;
    nBinaryChecksum = 0;
    nLastBinaryAddress = NO_BINARY_ADDRESS;
}

void ResetTapePass()
{
    nLastBinaryAddress = NO_BINARY_ADDRESS;
    nBinaryChecksum = 0;
}

void FlushBinary()
{
    size_t cbWrite = (cbBinaryData < TAPE_BLOCK) ? cbBinaryData : TAPE_BLOCK;
    // A failed write (a full disk) is fatal: the tape would load with
    // words missing. A short one is continued.
    if (!HostWriteAll(fdBinaryFile, abBinaryData, cbWrite)) {
        FatalError("Error writing binary file. Assembly aborted.\n");
    }
    cbBinaryData = 0;
}

void PutBinary(uint8_t nByte)
{
    // The buffer is written when full, before the next frame goes in.
    if (cbBinaryData >= TAPE_BLOCK) {
        FlushBinary();
    }
    abBinaryData[cbBinaryData++] = nByte;
    // Leader, trailer and field settings carry channel 8 and are not summed.
    if ((nByte & FRAME_LEADER) == 0) {
        nBinaryChecksum = static_cast<uint16_t>(nBinaryChecksum + nByte);
    }
}

void PunchLeader()
{
    for (int i = 0; i < LEADER_SIZE; i++) {
        PutBinary(FRAME_LEADER);
    }
}

// An origin: two frames, channel 7 marking the first.
static void PunchOrigin(WORD nAddress)
{
    PutBinary(static_cast<uint8_t>(FRAME_ORIGIN | ((nAddress >> 6) & FRAME_DATA)));
    PutBinary(static_cast<uint8_t>(nAddress & FRAME_DATA));
}

void PunchField(unsigned nFieldNumber)
{
    // The origin sets no word and leaves nLastBinaryAddress alone, so the
    // first word after the field setting still gets its own origin.
    if (fBodyEmpty && nFieldNumber != 0) {
        PunchOrigin(LEADING_ORIGIN);
    }
    fBodyEmpty = false;
    PutBinary(static_cast<uint8_t>(FRAME_FIELD | (nFieldNumber << 3)));
}

// A 12-bit value as two frames, high six bits first.
static void PunchWord(WORD nValue)
{
    PutBinary(static_cast<uint8_t>((nValue >> 6) & FRAME_DATA));
    PutBinary(static_cast<uint8_t>(nValue & FRAME_DATA));
}

void Punch(WORD nAddress, WORD nCode)
{
    // Only a word that follows the last one shares its origin; the first
    // word of a pass, a repeat or a wrap to 0000 gets a fresh one.
    bool fOrigin = nAddress != static_cast<uint16_t>(nLastBinaryAddress + 1);
    fBodyEmpty = false;
    nLastBinaryAddress = nAddress;
    // Most words: the frames fit the block as it stands, so none of them
    // writes it, and each has channel 8 clear, so each is summed.
    unsigned cbFrames = fOrigin ? 4u : 2u;
    if (cbBinaryData + cbFrames <= static_cast<unsigned>(TAPE_BLOCK)) {
        uint8_t *p = abBinaryData + cbBinaryData;
        unsigned nSum = 0;
        if (fOrigin) {
            p[0] = static_cast<uint8_t>(FRAME_ORIGIN | ((nAddress >> 6) & FRAME_DATA));
            p[1] = static_cast<uint8_t>(nAddress & FRAME_DATA);
            nSum = p[0] + p[1];
            p += 2;
        }
        p[0] = static_cast<uint8_t>((nCode >> 6) & FRAME_DATA);
        p[1] = static_cast<uint8_t>(nCode & FRAME_DATA);
        nBinaryChecksum = static_cast<uint16_t>(nBinaryChecksum + nSum + p[0] + p[1]);
        cbBinaryData = static_cast<uint16_t>(cbBinaryData + cbFrames);
        return;
    }
    if (fOrigin) {
        PunchOrigin(nAddress);
    }
    PunchWord(nCode);
}

void PunchChecksum()
{
    PunchWord(static_cast<WORD>(nBinaryChecksum & WORD_MASK));
    PunchLeader();
    FlushBinary();
}
