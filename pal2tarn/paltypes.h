// paltypes.h - shared types, machine sizes and the hash of names of the PAL converter.
// Every module of pal2tarn includes this; it declares no state.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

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

// The hash of the tables of names. Their keys are short (a PAL key six
// characters, a tarn name ten): the first eight bytes are taken as one
// number, the rest a byte at a time, each step mixed by an odd multiplier.
// Not noexcept, so that the tables keep each entry's hash beside it and
// compare a key only where the hashes agree.
struct PalKeyHash {
    size_t operator()(const std::string &s) const
    {
        const uint64_t nMul = 0x9E3779B97F4A7C15ull;
        size_t nHead = s.size() < 8 ? s.size() : 8;
        uint64_t w = 0;
        memcpy(&w, s.data(), nHead);
        uint64_t h = (w ^ s.size()) * nMul;
        for (size_t n = nHead; n < s.size(); n++) {
            h = (h ^ static_cast<unsigned char>(s[n])) * nMul;
        }
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// A name as PAL tells names apart, packed in one number: its first six
// characters upper case, a byte each from the lowest, and their count in
// the top byte (so that no key is 0, the empty slot of the flat tables).
typedef uint64_t PKEY;
inline PKEY PalPackKey(const char *p, size_t n)
{
    size_t nKept = n < static_cast<size_t>(P_SIGNIFICANT) ? n : static_cast<size_t>(P_SIGNIFICANT);
    PKEY k = static_cast<PKEY>(nKept) << 56;
    for (size_t i = 0; i < nKept; i++) {
        char c = p[i];
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        k |= static_cast<PKEY>(static_cast<unsigned char>(c)) << (8 * i);
    }
    return k;
}
// The slot of a packed key in a table of 2^nBits slots.
inline size_t PalKeySlot(PKEY k, unsigned nBits)
{
    return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - nBits));
}

inline constexpr char szP2TVersion[] = "pal2tarn 3.32";

static_assert(sizeof(PWORD) == 2, "PWORD is 16 bits");
