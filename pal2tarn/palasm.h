// palasm.h - the PAL program read as palbart reads it: two passes over the
// source, every word at its field and address, and beside each statement
// the tarn text that gives the same word.
#pragma once

#include "paltypes.h"

#include <map>
#include <string>
#include <vector>

// Placeholders in a statement's text stand for a literal reference:
// REF_OPEN, the reference's number in decimal, REF_CLOSE.
constexpr char REF_OPEN  = '\001';
constexpr char REF_CLOSE = '\002';

enum ITEM_KIND { IK_COMMENT, IK_STATEMENT, IK_EQUATE };

struct OutItem {
    ITEM_KIND   nKind;
    int         nLine;       // source line
    std::string sLabels;     // "A: B:" or empty
    std::string sText;       // tarn statement (placeholders allowed) or equate "NAME = x"
    std::string sComment;    // without the leading "; "
    int         nVisit;      // the page visit the statement lies in
};

// A word of a literal pool as palbart placed it.
struct PoolWord {
    int         nField;
    PWORD       nAddress;
    PWORD       nValue;
    int         nVisit;      // the visit that entered it
    bool        fLink;       // entered for an off-page reference
    bool        fExplicit;   // written as a named word at the end of the tarn source
    std::string sName;       // that word's name
    std::string sText;       // the PAL literal that entered it, "(x" or "[x"; empty for a link
};

// One use of a pool word by a statement.
struct PoolRef {
    int         nWord;       // index into vecPoolWords
    int         nVisit;
    std::string sInner;      // tarn text of the value, for the [x] form
    bool        fInnerOK;    // that text gives the value in tarn
    bool        fPageZero;   // a page-zero word: always written as a named word
};

struct PalError {
    int         nLine;
    std::string sText;
};

// ---- Data --------------------------------------------------------------
extern std::vector<OutItem>  vecItems;       // the tarn source, line by line
extern std::vector<PoolWord> vecPoolWords;   // every pool word, in the order entered
extern std::vector<PoolRef>  vecPoolRefs;    // every use of one
extern std::vector<bool>     vecVisitTarnPool;  // per visit: tarn's own pool gives palbart's words
extern std::vector<PalError> vecErrors;      // what stops the conversion
extern int nSourceLines;                     // lines read
extern int nLinksMade;                       // off-page references given a link
extern int nPageZeroLiterals;                // page-zero literal words placed
extern int nRenamed;                         // names tarn gets under another name
extern int nPageZeroBitWords;                // words on page 0 whose current-page bit tarn leaves clear
extern std::map<std::string, std::pair<bool, PWORD>> mapHeaderNames;
extern std::map<std::string, std::pair<PWORD, std::string>> mapFieldAliases;  // equates for labels used from another field  // permanent names tarn lacks: .OPDEF?, value

// ---- Code --------------------------------------------------------------
void ConvertPal(const std::string &source);
// Reads the PAL program in two passes and fills the tables above.
