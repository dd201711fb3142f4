// symbols.cpp - placeholder until the symbol table lands.
#include "symbols.h"
_SYMBOL *Symbols[SYMBOL_SLOTS];
uint16_t nCPU;
uint16_t HashCode(const char *) { return 0; }
_SYMBOL *LookupSymbol(const char *, BOOLEAN) { return nullptr; }
void AddReference(_SYMBOL *, BOOLEAN) {}
int CompareSymbols(const void *, const void *) { return 0; }
void SortSymbols() {}
void InitializeSymbols() {}
void IntersilMnemonics() {}
void HarrisMnemonics() {}
void ChangeCPU(char *, uint16_t, void (*)()) {}
void DotIM6100(char *) {}
void DotHM6120(char *) {}
