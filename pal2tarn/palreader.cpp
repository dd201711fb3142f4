// palreader.cpp - owns the source's pieces and the cursor of the pass: the
// lines as palbart reads them, the scanners, and the messages.
#include "palreader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

PalSource palSource;
PalReader palReader;

static void (*pfnAngleClose)();   // the conditionals' handler of a ">"

// "%o", formed by hand: every statement's text holds numbers written so.
std::string PalOctal(unsigned n)
{
    char sz[12];                    // 32 bits: 11 octal digits at most
    char *p = sz + sizeof sz;
    do {
        *--p = static_cast<char>('0' + (n & 7u));
        n >>= 3;
    } while (n != 0);
    return std::string(p, static_cast<size_t>(sz + sizeof sz - p));
}

std::string PalWhere(int nField, PWORD nAddress)
{
    char sz[16];
    snprintf(sz, sizeof sz, "%05o", static_cast<unsigned>(nField) * 010000 + (nAddress & P_WORD_MASK));
    return sz;
}

std::string PalOctal4(unsigned n)
{
    char sz[16];
    snprintf(sz, sizeof sz, "%04o", n & P_WORD_MASK);
    return sz;
}

void PalReport(const std::string &text)
{
    if (palReader.nPass == 2 && !palReader.fStatementError && !palReader.fSandbox) {
        palReader.vecErrors.push_back({palReader.nLine, text});
    }
    palReader.fStatementError = true;
}

// A problem that is reported even after another one on the same statement.
void PalReportAlways(const std::string &text)
{
    if (palReader.nPass == 2 && !palReader.fSandbox) {
        palReader.vecErrors.push_back({palReader.nLine, text});
    }
    palReader.fStatementError = true;
}


// Blanks; a ">" is one too: it closes a conditional body being assembled
// (the text after it joins the statement), and palbart reads one that
// closes nothing (as after a skip that a "$" ended) as a blank.
void PalSkipBlanksOn()
{
    // A run of blanks on a local cursor (expanded tabs make long ones); the
    // handler of a ">" may change the text and the cursor, so both are
    // taken again after it.
    for (;;) {
        const char *p = palReader.pText->data();
        size_t nSize = palReader.pText->size();
        size_t n = palReader.nPos;
        // Eight spaces at a time first: an expanded tab's run is spaces.
        const uint64_t nSpaces = 0x2020202020202020ull;
        while (n + 8 <= nSize) {
            uint64_t w;
            memcpy(&w, p + n, 8);
            if (w != nSpaces) {
                break;
            }
            n += 8;
        }
        while (n < nSize && PalIsBlank(p[n])) {
            n++;
        }
        palReader.nPos = n;
        if (n >= nSize || p[n] != '>') {
            return;
        }
        if (pfnAngleClose != nullptr) {
            pfnAngleClose();
        }
        palReader.nPos++;
    }
}


std::string PalScanName()
{
    size_t nStart = PalSpanName();
    size_t n = palReader.nPos;
    return n > nStart ? std::string(palReader.pText->data() + nStart, n - nStart) : std::string();
}

std::string PalStatementText(size_t nStart)
{
    std::string_view text = *palReader.pText;
    size_t nEnd = palReader.nPos;
    while (nEnd > nStart && PalIsBlank(text[nEnd - 1])) {
        nEnd--;
    }
    return std::string(text.substr(nStart, nEnd - nStart));
}


// palbart turns each tab of a piece into blanks up to the next multiple of
// eight columns (a tab in TEXT or after " is a blank) and keeps no more
// than 130 columns: what a tab pushes past the last column is lost.
// Expands p[0..n) into out, which holds PAL_EXPANDED bytes; the length.
constexpr size_t PAL_EXPANDED = PAL_LINE_LENGTH + PAL_TAB_WIDTH;   // the last tab may run past column 130
static size_t ExpandTabs(const char *p, size_t n, char *out)
{
    // A byte at a time into the buffer: the runs between tabs are short.
    static_assert((PAL_TAB_WIDTH & (PAL_TAB_WIDTH - 1)) == 0, "the tab width is a power of two");
    size_t nOut = 0;
    for (size_t k = 0; k < n && nOut < PAL_LINE_LENGTH; k++) {
        char c = p[k];
        if (c == '\t') {
            size_t nTo = (nOut | (PAL_TAB_WIDTH - 1)) + 1;   // the next multiple of eight
            while (nOut < nTo) {
                out[nOut++] = ' ';
            }
        } else {
            out[nOut++] = c;
        }
    }
    return nOut < PAL_LINE_LENGTH ? nOut : PAL_LINE_LENGTH;
}

