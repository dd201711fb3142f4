// symbols.h - the hashed symbol table, cross-references, the predefined
// instruction sets and the CPU they belong to.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

typedef int16_t SYMBOL_TYPE;             // kind of a symbol
constexpr SYMBOL_TYPE SYMBOL_UNDEFINED = 0;  // only referenced so far
constexpr SYMBOL_TYPE SYMBOL_LABEL     = 1;  // Value: field*4096 + address
constexpr SYMBOL_TYPE SYMBOL_EQUATE    = 2;  // Value: 16-bit value
constexpr SYMBOL_TYPE SYMBOL_OPDEF     = 3;  // user opcode, assembled as MRI
constexpr SYMBOL_TYPE SYMBOL_MULTIPLE  = 4;  // defined more than once
constexpr SYMBOL_TYPE SYMBOL_MRI       = 5;  // memory reference instruction
constexpr SYMBOL_TYPE SYMBOL_OPR       = 6;  // operate microinstruction
constexpr SYMBOL_TYPE SYMBOL_IOT       = 7;  // instruction without operand
constexpr SYMBOL_TYPE SYMBOL_PIE       = 8;  // takes a device number 1-31
constexpr SYMBOL_TYPE SYMBOL_PIO       = 9;  // takes a number 1-3
constexpr SYMBOL_TYPE SYMBOL_FIELD     = 10; // takes a field number 0-7
constexpr SYMBOL_TYPE SYMBOL_PSEUDO    = 11; // pseudo-operation, pHandler set

// The table starts with this many slots (a prime; open addressing) and
// grows to the next prime above twice its size when three quarters are
// filled, so a program's names never fill it.
constexpr uint32_t SYMBOL_SLOTS = 1039;

typedef void (*PSEUDO_HANDLER)(char *pText);  // gets the text after the name

struct PSEUDO_OP {                       // a directive and its handler
    const char    *Name;                 // with its period
    PSEUDO_HANDLER pHandler;
};

constexpr uint16_t CPU_IM6100 = 6100;
constexpr uint16_t CPU_HM6120 = 6120;

constexpr uint32_t FIRST_REF_SPACE = 8;  // references a symbol's block holds at first: most labels' all

// A symbol's references lie in one heap block of its own, in line order:
// the report reads them in the order they lie in memory.
struct _CREF {
    uint32_t nLine;          // source line of the reference
    int16_t  fDefinition;    // BOOLEAN: the line defines the symbol
    uint16_t nFile;          // the file of the line: 0 the main file, else an included one
};

// A name this long or shorter is kept in its record, zeros after it, and
// compared as two 8-byte words: every name the assembler enters is.
constexpr size_t SYMBOL_KEY_SIZE = 16;

struct _SYMBOL {
    char          *Name;       // the name: achKey, or a heap copy of a longer one
    SYMBOL_TYPE    Type;
    int32_t        Value;      // meaning depends on Type
    _CREF         *pFirstRef;  // the block of references, null before the first
    _CREF         *pLastRef;   // the latest reference in it
    uint32_t       nRefSpace;  // references the block has room for
    PSEUDO_HANDLER pHandler;   // for SYMBOL_PSEUDO only
    uint16_t       nDefinedPass;  // the last pass whose lines reached a definition of it
    uint32_t       nHash;      // the name's hash, from which its home slot is taken
    alignas(8) char achKey[SYMBOL_KEY_SIZE];  // a name of fewer than 16 characters, zero-padded
};

extern _SYMBOL **Symbols;                // the table; null is an empty slot
extern uint32_t nSymbolSlots;            // its slots: SYMBOL_SLOTS, then more
extern uint16_t nCPU;                    // 0, 6100 or 6120 (this pass)

// ---- Code -------------------------------------------------------------

uint32_t HashCode(const char *pName);
// Home slot of a name in the table as it is: 0..1038 until it grows.
_SYMBOL *LookupSymbol(const char *pName, BOOLEAN fEnter);
// Finds a name, entering it as undefined when fEnter; null if absent otherwise.
void AddReference(_SYMBOL *pSym, BOOLEAN fDefinition);
// Pass 2: records that the current source line mentions the symbol.
BOOLEAN IsDefinedAbove(const _SYMBOL *pSym);
// True when the lines of this pass so far have defined the symbol (or it
// is an instruction or directive); false for null and for a name defined
// only further down.
const _CREF *EndOfReferences(const _SYMBOL *pSym);
// One past the symbol's last reference; null when it has none.
void DefineSymbol(_SYMBOL *pSym, SYMBOL_TYPE nType, int32_t nValue);
// Pass 1: an undefined name takes the kind and value, any other becomes
// multiply defined; pass 2: 'S' unless the name has that kind.
void CheckSameValue(const _SYMBOL *pSym, SYMBOL_TYPE nType, int32_t nValue);
// Pass 2: 'D' when a symbol of that kind has another value than pass 1 gave it.
int CompareSymbols(const void *p1, const void *p2);
// The report's order of two slots: by name, empty slots last.
void SortSymbols();
// Sorts Symbols in place for the report; no lookup may follow.
void InitializeSymbols(const PSEUDO_OP *pPseudoOps, size_t nCount);
// Per-run reset: an empty table of SYMBOL_SLOTS slots, then the base set
// and the directives.
void ResetSymbolsPass();
// Per-pass reset: no CPU selected (the entered sets stay).
void IntersilMnemonics();
// Enters the IM6100 peripheral instructions.
void HarrisMnemonics();
// Enters the HM6120 instructions.
void SelectCPU(uint16_t nNewCPU);
// Enters the set of CPU_IM6100 or CPU_HM6120 and makes it the CPU.
