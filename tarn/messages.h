// messages.h - source error letters and fatal messages: every error the
// assembler reports starts here. Depends on nothing but the shared types.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

struct ERROR_LETTER {
    char        chLetter;    // as shown in the listing's flag column
    const char *pMeaning;    // what the letter stands for
};

extern const ERROR_LETTER aErrorLetters[];   // every letter Flag accepts
extern const int nErrorLetters;              // entries of aErrorLetters

// The errors that can name what the assembler knows about them. Each has
// its letter and its text in one table (messages.cpp); the texts take up
// to two names and two numbers (see FlagText).
enum ERROR_TEXT : uint8_t {
    ET_LOCATION_RANGE,      // A: n1 location
    ET_PAST_FIELD,          // A: n1 address, n2 field
    ET_FIELD_RANGE,         // A: n1 field number
    ET_FIELD_OPERAND,       // A: s1 mnemonic, n1 operand
    ET_FIELD_OPERAND_PAL,   // A: s1 mnemonic, n1 operand (a PAL field operand)
    ET_FIELD_OPERAND_CXF,   // A: s1 mnemonic, n1 operand, n2 field (PAL's CIF CDF n)
    ET_DEVICE_RANGE,        // A: s1 mnemonic, n1 operand, n2 highest
    ET_LABEL_MOVED,         // D: s1 label, n1 pass-2 location, n2 pass-1 location
    ET_VALUE_CHANGED,       // D: s1 name, n1 pass-2 value, n2 pass-1 value
    ET_IF_FORWARD,          // D: -
    ET_OTHER_FIELD,         // F: s1 label, n1 its field, n2 current field
    ET_MULTIPLE,            // M: s1 name
    ET_OCTAL_DIGIT,         // N: s1 number
    ET_NOT_OPERATE,         // O: s1 name, s2 first mnemonic
    ET_MIXED_GROUPS,        // O: s1 name, s2 first mnemonic
    ET_CODE_IN_POOL,        // P: n1 address
    ET_LITERAL_ON_USED,     // P: n1 address, n2 literal
    ET_LITERAL_ON_CODE,     // P: n1 address, n2 literal
    ET_POOL_FULL,           // P: n1 literal, n2 location
    ET_BLOCK_CUT,           // P: n1 words asked, n2 words reserved
    ET_VECTOR_POOL,         // P: -
    ET_KIND_CHANGED,        // S: s1 name, s2 its kind
    ET_NOT_A_VALUE,         // S: s1 name
    ET_UNDEFINED,           // U: s1 name
    ET_UNDEFINED_PAL_I,     // U: s1 name (I after a memory reference mnemonic)
    ET_UNDEFINED_PAL_TAG,   // U: s1 name (a PAL label NAME,)
    ET_UNDEFINED_PAL_DIRECTIVE, // U: s1 name, s2 what is written here instead
    ET_OFF_PAGE,            // W: n1 address, n2 current page, s1 operand
    ET_OFF_PAGE_INDIRECT,   // W: n1 address, n2 current page, s1 operand (after "@")
    ET_LINE_TOO_LONG,       // X: -
    ET_MISSING_OPERAND,     // X: -
    ET_BAD_OPERAND,         // X: s1 directive, s2 where it stopped (an excerpt)
    ET_NO_OPERAND,          // X: s1 directive, s2 the rest (an excerpt)
    ET_UNEXPECTED,          // X: s1 character
    ET_UNEXPECTED_PAL_LITERAL,  // X: s1 character "("
    ET_UNEXPECTED_PAL_COMMENT,  // X: s1 character "/"
    ET_AFTER_STATEMENT,     // X: s1 text
    ET_LITERAL,             // X: -
    ET_CHARACTER,           // X: -
    ET_CHARACTER_PAL,       // X: s1 character, n1 PAL's value, n2 the value here
    ET_NO_STRING,           // X: -
    ET_OPEN_STRING,         // X: s1 delimiter
    ET_LONG_STRING,         // X: -
    ET_ESCAPE,              // X: s1 character after the backslash
    ET_LONG_EXPANSION,      // X: -
    ET_NO_TITLE,            // X: -
    ET_STACK_COMMA,         // X: s1 where it stopped (an excerpt)
    ET_NOWARN_LETTER,       // X: s1 character
    ET_NO_OPDEF_NAME,       // X: -
    ET_DATA_COMMA,          // X: s1 text
    ET_NO_DIRECTIVE_NAME,   // Z: -
    ET_UNKNOWN_DIRECTIVE,   // Z: s1 name, with its period
    ET_NO_CPU,              // Z: -
    ET_NO_STACK,            // Z: s1 directive
    ET_NO_IF,               // Z: s1 directive (.ELSE or .ENDIF)
    ET_SECOND_ELSE,         // Z: s1 opening directive, n1 its line
    ET_OPEN_CONDITION,      // Z: s1 opening directive, n1 its line
    ET_CONDITION_DEPTH,     // Z: n1 limit
    ET_LABEL_BEFORE,        // Z: s1 directive
    ET_INCLUDE_UNREADABLE,  // Z: s1 file name
    ET_INCLUDE_CYCLE,       // Z: s1 chain of files
    ET_INCLUDE_DEPTH,       // Z: s1 file name, n1 limit
    ET_INCLUDE_TOO_MANY,    // Z: n1 limit
    ET_NO_CONDITION_NAME,   // X: s1 directive
    ET_NOPAL_KIND,          // X: s1 the word or character that names no warning
    ET_PHASE_DIRECTIVE,     // Z: s1 directive, n1 line of the block's .PHASE
    ET_NO_PHASE,            // Z: -
    ET_OPEN_PHASE,          // Z: n1 line of the .PHASE
    ET_PHASE_MOVE,          // A: n1 run location asked for
    ET_LOAD_PAST_FIELD,     // A: n1 run address, n2 load address
    ET_PHASE_OVERLAP,       // P: n1 load address
    ET_PHASE_OUTSIDE,       // W: n1 address
    ET_PHASE_INSIDE,        // W: n1 address
    ET_PROGRAM_ERROR,       // E: s1 the text of .ERROR
};

