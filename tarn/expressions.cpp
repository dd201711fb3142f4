// expressions.cpp - placeholder until the evaluator lands.
#include "expressions.h"
BOOLEAN IsEndOfStatement(char ch) { return (ch == ';' || ch == '\n' || ch == '\0') ? TRUE : FALSE; }
char SpanWhite(char **pText) { return **pText; }
BOOLEAN ScanName(char **, char *pName, int) { pName[0] = '\0'; return FALSE; }
BOOLEAN ScanNumber(char **, WORD *) { return FALSE; }
BOOLEAN EvaluateExpression(char **, WORD *pValue) { *pValue = 0; return FALSE; }
BOOLEAN EvaluateOperand(char **, WORD *pValue) { *pValue = 0; return FALSE; }
BOOLEAN EvaluateSymbol(char **, const char *, WORD *) { return FALSE; }
BOOLEAN EvaluateString(char **, WORD *) { return FALSE; }
BOOLEAN EvaluateOpcode(char **, _SYMBOL *, WORD *) { return FALSE; }
BOOLEAN EvaluateMRI(char **, _SYMBOL *, WORD *) { return FALSE; }
BOOLEAN EvaluateOPR(char **, _SYMBOL *, WORD *) { return FALSE; }
unsigned OPRGroup(WORD) { return 0; }
BOOLEAN EvaluateCXF(char **, _SYMBOL *, WORD *) { return FALSE; }
BOOLEAN EvaluateEIO(char **, _SYMBOL *, WORD *) { return FALSE; }
