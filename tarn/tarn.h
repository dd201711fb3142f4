// tarn.h - shared types, limits and character classes of the assembler.
// Every module of the assembler includes this; it declares no state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>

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
constexpr WORD MAX_FIELD   = FIELD_COUNT - 1;   // highest field number

// Control characters with a meaning in a source file.
constexpr char CH_FORM_FEED = '\f';    // asks for a new listing page
constexpr char CH_CTRL_Z    = '\032';  // ends a text file, as on the machine's hosts

extern const char *const szProgramName;   // "TARN", first word of every message
inline constexpr char szLanguageName[] = "IM6100/HM6120 Assembly Language";
constexpr int VERSION_MAJOR = 3;         // shown as V3.32 in the banner
constexpr int VERSION_MINOR = 32;         // and in every page header

static_assert(sizeof(BOOLEAN) == 2, "BOOLEAN is 16 bits");
static_assert(sizeof(WORD) == 2, "WORD is 16 bits");
static_assert(sizeof(STRING) == 256, "STRING holds 255 characters");
static_assert(sizeof(IDENTIFIER) == 11, "IDENTIFIER holds 10 characters");

// ---- Character classes ------------------------------------------------
// 7-bit ASCII only: bytes 128-255 are in no class. One table, since every
// name and blank of every line goes through these tests in both passes.

constexpr uint8_t CLASS_WHITE      = 001;
constexpr uint8_t CLASS_DIGIT      = 002;
constexpr uint8_t CLASS_LETTER     = 004;   // A-Z, a-z
constexpr uint8_t CLASS_NAME_START = 010;   // a letter, "%", "$", "_"
constexpr uint8_t CLASS_NAME_CHAR  = 020;   // a name start, a digit, "."
constexpr uint8_t CLASS_LOWER      = 040;   // a-z: the bit that tells the case apart

struct CHAR_CLASSES {
    uint8_t ab[256];
};

constexpr CHAR_CLASSES MakeCharClasses()
{
    CHAR_CLASSES classes{};
    for (const char ch : {' ', '\t', '\v', '\f', '\r'}) {
        classes.ab[static_cast<unsigned char>(ch)] = CLASS_WHITE;
    }
    for (int ch = '0'; ch <= '9'; ch++) {
        classes.ab[ch] = CLASS_DIGIT | CLASS_NAME_CHAR;
    }
    for (int ch = 'A'; ch <= 'Z'; ch++) {
        classes.ab[ch] = CLASS_LETTER | CLASS_NAME_START | CLASS_NAME_CHAR;
        classes.ab[ch + ('a' - 'A')] = CLASS_LETTER | CLASS_NAME_START | CLASS_NAME_CHAR | CLASS_LOWER;
    }
    for (const char ch : {'%', '$', '_'}) {
        classes.ab[static_cast<unsigned char>(ch)] = CLASS_NAME_START | CLASS_NAME_CHAR;
    }
    classes.ab[static_cast<unsigned char>('.')] = CLASS_NAME_CHAR;
    return classes;
}

inline constexpr CHAR_CLASSES charClasses = MakeCharClasses();

inline bool IsWhite(char ch)     { return (charClasses.ab[static_cast<unsigned char>(ch)] & CLASS_WHITE) != 0; }
inline bool IsDigit(char ch)     { return (charClasses.ab[static_cast<unsigned char>(ch)] & CLASS_DIGIT) != 0; }
inline bool IsLetter(char ch)    { return (charClasses.ab[static_cast<unsigned char>(ch)] & CLASS_LETTER) != 0; }
inline bool IsNameStart(char ch) { return (charClasses.ab[static_cast<unsigned char>(ch)] & CLASS_NAME_START) != 0; }
inline bool IsNameChar(char ch)  { return (charClasses.ab[static_cast<unsigned char>(ch)] & CLASS_NAME_CHAR) != 0; }

static_assert(CLASS_LOWER == 'a' - 'A', "a lower-case letter's class holds the bit of its case");

// Upper case of a 7-bit letter; every other byte unchanged.
inline char ToUpper(char ch)
{
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - ('a' - 'A')) : ch;
}
