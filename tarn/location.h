// location.h - the location counter, the current field and the literal
// pool of the current page: the only module that moves them.
#pragma once

#include "tarn.h"

// ---- Data -------------------------------------------------------------

constexpr WORD LITERAL_SLOTS = 0200;     // one pool per page

extern WORD nPC;               // location counter within the field
extern WORD nField;            // current field 0-7
extern WORD nLiteralBase;      // lowest word of the current pool
extern WORD anLiteralData[LITERAL_SLOTS];  // pool values by address & 0177
extern BOOLEAN fPhased;        // inside .PHASE ... .ENDPHASE: nPC is the run address
extern int32_t nPhaseDisplacement;  // load address - run address while phased, else 0

// ---- Code -------------------------------------------------------------

void ResetLocation();
// Per-pass reset: 0200 of field 0 with an empty pool.
BOOLEAN SetPC(WORD nNew);
// Moves the location counter; places the pool when the page changes.
BOOLEAN CarryEmptyPool();
// Moves an empty pool left behind onto the page nPC has reached; true when
// nPC has instead run into literals of its page.
void OutputCode(WORD nCode, BOOLEAN fList, BOOLEAN fSource);
// Puts one word at nPC (listing, tape, map) and advances nPC.
void DumpLiterals();
// Places the current page's literal pool (pass 2).
BOOLEAN EnterLiteral(WORD nValue, WORD *pAddress);
// The address of a value in the current pool, allocated when new; 'P'
// and false when the pool would reach the code.
WORD ReserveBlock(WORD nWords);
// Marks the words of a .BLOCK used, cut with 'P' where the pool begins;
// returns how many fit. The pool is never placed by a block.
void SkipWords(WORD nWords);
// Moves nPC past reserved words, the pool staying where it is.
void ChangeField(WORD nNewField);
// Leaves the page (its pool placed in the old field), sets the field on
// the tape and starts the new field at 0200.
void PlaceVector(WORD nVector);
// Puts the start vector into the pool of page 7600: JMP to an address of
// that page at 7777, otherwise the address at 7776 and JMP @7776.
void BeginPhase(WORD nRun);
// .PHASE: places the pending pool, then words are loaded where the counter
// stands while nPC (labels, ".", pages, the pool) runs on from nRun.
void EndPhase();
// .ENDPHASE: places the phased page's pool; nPC goes on at the load
// address past the block's last word.
BOOLEAN RefusePhased(const char *pDirective);
// 'Z' and true for a directive that has no meaning inside a phased block.
void CheckPageReference(WORD nAddress);
// 'W' for a current-page reference to a word of the page that is not
// loaded and run together with the referring code.
void FinishLocation();
// The end of the source: a phased block still open is reported and
// closed, and the last pool placed.
