// pseudo_ops.cpp - placeholder until the directives land.
#include "pseudo_ops.h"
WORD nPUSH, nPOP, nPUSHJ, nPOPJ;
void DotEND(char *) {}
void DotORG(char *) {}
void DotDATA(char *) {}
void DotTITLE(char *) {}
void DotASCIZ(char *) {}
void DotBLOCK(char *) {}
void DotSIXBIT(char *) {}
void DotOPDEF(char *) {}
void DotPAGE(char *) {}
void DotFIELD(char *) {}
void DotVECTOR(char *) {}
void DotSTACK(char *) {}
void DotPUSH(char *) {}
void DotPOP(char *) {}
void DotPUSHJ(char *) {}
void DotPOPJ(char *) {}
void DotTEXT(char *) {}
void DotNOWARN(char *) {}
BOOLEAN GetArgumentString(char **, char *pString, int) { pString[0] = '\0'; return FALSE; }
int ExpandEscapes(const char *, char *pNew, int) { pNew[0] = '\0'; return 0; }
void StackFunction(char *, WORD) {}
