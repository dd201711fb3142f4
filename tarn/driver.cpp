// driver.cpp - placeholder until the driver lands.
#include "driver.h"
#include <cstdarg>
#include <cstdlib>
const char *const szProgramName = "TARN";
uint16_t nPass;
STRING szSourceFile, szListFile, szBinaryFile;
FILE *pSourceFile, *pListFile;
STRING szSourceText;
uint16_t nSourceLine;
WORD nPC, nField, nLiteralBase;
WORD anLiteralData[LITERAL_SLOTS];
void FatalError(const char *pFormat, ...) { va_list a; va_start(a, pFormat); vfprintf(stderr, pFormat, a); va_end(a); exit(1); }
int RunTarn(int, char **) { return 0; }
BOOLEAN ParseOptions(int, char **) { return FALSE; }
BOOLEAN DefaultFile(char *, const char *, const char *) { return FALSE; }
void OpenFiles() {}
BOOLEAN ReadSourceLine(FILE *, char *, int) { return FALSE; }
void ResetPass() {}
void Assemble() {}
void CheckFormFeed() {}
BOOLEAN CheckDefinition() { return FALSE; }
BOOLEAN CheckLabel(char **) { return FALSE; }
BOOLEAN CheckPseudoOp(char **) { return FALSE; }
BOOLEAN SetPC(WORD) { return FALSE; }
void OutputCode(WORD, BOOLEAN, BOOLEAN) {}
void DumpLiterals() {}
BOOLEAN EvaluateLiteral(char **, WORD *pValue) { *pValue = 0; return FALSE; }
