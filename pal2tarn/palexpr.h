// palexpr.h - PAL's expressions: a word, its groups and terms, as palbart
// computes them, and beside each value its tarn text.
#pragma once

#include "paltypes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A value as palbart computes it, and the tarn text for it with the value
// tarn will compute from that text.
struct PalValue {
    PWIDE       nWide;      // palbart's value before the final mask
    std::string sTarn;
    bool        fOK;        // sTarn can be written (no operator tarn lacks)
    PWORD       nTarn;      // tarn's value of sTarn
    bool        fUndefined; // a name without a value was used
    bool        fForward;   // sTarn uses a tarn name defined further down
    bool        fSingle;    // one term, no operator
    bool        fComment;   // the PAL text is worth keeping beside the tarn text
    const std::string *pOprName = nullptr;   // a lone term naming a permanent symbol: its key (the symbol's own)
    char        cCharForm = '\0';  // a character constant's character, written "c"|200 where it leads its group
    std::vector<const std::string *> vGroups;   // with two groups or more: the key of each that is a lone permanent name, or none
    bool        fPool;      // refers to a literal's word (named at the end of the tarn source)
    PWIDE       nFieldBits; // a tag's field times 10000: added where it is an operand after the first
};

struct PalExpr {
    int nRadix = 8;                 // 8, or 10 after DECIMAL
    int nLiteralDepth = 0;          // literals being read
    int nInPageZeroLiteral = 0;     // page-zero literals being read off page 0
    int nLinksMade = 0;             // off-page references given a link
    bool fNoTexts = false;          // a value is wanted, not its tarn text (sTarn left empty)
};

// ---- Data --------------------------------------------------------------
extern PalExpr palExpr;

// ---- Code --------------------------------------------------------------
void PalResetExprRun();
// A new run of a pass: no links, no aliases, octal.
void PalResetExprPass();
// The start of a pass: octal.
void PalSetRadix(int nRadix);
// DECIMAL and OCTAL.
PalValue PalMakeValue(PWIDE n, const std::string &text);
// A plain value with its tarn text.
PalValue PalEvaluateWord(char cClose);
// One word: a memory reference, or groups ORed; cClose ends it (or a terminator).
PalValue PalEvaluateWordValue(char cClose);
// The same for a reader of its value alone (nWide, fUndefined): no tarn
// text is formed (sTarn empty, the flags of the text unset). Pass 1 only:
// what pass 2 writes is formed as ever.
PalValue PalEvaluateGroups(char cClose);
// Groups separated by blanks, ORed.
PalValue PalEvaluateOperand();
// The operand of *, PAGE, FIELD, ZBLOCK and RELOC: one group (a blank ends it).
