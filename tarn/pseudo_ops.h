// pseudo_ops.h - the period-prefixed directives: location, data and text,
// definition and listing control, software stack.
#pragma once

#include "symbols.h"

// ---- Data -------------------------------------------------------------

extern WORD nPUSH;     // word of .PUSH, 0 while undeclared
extern WORD nPOP;      // word of .POP
extern WORD nPUSHJ;    // first word of .PUSHJ
extern WORD nPOPJ;     // word of .POPJ
extern const PSEUDO_OP aPseudoOps[];   // every directive and its handler
extern const size_t nPseudoOps;        // entries of aPseudoOps

// ---- Code -------------------------------------------------------------

void ResetStack();
// Per-pass reset: no .STACK words declared.
// Each handler gets the text just after the directive's name.

void DotEND(char *pText);
void DotORG(char *pText);
void DotDATA(char *pText);
void DotTITLE(char *pText);
void DotASCIZ(char *pText);
void DotBLOCK(char *pText);
void DotSIXBIT(char *pText);
void DotOPDEF(char *pText);
void DotPAGE(char *pText);
void DotFIELD(char *pText);
void DotVECTOR(char *pText);
void DotIM6100(char *pText);
void DotHM6120(char *pText);
void DotSTACK(char *pText);
void DotPUSH(char *pText);
void DotPOP(char *pText);
void DotPUSHJ(char *pText);
void DotPOPJ(char *pText);
void DotTEXT(char *pText);
void DotNOWARN(char *pText);
void DotPALTEXT(char *pText);
void DotNOPAL(char *pText);
void DotPHASE(char *pText);
void DotENDPHASE(char *pText);
void DotERROR(char *pText);
void DotWARNING(char *pText);
BOOLEAN GetArgumentString(char **pText, char *pString, int nMax);
// Cuts a delimited string out of the line; 'X' on failure.
int ExpandEscapes(const char *pOld, char *pNew, int nMax);
// Replaces \d \h \n \r \t; returns the length, 0 after an 'X'.
void StackFunction(char *pText, WORD nOpcode, const char *pDirective);
// Common body of .PUSH, .POP and .POPJ.
