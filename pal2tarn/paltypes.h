// paltypes.h - shared types and machine sizes of the PAL converter.
// Every module of pal2tarn includes this; it declares no state.
#pragma once

#include <cstdint>

typedef uint16_t PWORD;     // a 12-bit machine word in 16 bits
typedef int64_t  PWIDE;     // a PAL value before its final masking (sums and products stay wide)

constexpr PWORD P_WORD_MASK   = 07777;   // 12 bits
constexpr PWORD P_PAGE_MASK   = 07600;   // page base of an address
constexpr PWORD P_OFFSET_MASK = 00177;   // offset within a page
constexpr PWORD P_PAGE_SIZE   = 00200;   // 128 words
constexpr int   P_FIELD_COUNT = 8;
constexpr int   P_PAGES       = 32;      // pages of one field
constexpr PWORD P_INDIRECT    = 00400;   // indirect bit of a memory reference
constexpr PWORD P_CURRENT     = 00200;   // current-page bit of a memory reference
constexpr int   P_SIGNIFICANT = 6;       // PAL keeps six characters of a name
constexpr int   P_TARN_SIGNIFICANT = 10; // tarn keeps ten
constexpr int   P_MEMORY      = P_FIELD_COUNT * 010000;

inline constexpr char szP2TVersion[] = "pal2tarn 3.32";

static_assert(sizeof(PWORD) == 2, "PWORD is 16 bits");
