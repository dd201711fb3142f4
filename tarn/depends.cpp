// depends.cpp - the dependency file for make (-MD, -MF, -MP): the text
// formed in memory, then written whole in place of the old file.
#include "depends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "messages.h"
#include "source.h"

constexpr size_t DEPEND_LINE_WIDTH = 78;   // a rule is broken after this column
constexpr size_t DEPEND_TEXT_START = 4096; // the text's first allocation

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

// The text of the file, grown as it is formed.
struct DEPEND_TEXT {
    char  *p;
    size_t n;
    size_t nRoom;
    size_t nColumn;     // characters on the current line
};

static void AddText(DEPEND_TEXT *pText, const char *p, size_t nLength)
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
    const void *pNewline = memchr(p, '\n', nLength);
    pText->nColumn = (pNewline != nullptr)
        ? nLength - static_cast<size_t>(static_cast<const char *>(pNewline) - p) - 1
        : pText->nColumn + nLength;
}

static void AddString(DEPEND_TEXT *pText, const char *p)
{
    AddText(pText, p, strlen(p));
}

// One name of a rule, escaped, after a blank or on a continuation line.
static void AddName(DEPEND_TEXT *pText, const char *pName, bool fFirst)
{
    char szEscaped[2 * STRING_SIZE + 1];
    size_t nLength = EscapeMakeName(pName, szEscaped, sizeof szEscaped);
    if (!fFirst) {
        AddString(pText, (pText->nColumn + 1 + nLength > DEPEND_LINE_WIDTH) ? " \\\n " : " ");
    }
    AddText(pText, szEscaped, strlen(szEscaped));
}

// Writes the text as the file's whole contents. An ordinary file is
// written beside itself and renamed over the old one, so that make never
// reads half a file; a device is written as it stands.
static BOOLEAN WriteWholeFile(const char *pFileName, const char *pText, size_t nLength)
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
    for (size_t nDone = 0; nDone < nLength && fWritten;) {
        ssize_t n = write(fd, pText + nDone, nLength - nDone);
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

void WriteDependencies(const char *pFileName, const char *const *apTargets, int nTargets,
                       BOOLEAN fPhony)
{
    DEPEND_TEXT text = {static_cast<char *>(malloc(DEPEND_TEXT_START)), 0, DEPEND_TEXT_START, 0};
    if (text.p == nullptr) {
        OutOfMemory();
    }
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
    BOOLEAN fWritten = WriteWholeFile(pFileName, text.p, text.n);
    free(text.p);
    if (!fWritten) {
        FatalError("%s - unable to write %s\n", szProgramName, pFileName);
    }
}
