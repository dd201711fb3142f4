// paltarn.h - what the converter knows of tarn: the names tarn predefines
// and how it reads them, its operators, its operate groups, and the
// comment its warnings would mistake for a PAL habit. One table; no state.
#pragma once

#include "paltypes.h"

#include <string>
#include <string_view>

// tarn's own mnemonics: how a bare name reads there.
enum TARN_KIND { TK_NONE, TK_MRI, TK_OPR, TK_FIELD, TK_IOT };

struct PalTarnName {
    const char *pName;
    TARN_KIND   nKind;
    PWORD       nValue;
};

// ---- Data --------------------------------------------------------------
extern const PalTarnName aPalTarnNames[];
extern const size_t nPalTarnNames;

// ---- Code --------------------------------------------------------------
TARN_KIND PalTarnBuiltin(const std::string &name, PWORD *pValue);
// What the name is among tarn's predefined mnemonics (TK_NONE: an ordinary name).
bool PalTarnReserved(const std::string &name);
// True when tarn would not take the name as a label or equate of its own.
unsigned PalOperateGroup(PWORD n);
// The operate group of an operate word: 1, 2, 3 (group 2 with the skip bit), 0 for none.
PWORD PalTarnApply(PWORD a, char op, PWORD b);
// tarn's value of a op b ("+", "-", "&", "|"), on 12 bits.
bool PalTarnWarnsOfComment(std::string_view comment);
// True when tarn would warn of the comment: it begins with a number, as a
// PAL habit (a second ";" keeps it a plain comment).
