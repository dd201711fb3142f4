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
    const std::string &text = *palReader.pText;
    size_t nEnd = palReader.nPos;
    while (nEnd > nStart && PalIsBlank(text[nEnd - 1])) {
        nEnd--;
    }
    return text.substr(nStart, nEnd - nStart);
}


// palbart turns each tab of a piece into blanks up to the next multiple of
// eight columns (a tab in TEXT or after " is a blank) and keeps no more
// than 130 columns: what a tab pushes past the last column is lost.
std::string PalExpandTabs(const std::string &piece)
{
    std::string out;
    for (char c : piece) {
        if (out.size() >= PAL_LINE_LENGTH) {
            break;
        }
        if (c == '\t') {
            out.append(PAL_TAB_WIDTH - out.size() % PAL_TAB_WIDTH, ' ');
        } else {
            out += c;
        }
    }
    if (out.size() > PAL_LINE_LENGTH) {
        out.resize(PAL_LINE_LENGTH);
    }
    return out;
}

// Lines as the host sees them: LF ends one (CR LF too), Ctrl-Z ends the
// file. palbart deletes every carriage return, wherever it stands.
void PalReadSource(const std::string &source)
{
    size_t nEnd = source.find('\032');
    if (nEnd == std::string::npos) {
        nEnd = source.size();
    }
    // palbart reads a line of more than 130 characters as two: the first
    // 130, then the rest as a line of its own.
    palSource.vecPieces.clear();
    int nLines = 0;
    std::string line;
    for (size_t nPos = 0; nPos < nEnd;) {
        size_t nNewline = source.find('\n', nPos);
        bool fEnded = nNewline != std::string::npos && nNewline < nEnd;
        size_t nStop = fEnded ? nNewline : nEnd;
        line.assign(source, nPos, nStop - nPos);
        if (line.find('\r') != std::string::npos) {
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        }
        nLines++;
        for (size_t nStart = 0; nStart == 0 || nStart < line.size(); nStart += PAL_LINE_LENGTH) {
            std::string piece = line.substr(nStart, PAL_LINE_LENGTH);
            if (piece.find('\t') != std::string::npos) {
                piece = PalExpandTabs(piece);
            }
            palSource.vecPieces.emplace_back(nLines, std::move(piece));
        }
        nPos = fEnded ? nNewline + 1 : nEnd;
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

void PalSetText(const std::string *pText)
{
    palReader.pText = pText;
    palReader.nPos = 0;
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
