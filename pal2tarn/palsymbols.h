// palsymbols.h - PAL's symbol table: the permanent symbols palbart knows,
// the program's own names, and what each is called in the tarn source.
#pragma once

#include "paltypes.h"

#include <map>
#include <string>

enum PAL_KIND { PK_UNDEFINED, PK_VALUE, PK_MRI };

// tarn's own mnemonics: how a bare name reads there.
enum TARN_KIND { TK_NONE, TK_MRI, TK_OPR, TK_FIELD, TK_IOT };

struct PalSymbol {
    std::string sKey;          // the six significant characters, upper case
    std::string sSpelling;     // the spelling of its first definition (or use)
    PAL_KIND    nKind;
    PWORD       nValue;
    bool        fPermanent;    // still the permanent symbol's value
    bool        fLabel;        // last defined as a label
    int         nLabelField;   // the field of that label
    bool        fDefinedPass;  // defined so far in this pass (IFDEF)
    int         nDefsPass;     // definitions met in this pass
    std::string sTarn;         // the tarn name of the definition in force
    PWORD       nTarnValue;    // the value tarn gives that name
    bool        fTarnWritten;  // that tarn name is defined above the line being written
    bool        fNeedsHeader;  // a permanent symbol tarn lacks, used: equated at the top
};

// ---- Data --------------------------------------------------------------
extern std::map<std::string, PalSymbol> mapSymbols;   // every name met, by key

// ---- Code --------------------------------------------------------------
void InitializePalSymbols();
// Empties the table and enters palbart's permanent symbols.
std::string SymbolKey(const std::string &name);
// The name as PAL tells names apart: upper case, six characters.
PalSymbol *FindSymbol(const std::string &key);
// The symbol of that key, or nullptr.
PalSymbol *EnterSymbol(const std::string &key, const std::string &spelling);
// The symbol of that key, entered undefined when new.
TARN_KIND TarnBuiltin(const std::string &name, PWORD *pValue);
// What the name is among tarn's predefined mnemonics (TK_NONE: an ordinary name).
bool IsTarnReserved(const std::string &name);
// True when tarn would not take the name as a label or equate of its own.
bool IsPseudoOp(const std::string &key);
// True for the names of PAL's directives.
void ExpungePermanent();
// Removes every symbol still holding its permanent value.
