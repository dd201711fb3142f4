// depends.cpp - the dependency file for make (-MD, -MF, -MP): the text
// formed in memory, then written whole in place of the old file.
#include "depends.h"

#include <cstring>

#include "messages.h"
#include "outfile.h"
#include "source.h"

constexpr size_t DEPEND_LINE_WIDTH = 78;   // a rule is broken after this column

size_t EscapeMakeName(const char *pName, char *pOut, size_t nOut)
{
    size_t n = 0;
    auto put = [&](char ch) {
        if (n + 1 < nOut) {
            pOut[n] = ch;
        }
        n++;
    };
    size_t nBackslashes = 0;    // the backslashes just before this character
    for (const char *p = pName; *p != '\0'; p++) {
        const char ch = *p;
        if (ch == ' ' || ch == '\t' || ch == '#') {
            // make reads "\\" before a blank as one backslash and the blank
            // as a separator: each backslash before it is doubled.
            for (size_t i = 0; i < nBackslashes; i++) {
                put('\\');
            }
            put('\\');
        } else if (ch == '$') {
            put('$');
        }
        put(ch);
        nBackslashes = (ch == '\\') ? nBackslashes + 1 : 0;
    }
    if (nOut > 0) {
        pOut[n < nOut ? n : nOut - 1] = '\0';
    }
    return n;
}

// One name of a rule, escaped, after a blank or on a continuation line.
static void AddName(OUTPUT_TEXT *pText, const char *pName, bool fFirst)
{
    char szEscaped[2 * STRING_SIZE + 1];
    size_t nLength = EscapeMakeName(pName, szEscaped, sizeof szEscaped);
    if (!fFirst) {
        AddString(pText, (pText->nColumn + 1 + nLength > DEPEND_LINE_WIDTH) ? " \\\n " : " ");
    }
    AddText(pText, szEscaped, strlen(szEscaped));
}

void WriteDependencies(const char *pFileName, const char *const *apTargets, int nTargets,
                       BOOLEAN fPhony)
{
    OUTPUT_TEXT text;
    StartText(&text);
    for (int i = 0; i < nTargets; i++) {
        AddName(&text, apTargets[i], i == 0);
    }
    AddString(&text, ":");
    const uint16_t nFiles = CountInputFiles();
    for (uint16_t nFile = 0; nFile < nFiles; nFile++) {
        AddName(&text, InputFileName(nFile), false);
    }
    AddString(&text, "\n");
    // The main file needs no rule of its own: without it there is no build.
    for (uint16_t nFile = 1; fPhony && nFile < nFiles; nFile++) {
        AddString(&text, "\n");
        AddName(&text, InputFileName(nFile), true);
        AddString(&text, ":\n");
    }
    BOOLEAN fWritten = WriteWholeFile(pFileName, &text);
    FreeText(&text);
    if (!fWritten) {
        FatalError("%s - unable to write %s\n", szProgramName, pFileName);
    }
}
