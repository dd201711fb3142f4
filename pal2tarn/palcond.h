// palcond.h - PAL's conditionals: which bodies palbart assembles, and
// tarn's .IF, .IFDEF, .IFNDEF, .ELSE and .ENDIF for whole-line ones.
#pragma once

#include <string>
#include <vector>

// A whole-line conditional being assembled, written as tarn's .IF.
struct PalOpenConditional {
    int    nDepth;             // nCondDepth inside its body
    size_t nIfItem;            // its .IF item (and .ELSE after it for IFZERO)
    bool   fElse;
    std::string sPal;          // the PAL text, should the form turn out not to be whole lines
};

struct PalCond {
    bool   fSkipping = false;  // inside a conditional body that is not assembled
    int    nSkipDepth = 0;
    int    nCondDepth = 0;     // open conditional bodies being assembled
    std::vector<PalOpenConditional> vecOpenConditionals;
    size_t nResumePiece = 0;   // nonzero: the pass goes on after this piece
    bool   fBodyPending = false;   // a skipped body waits to be written for tarn
    size_t nBodyFirst = 0;     // its pieces
    size_t nBodyEnd = 0;       // its ">" piece
};

// ---- Data --------------------------------------------------------------
extern PalCond palCond;

// ---- Code --------------------------------------------------------------
void PalResetCondPass();
// The start of a pass: nothing open; the reader's ">" reaches this module.
void PalConditional(const std::string &key, size_t nStart);
// IFDEF, IFNDEF, IFZERO, IFNZRO from nPos.
void PalSkipConditional();
// Goes on skipping a body palbart does not assemble, to its ">" or a "$".
bool PalTakeSkippedBody(size_t *pFirst, size_t *pEnd);
// A whole-line body palbart skips, to be written for tarn to skip: its pieces.
void PalEnterSandbox();
// The body is written with no conditional of the line open.
void PalEndSkippedBody(size_t nEnd);
// The ".ENDIF" after that body, with the ">" line's comment.
size_t PalTakeResumePiece();
// The piece the pass goes on after (0: the next one).
void PalCloseOpenConditionals();
// At the end of the source: bodies still open go back to comments.
