// tarn.h - shared types and limits of the assembler.
// Every module of the assembler includes this; it declares no state.
#pragma once

#include <cstdint>
#include <cstdio>

typedef int16_t  BOOLEAN;       // truth value: TRUE is all bits set
typedef uint16_t WORD;          // a 12-bit machine word in 16 bits
typedef uint16_t UINT;

constexpr BOOLEAN TRUE  = -1;
constexpr BOOLEAN FALSE = 0;

constexpr int STRING_SIZE     = 256;   // 255 characters and terminator
constexpr int IDENTIFIER_SIZE = 11;    // 10 significant characters and terminator
constexpr int PSEUDO_KEY_SIZE = IDENTIFIER_SIZE + 1;  // "." plus a name

typedef char STRING[STRING_SIZE];
typedef char IDENTIFIER[IDENTIFIER_SIZE];

// Machine quantities (octal, as the machine counts).
constexpr WORD WORD_MASK   = 07777;    // 12 bits
constexpr WORD PAGE_MASK   = 07600;    // page base of an address
constexpr WORD OFFSET_MASK = 00177;    // offset within a page
constexpr WORD PAGE_SIZE   = 00200;    // 128 words
constexpr WORD FIELD_SIZE  = 010000;   // 4096 words
constexpr int  FIELD_COUNT = 8;

extern const char *const szProgramName;   // "TARN", first word of every message
inline constexpr char szLanguageName[] = "IM6100/HM6120 Assembly Language";
constexpr int VERSION_MAJOR = 3;         // shown as V3.32 in the banner
constexpr int VERSION_MINOR = 32;         // and in every page header

static_assert(sizeof(BOOLEAN) == 2, "BOOLEAN is 16 bits");
static_assert(sizeof(WORD) == 2, "WORD is 16 bits");
static_assert(sizeof(STRING) == 256, "STRING holds 255 characters");
static_assert(sizeof(IDENTIFIER) == 11, "IDENTIFIER holds 10 characters");
