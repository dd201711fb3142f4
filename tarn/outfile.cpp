// outfile.cpp - outputs written whole: texts formed in memory and put in
// place of the old file with the run's other outputs, so that no reader
// sees half a file.
#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "messages.h"

constexpr size_t TEXT_START_SIZE = 4096;   // a text's first allocation

void StartText(OUTPUT_TEXT *pText)
{
    pText->p = static_cast<char *>(malloc(TEXT_START_SIZE));
    if (pText->p == nullptr) {
        OutOfMemory();
    }
    pText->n = 0;
    pText->nRoom = TEXT_START_SIZE;
    pText->nColumn = 0;
}

void AddText(OUTPUT_TEXT *pText, const char *p, size_t nLength)
{
    if (nLength >= pText->nRoom - pText->n) {
        size_t nRoom = pText->nRoom;
        while (nLength >= nRoom - pText->n) {
            nRoom *= 2;
        }
        char *pGrown = static_cast<char *>(realloc(pText->p, nRoom));
        if (pGrown == nullptr) {
            OutOfMemory();
        }
        pText->p = pGrown;
        pText->nRoom = nRoom;
    }
    memcpy(pText->p + pText->n, p, nLength);
    pText->n += nLength;
    const char *pNewline = static_cast<const char *>(memrchr(p, '\n', nLength));
    pText->nColumn = (pNewline != nullptr) ? nLength - static_cast<size_t>(pNewline - p) - 1
                                           : pText->nColumn + nLength;
}

void AddString(OUTPUT_TEXT *pText, const char *p)
{
    AddText(pText, p, strlen(p));
}

void AddFormat(OUTPUT_TEXT *pText, const char *pFormat, ...)
{
    char szPiece[2 * STRING_SIZE];
    va_list args;
    va_start(args, pFormat);
    int nLength = vsnprintf(szPiece, sizeof szPiece, pFormat, args);
    va_end(args);
    if (nLength < 0) {
        return;
    }
    // A piece longer than the buffer is formed again in one of its size.
    if (static_cast<size_t>(nLength) >= sizeof szPiece) {
        char *pPiece = static_cast<char *>(malloc(static_cast<size_t>(nLength) + 1));
        if (pPiece == nullptr) {
            OutOfMemory();
        }
        va_start(args, pFormat);
        vsnprintf(pPiece, static_cast<size_t>(nLength) + 1, pFormat, args);
        va_end(args);
        AddText(pText, pPiece, static_cast<size_t>(nLength));
        free(pPiece);
        return;
    }
    AddText(pText, szPiece, static_cast<size_t>(nLength));
}

void FreeText(OUTPUT_TEXT *pText)
{
    free(pText->p);
    pText->p = nullptr;
    pText->n = pText->nRoom = pText->nColumn = 0;
}

BOOLEAN WriteWholeFile(const char *pFileName, const OUTPUT_TEXT *pText)
{
    // An output of the run like the listing and the tape: a plain file is
    // written under a temporary name and takes its own with them at the
    // successful end (or is removed with them); a device as it stands.
    int fd = HostCreateOutput(pFileName);
    if (fd < 0) {
        return FALSE;
    }
    bool fWritten = HostWriteAll(fd, pText->p, pText->n);
    fWritten = (close(fd) == 0) && fWritten;
    return fWritten ? TRUE : FALSE;
}
