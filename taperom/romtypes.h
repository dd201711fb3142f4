// romtypes.h - shared types and limits of the ROM image builder.
// Every module of the builder includes this; it declares no state.
#pragma once

#include <cstdint>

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
// Bytes read of a tape at most: a tape that loads all 32768 words takes
// some 66000; beyond this it is an endless device, not a tape.
constexpr uint32_t MAX_TAPE_BYTES = 4194304;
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

