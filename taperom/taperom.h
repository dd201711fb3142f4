// taperom.h - the ROM build driver, and the types and limits of the builder.
// Command line, settings, memory, field checksums, bit and address transforms.
#pragma once

#include <cstdint>

// ---- Types and limits (every module of the builder) -------------------

typedef int16_t  BOOL;          // truth value: TRUE is all bits set
typedef uint8_t  BYTE;
typedef uint16_t WORD;          // a 12-bit machine word in 16 bits
typedef uint16_t UINT;
typedef int32_t  LONG;          // byte counts, sizes and offsets of images
typedef BYTE    *HPBYTE;        // byte arrays of any size
typedef WORD    *HPWORD;        // word arrays of any size

constexpr BOOL TRUE  = -1;
constexpr BOOL FALSE = 0;

constexpr int  FILE_NAME_SIZE   = 260;    // file-name buffers, terminator included
constexpr int  EXTENSION_ROOM   = 4;      // ".bin" or ".hex" appended in place
constexpr int  MAX_FILE_NAME    = FILE_NAME_SIZE - 1 - EXTENSION_ROOM;
constexpr int  TAPE_BUFFER_SIZE = 512;    // bytes per read of a tape image
constexpr LONG MEMORY_WORDS     = 32768;  // eight fields of 4096 words
constexpr WORD FIELD_WORDS      = 010000; // 4096 words in a field
constexpr int  HEX_RECORD_BYTES = 16;     // data bytes per Intel HEX record
constexpr int  BINARY_WRITE_SIZE = 123;   // bytes per raw binary write
constexpr int  BINARY_READ_SIZE  = 4096;  // bytes per raw binary read

static_assert(sizeof(BOOL) == 2, "BOOL is 16 bits");
static_assert(sizeof(BYTE) == 1, "BYTE is 8 bits");
static_assert(sizeof(WORD) == 2, "WORD is 16 bits");
static_assert(sizeof(LONG) == 4, "LONG is 32 bits");
static_assert(MEMORY_WORDS == 8 * FIELD_WORDS, "eight fields of memory");

// ---- Data -------------------------------------------------------------

extern char szInputFile[FILE_NAME_SIZE];   // tape image
extern char szLowFile[FILE_NAME_SIZE];     // image of the low six bits
extern char szHighFile[FILE_NAME_SIZE];    // image of the high six bits
extern UINT nROMOffset;                    // first memory word in the images
extern UINT nROMSize;                      // words (bytes) in each image
extern int16_t nChecksumOffset;            // checksum word in each field; -1 none
extern BOOL fReverse;                      // -r: reverse the bits of ROM bytes
extern BOOL fKESTREL;                      // -p: KESTREL model 1 addressing
extern HPWORD hpwPDP;                      // memory: field * 4096 + address
extern HPBYTE hpbHigh;                     // high-half image by ROM address
extern HPBYTE hpbLow;                      // low-half image by ROM address

// ---- Code -------------------------------------------------------------

void ParseCommand(int argc, const char *const argv[]);
// Sets the files and options; returns only for a complete, valid command.
WORD CalculateChecksum(const WORD *hpwMemory, UINT nSize);
// The word that makes the 12-bit sum of the block zero.
BYTE Reverse(BYTE x);
// Reverses the six bits of a ROM byte when -r is given.
UINT FixKESTRELAddress(UINT x);
// Reverses the 15 address bits when -p is given, with a trace line.
void OpenStandardFiles();
// Opens /dev/null on any of descriptors 0 to 2 that is closed.
int RunTaperom(int argc, const char *const argv[]);
// The whole run; returns the exit status.
