// messages.cpp - the table of error letters, the letters raised for the
// next listing line and their count, and the fatal exit.
#include "messages.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

const char *const szProgramName = "TARN";

const ERROR_LETTER aErrorLetters[] = {
    {'A', "argument out of range"},
    {'D', "value differs between the passes"},
    {'F', "label of another field"},
    {'M', "multiply defined symbol"},
    {'N', "bad number"},
    {'O', "operate instructions of different groups"},
    {'P', "literal pool overrun"},
    {'S', "symbol of the wrong kind"},
    {'U', "undefined symbol"},
    {'W', "address off page"},
    {'X', "syntax error"},
    {'Z', "pseudo-operation unknown or out of place"},
};
const int nErrorLetters = static_cast<int>(sizeof aErrorLetters / sizeof aErrorLetters[0]);

STRING   szErrorFlags;
STRING   szIgnoredErrors;
uint32_t nErrorCount;

constexpr size_t MAX_FLAGS = STRING_SIZE - 1;

BOOLEAN IsErrorLetter(char ch)
{
    for (int i = 0; i < nErrorLetters; i++) {
        if (aErrorLetters[i].chLetter == ch) {
            return TRUE;
        }
    }
    return FALSE;
}

int Flag(char ch)
{
    // Only letters of the table; a terminator would be found by strchr in
    // every string.
    if (!IsErrorLetter(ch)) {
        return 0;
    }
    if (strchr(szIgnoredErrors, ch) != nullptr || strchr(szErrorFlags, ch) != nullptr) {
        return 0;
    }
    size_t nFlags = strnlen(szErrorFlags, sizeof szErrorFlags);
    if (nFlags < MAX_FLAGS) {
        szErrorFlags[nFlags] = ch;
        szErrorFlags[nFlags + 1] = '\0';
    }
    nErrorCount++;
    return 0;
}

void ClearErrorFlags()
{
    szErrorFlags[0] = '\0';
}

void ClearIgnoredErrors()
{
    szIgnoredErrors[0] = '\0';
}

void IgnoreError(char ch)
{
    size_t nStored = strnlen(szIgnoredErrors, sizeof szIgnoredErrors);
    if (ch != '\0' && nStored < sizeof szIgnoredErrors - 1) {
        szIgnoredErrors[nStored] = ch;
        szIgnoredErrors[nStored + 1] = '\0';
    }
}

void ResetMessages()
{
    szErrorFlags[0] = '\0';
    szIgnoredErrors[0] = '\0';
    nErrorCount = 0;
}

void FatalError(const char *pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    vfprintf(stderr, pFormat, args);
    va_end(args);
    exit(1);
}

void OutOfMemory()
{
    FatalError("%s - Unable to allocate memory.  Assembly aborted.\n", szProgramName);
}
