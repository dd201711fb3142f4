// outfile.cpp - outputs written whole: texts formed in memory and put in
// place of the old file by a rename, so that no reader sees half a file.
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
    const bool fSpecial = HostIsSpecialName(pFileName);
    STRING szTemporary;
    int fd;
    if (fSpecial) {
        fd = open(pFileName, O_WRONLY | O_TRUNC);
    } else {
        int nName = snprintf(szTemporary, sizeof szTemporary, "%s.XXXXXX", pFileName);
        if (nName < 0 || nName >= STRING_SIZE) {
            return FALSE;
        }
        fd = mkstemp(szTemporary);
        if (fd >= 0) {
            // mkstemp makes the file for its owner alone; an output gets
            // the permissions any other file the run writes gets.
            mode_t nMask = umask(0);
            umask(nMask);
            fchmod(fd, 0666 & ~nMask);
        }
    }
    if (fd < 0) {
        return FALSE;
    }
    bool fWritten = true;
    for (size_t nDone = 0; nDone < pText->n && fWritten;) {
        ssize_t n = write(fd, pText->p + nDone, pText->n - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        fWritten = (n > 0);
        nDone += (n > 0) ? static_cast<size_t>(n) : 0;
    }
    fWritten = (close(fd) == 0) && fWritten;
    if (!fSpecial) {
        fWritten = fWritten && rename(szTemporary, pFileName) == 0;
        if (!fWritten) {
            unlink(szTemporary);
        }
    }
    return fWritten ? TRUE : FALSE;
}