std::string PalExpandTabs(const std::string &piece)
{
    char buf[PAL_EXPANDED];
    return std::string(buf, ExpandTabs(piece.data(), piece.size(), buf));
}

// Lines as the host sees them: LF ends one (CR LF too), Ctrl-Z ends the
// file. palbart deletes every carriage return, wherever it stands.
// Each piece is made once, straight from the source (a line with a
// carriage return from a copy without them).
void PalReadSource(const std::string &source)
{
    const char *pSource = source.data();
    const void *pStop = memchr(pSource, '\032', source.size());
    size_t nEnd = pStop != nullptr ? static_cast<size_t>(static_cast<const char *>(pStop) - pSource) : source.size();
    palSource.vecPieces.clear();
    palSource.sText.clear();
    size_t nLineEnds = 0;
    for (const char *p = pSource; (p = static_cast<const char *>(memchr(p, '\n', nEnd - (p - pSource)))) != nullptr; p++) {
        nLineEnds++;
    }
    palSource.vecPieces.reserve(nLineEnds + 1);
    // Room for tabs that widen the lines: what is not written is never
    // touched (the block grows should the source need more).
    palSource.sText.reserve(2 * nEnd + nLineEnds + 64);
    // The pieces' texts go one after another into one block, each viewed
    // where it was put; should the block move as it grows, the views are
    // made again from their lengths at the end.
    const char *pBlock = palSource.sText.data();
    auto addPiece = [&](int nLine, const char *p, size_t n) {
        size_t nAt = palSource.sText.size();
        palSource.sText.append(p, n);
        palSource.sText += '\0';
        palSource.vecPieces.emplace_back(nLine, std::string_view(palSource.sText.data() + nAt, n));
    };
    int nLines = 0;
    std::string sNoReturns;
    char aExpanded[PAL_EXPANDED];
    for (size_t nPos = 0; nPos < nEnd;) {
        const void *pNewline = memchr(pSource + nPos, '\n', nEnd - nPos);
        size_t nStop = pNewline != nullptr ? static_cast<size_t>(static_cast<const char *>(pNewline) - pSource) : nEnd;
        const char *pLine = pSource + nPos;
        size_t nLength = nStop - nPos;
        if (memchr(pLine, '\r', nLength) != nullptr) {
            sNoReturns.assign(pLine, nLength);
            sNoReturns.erase(std::remove(sNoReturns.begin(), sNoReturns.end(), '\r'), sNoReturns.end());
            pLine = sNoReturns.data();
            nLength = sNoReturns.size();
        }
        nLines++;
        // palbart reads a line of more than 130 characters as two: the
        // first 130, then the rest as a line of its own.
        for (size_t nStart = 0; nStart == 0 || nStart < nLength; nStart += PAL_LINE_LENGTH) {
            size_t nPiece = std::min(nLength - nStart, PAL_LINE_LENGTH);
            const char *pPiece = pLine + nStart;
            if (memchr(pPiece, '\t', nPiece) != nullptr) {
                addPiece(nLines, aExpanded, ExpandTabs(pPiece, nPiece, aExpanded));
            } else {
                addPiece(nLines, pPiece, nPiece);
            }
        }
        nPos = pNewline != nullptr ? nStop + 1 : nEnd;
    }
    if (palSource.sText.data() != pBlock) {
        const char *pText = palSource.sText.data();
        for (auto &piece : palSource.vecPieces) {
            size_t n = piece.second.size();
            piece.second = std::string_view(pText, n);
            pText += n + 1;
        }
    }
    palSource.nSourceLines = nLines;
}

void PalResetReader()
{
    palReader = PalReader{};
}

void PalStartPass(int pass)
{
    palReader.nPass = pass;
    palReader.fSandbox = false;
}

void PalSetSandbox(bool fOn)
{
    palReader.fSandbox = fOn;
}

void PalStartLine(size_t nPiece)
{
    palReader.nPiece = nPiece;
    palReader.nLine = palSource.vecPieces[nPiece].first;
}

// Counts the texts set, never back (not in palReader: the sandbox puts
// that back), so that a number stands for one text for the whole run.
static uint64_t nTextsSet = 0;

void PalSetText(const std::string_view *pText)
{
    palReader.pText = pText;
    palReader.nPos = 0;
    nTextsSet++;
}

uint64_t PalTextNumber()
{
    return nTextsSet;
}

void PalStartStatement()
{
    palReader.fStatementError = false;
    palReader.fWasLabel = false;
}

void PalSetAngleCloseHandler(void (*pfnClose)())
{
    pfnAngleClose = pfnClose;
}

void PalReadOn()
{
    palReader.fWasLabel = true;
}

void PalReportNow(const std::string &text)
{
    palReader.vecErrors.push_back({palReader.nLine, text});
}
