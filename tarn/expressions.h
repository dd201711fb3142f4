// expressions.h - scanning of names and numbers, expression evaluation
// and the encoding of each instruction class.
#pragma once

#include "tarn.h"

struct _SYMBOL;

// ---- Code -------------------------------------------------------------
// Every routine takes the address of the caller's cursor into the current
// line and moves it past exactly what it consumed.

inline BOOLEAN IsEndOfStatement(char ch)
{
    return (ch == ';' || ch == '\n' || ch == '\0') ? TRUE : FALSE;
}
// True for ";", line feed and the terminator.
inline char SpanWhite(char **pText)
{
    // A cursor of its own, stored back once: moved through the caller's
    // pointer, every step would be a load and a store.
    char *p = *pText;
    while (IsWhite(*p)) {
        p++;
    }
    *pText = p;
    return *p;
}
// Skips blanks (never a line feed); returns the character it stops on.
// Both are taken into every scanner and statement test, many a line.
BOOLEAN ScanName(char **pText, char *pName, int Max);
// Reads a name, upper-cased, at most Max-1 characters kept.
BOOLEAN ScanNumber(char **pText, WORD *pValue);
// Reads a number with optional radix suffix; 'N' on failure.
BOOLEAN EvaluateExpression(char **pText, WORD *pValue);
// operand { + - & | operand }, left to right, 12-bit results.
BOOLEAN EvaluateOperand(char **pText, WORD *pValue);
// [sign] primary.
BOOLEAN EvaluateSymbol(char **pText, const char *pName, WORD *pValue);
// Value of a name already scanned; instructions are encoded.
BOOLEAN EvaluateLiteral(char **pText, WORD *pValue);
// [expression]: the address of the literal in the current pool.
BOOLEAN EvaluateString(char **pText, WORD *pValue);
// A character constant "c".
BOOLEAN EvaluateOpcode(char **pText, _SYMBOL *pOP, WORD *pValue);
// Encodes an instruction by the kind of its mnemonic.
BOOLEAN EvaluateMRI(char **pText, _SYMBOL *pMRI, WORD *pValue);
// Memory reference: "@", page zero or current page, 'W' otherwise.
BOOLEAN EvaluateOPR(char **pText, _SYMBOL *pOPR, WORD *pValue);
// Operate microinstructions and their combinations.
unsigned OPRGroup(WORD nOpcode);
// Operate group 1, 2 or 3 of a word; 0 when it is none.
BOOLEAN EvaluateCXF(char **pText, _SYMBOL *pCXF, WORD *pValue);
// Field instructions with a field number 0-7.
BOOLEAN EvaluateEIO(char **pText, _SYMBOL *pEIO, WORD *pValue);
// PIE (device 1-31) and PIO (1-3) instructions.
void CheckStatementEnd(const char *pStatement, const char *pText);
// After a complete expression statement (pText where its expression
// ended): warns of text that is not assembled, as PAL would assemble it,
// and of a ";" after a value that PAL would read as the next word.