// Warnings: lines that assemble, but not as PAL would assemble them. They
// are shown with -e only, never counted, and leave the listing alone.
enum WARNING_TEXT : uint8_t {
    WT_NOT_ASSEMBLED,       // s1 the text after the statement (an excerpt)
    WT_PAL_ORIGIN,          // s1 the number after "*"
    WT_NUMBER_COMMENT,      // -
    WT_PROGRAM_WARNING,     // s1 the text of .WARNING
};
constexpr int WARNING_KINDS = WT_NUMBER_COMMENT + 1;

constexpr int ERROR_TEXT_SIZE = 160;   // one explained error, terminator included
constexpr int LINE_WARNINGS = 4;       // warnings kept for one line; more are dropped
constexpr int LONG_NAME_SIZE = 32;     // a long name as a text shows it, terminator included

extern STRING   szErrorFlags;      // letters raised since the last listing line
extern STRING   szIgnoredErrors;   // letters suppressed by .NOWARN
extern uint32_t nErrorCount;       // letters recorded in this pass
extern BOOLEAN  fQuiet;            // -q: the console shows only what is wrong

// ---- Code -------------------------------------------------------------

int Flag(char ch);
// Records an error letter for the next listing line; always 0.
int FlagText(ERROR_TEXT nText, const char *pText1 = nullptr, const char *pText2 = nullptr,
             uint32_t n1 = 0, uint32_t n2 = 0);
// Records the letter of an explained error and its text; always 0.
int Warn(WARNING_TEXT nText, const char *pText1 = nullptr);
// Records a warning for the next listing line; always 0.
void NoteLongName(const char *pCut, const char *pWritten, size_t nLength);
// A name of the current line longer than a symbol keeps: its texts show
// the nLength characters written (cut to LONG_NAME_SIZE - 1) and what the
// name was cut to. Forgotten with the line's letters.
int CountWarnings();
// Warnings recorded for the next listing line.
const char *WarningText(int i);
// The i-th of them.
int CountRaised();
// Letters recorded for the next listing line, in the order raised.
char RaisedLetter(int i);
// The i-th of them.
const char *RaisedText(int i);
// Its text: the error explained, or what the letter stands for.
const char *Excerpt(const char *pText);
// For a text: the statement from pText on, quoted and shortened, or
// "the end of the line"; valid until the next call.
BOOLEAN IsErrorLetter(char ch);
// True for a letter of aErrorLetters (upper case only).
void ClearErrorFlags();
// Forgets the letters shown on the line just listed.
void ClearIgnoredErrors();
// Ends every suppression (a .NOWARN starts afresh).
void IgnoreError(char ch);
// Adds one character to the suppressed letters.
int FindWarningKind(const char *pName);
// The warning a kind name (upper case) stands for, -1 for none.
void ClearIgnoredWarnings();
// Ends the suppression of every warning (a .NOPAL starts afresh).
void IgnoreWarning(int nKind);
// Suppresses one warning until the next ClearIgnoredWarnings.
void ResetMessages();
// Per-pass reset: no letters raised, none suppressed, none counted; no
// warning suppressed.
void SetQuiet(BOOLEAN fOn);
// -q: no banner, pass lines, program break or "No errors detected" on the
// console; flagged rows, their explanations, warnings, fatal messages and
// the count of errors still show.
[[noreturn]] void FatalError(const char *pFormat, ...) __attribute__((format(printf, 1, 2)));
// Prints one line on the console and ends the run with status 1.
[[noreturn]] void OutOfMemory();
// The fatal message of a failed allocation.
