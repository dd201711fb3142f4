// taperom.h - the ROM build driver: command line, settings, memory, field
// checksums, bit and address transforms, the image pair or one word image.
#pragma once

#include "romtypes.h"

// ---- Data -------------------------------------------------------------

extern char szInputFile[FILE_NAME_SIZE];   // tape image
extern char szLowFile[FILE_NAME_SIZE];     // image of the low six bits
extern char szHighFile[FILE_NAME_SIZE];    // image of the high six bits
extern char szImageFile[FILE_NAME_SIZE];   // -w: the one image of whole words
extern UINT nROMOffset;                    // first memory word in the images
extern UINT nROMSize;                      // words (bytes) in each image
extern int16_t nChecksumOffset;            // checksum word in each field; -1 none
extern BOOL fReverse;                      // -r: reverse the bits of ROM bytes
extern BOOL fKESTREL;                      // -p: KESTREL model 1 addressing
extern BOOL fWords;                        // -w: one image of whole words, no pair
extern BOOL fListTape;                     // -t: list the tape, write no image
extern BOOL fAllWords;                     // -a: with -t, every loaded word
extern HPWORD hpwPDP;                      // memory: field * 4096 + address
extern HPBYTE hpbHigh;                     // high-half image by ROM address
extern HPBYTE hpbLow;                      // low-half image by ROM address
extern HPBYTE hpbLoaded;                   // -w: 1 for each word the tape loaded or -c sealed

// ---- Code -------------------------------------------------------------

void ParseCommand(int argc, const char *const argv[]);
// Sets the files and options; returns only for a complete, valid command.
WORD CalculateChecksum(const WORD *hpwMemory, UINT nSize);
// The word that makes the 12-bit sum of the block zero.
BYTE Reverse(BYTE x);
// Reverses the six bits of a ROM byte when -r is given.
UINT FixKESTRELAddress(UINT x);
// Reverses the 15 address bits when -p is given, with a trace line.
int RunTaperom(int argc, const char *const argv[]);
// The whole run; returns the exit status.
