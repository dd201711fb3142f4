// palreader.h - the PAL source as palbart reads it: lines, tabs, the
// 130-column pieces, the statement being scanned, and the messages that
// stop the conversion.
#pragma once

#include "paltypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr size_t PAL_LINE_LENGTH = 130;   // palbart splits longer lines
constexpr int    PAL_TAB_WIDTH   = 8;

struct PalError {
    int         nLine;
    std::string sText;
};

// The source, read once per conversion: the pieces' texts one after
// another in one block, each followed by a NUL (so that a scan may stop
// on it), and a view of each.
struct PalSource {
    std::string sText;
    std::vector<std::pair<int, std::string_view>> vecPieces;   // the lines as palbart reads them, with their numbers
    int nSourceLines = 0;                                   // lines read
};

// Where the pass is reading. The scanners of every module above move the
// cursor (pText, nPos) and set the statement's flags; the reader resets them.
struct PalReader {
    int    nPass = 0;
    int    nLine = 0;               // current source line, from 1
    size_t nPiece = 0;              // the piece being read
    const std::string_view *pText = nullptr;   // the statement being read
    size_t nPos = 0;
    bool   fStatementError = false; // the statement has its message already
    bool   fWasLabel = false;       // the statement lets another follow it directly on the line
    bool   fSandbox = false;        // writing a conditional body that palbart skips: no state kept, no errors
    std::vector<PalError> vecErrors;   // what stops the conversion
};

// ---- Data --------------------------------------------------------------
extern PalSource palSource;
extern PalReader palReader;

// ---- Code --------------------------------------------------------------
void PalReadSource(const std::string &source);
// Splits the source into palbart's pieces (host line ends, Ctrl-Z ends it, tabs expanded, 130 columns).
std::string PalExpandTabs(const std::string &piece);
// Tabs as blanks to the next multiple of eight columns, cut at 130 columns.
void PalResetReader();
// A new conversion: no errors, no pieces read.
void PalStartPass(int pass);
// The start of a pass.
void PalSetSandbox(bool fOn);
// While on, messages are dropped (a body palbart skips is being written).
void PalStartLine(size_t nPiece);
// Makes that piece the current line.
void PalSetText(const std::string_view *pText);
uint64_t PalTextNumber();
// A number for the text being scanned: a new one at each PalSetText.
// The text being scanned from its start (a line, or a piece of a body).
void PalStartStatement();
// Clears the statement's flags.
void PalReadOn();
// What follows the statement on the line is read as the next statement.
void PalSetAngleCloseHandler(void (*pfnClose)());
// Called at a ">" met among blanks, with nPos on it, before it is passed.

std::string PalOctal(unsigned n);
std::string PalOctal4(unsigned n);
// Octal text, and four digits of a 12-bit word.
std::string PalWhere(int nField, PWORD nAddress);
// A word's place as palbart's listing shows it: field and address, five digits.
void PalReport(const std::string &text);
// A problem of the statement: the first one of a statement is kept (pass 2).
void PalReportAlways(const std::string &text);
// A problem kept even after another one on the same statement.
void PalReportNow(const std::string &text);
// A problem found in either pass, kept as it is.
// The scanners' tests of one character are here whole: every character of
// the source goes through them, several times a pass.
inline char PalPeek()
{
    return palReader.nPos < palReader.pText->size() ? (*palReader.pText)[palReader.nPos] : '\0';
}
inline bool PalIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f';
}
inline bool PalIsBlankOrClose(char c)
{
    return PalIsBlank(c) || c == '>';
}
// A blank, or a ">" that palbart reads as one between terms.
void PalSkipBlanksOn();
// The loop of PalSkipBlanks, from a blank or ">" at nPos.
inline void PalSkipBlanks()
{
    if (PalIsBlankOrClose(PalPeek())) {
        PalSkipBlanksOn();
    }
}
// Blanks and ">"s (a ">" closes a conditional body being assembled).
// ASCII letters and digits only, as the C library's tests in the C locale
// (the converter never sets another).
inline bool PalIsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool PalIsAlnum(char c)
{
    return PalIsAlpha(c) || (c >= '0' && c <= '9');
}
inline bool PalAtTerminator(char c)
{
    return c == '\0' || c == ';' || c == '/';
}
// The end of a statement: a new one, a comment or the line's end.
inline char PalToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// toupper of the C locale.
inline size_t PalSpanName()
{
    std::string_view text = *palReader.pText;
    size_t nStart = palReader.nPos;
    size_t n = nStart;
    while (n < text.size() && PalIsAlnum(text[n])) {
        n++;
    }
    palReader.nPos = n;
    return nStart;
}
// Moves the cursor past the letters and digits at nPos; where they began.
std::string PalScanName();
// Letters and digits from nPos.
std::string PalStatementText(size_t nStart);
// The text from nStart to nPos, trailing blanks dropped.
