// tape.h - the binary loader tape image and its writer.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

constexpr int TAPE_BLOCK  = 64;     // frames written per unbuffered write
constexpr int LEADER_SIZE = 32;     // frames of leader and of trailer
constexpr WORD NO_BINARY_ADDRESS = 010000;  // no word punched yet this pass

extern uint8_t  abBinaryData[TAPE_BLOCK];  // frames not yet written
extern uint16_t cbBinaryData;              // frames in abBinaryData
extern int16_t  fdBinaryFile;              // descriptor of the image file
extern uint16_t nLastBinaryAddress;        // address of the last data word
extern uint16_t nBinaryChecksum;           // running sum of counted frames

// ---- Code -------------------------------------------------------------

BOOLEAN OpenTape(int fd);
// Takes the image on an open descriptor (its file already emptied) and
// buffers the leader; false when it cannot.
void EmptyTape();
// Empties the tape image before pass 2 writes it (taken unemptied, as the
// listing is).
void CloseTape();
// Closes the image (its last block written by PunchChecksum).
void ResetTape();
// Per-run reset: nothing buffered, nothing punched.
void ResetTapePass();
// Per-pass reset: no word punched, checksum 0.
void PunchLeader();
// 32 frames of leader (or trailer).
void PunchField(unsigned nField);
// One field-setting frame.
void Punch(WORD nAddress, WORD nCode);
// A data word, preceded by an origin unless it follows the last one.
void PunchChecksum();
// Checksum, trailer, and the rest of the buffer written.
void PutBinary(uint8_t nByte);
// Appends one frame and keeps the checksum.
void FlushBinary();
// Writes the buffer; a failed write ends the run.
