// paldirectives.cpp - owns palbart's directives: the table of their names
// and handlers (found through the symbol table), and the number mode that
// DUBL and FLTG leave behind.
#include "paldirectives.h"

#include "palcond.h"
#include "palexpr.h"
#include "palplace.h"
#include "palreader.h"
#include "palsymbols.h"
#include "paltarn.h"

#include <cctype>
#include <cstdint>

PalDirectives palDirectives;

void PalResetDirectivesPass()
{
    palDirectives = PalDirectives{};
}

static PWORD SixBit(char c)
{
    return static_cast<PWORD>(static_cast<unsigned char>(c) & 077);
}

static void TextDirective(size_t nStart)
{
    PalSkipBlanks();
    char cDelimiter = PalPeek();
    if (cDelimiter == '\0') {
        PalReport("TEXT without its string");
        return;
    }
    palReader.nPos++;
    std::vector<PWORD> words;
    std::vector<PWORD> codes;
    // tarn's .PALTEXT packs the same words from the same text; it reads a
    // backslash as an escape, a ";" as the end of the statement, and only
    // printable text is written as it stands.
    auto fPrintable = [](char c) { return c >= ' ' && c < 0177 && c != '\\'; };
    bool fHeld = cDelimiter != ';' && fPrintable(cDelimiter);
    size_t nText = palReader.nPos;
    while (PalPeek() != cDelimiter) {
        if (PalPeek() == '\0') {
            PalReport("TEXT string without its closing delimiter");
            return;
        }
        fHeld = fHeld && fPrintable(PalPeek());
        codes.push_back(SixBit(PalPeek()));
        palReader.nPos++;
    }
    std::string sText = std::string(palReader.pText->substr(nText, palReader.nPos - nText));
    palReader.nPos++;
    codes.push_back(0);
    for (size_t n = 0; n < codes.size(); n += 2) {
        PWORD w = static_cast<PWORD>(codes[n] << 6);
        if (n + 1 < codes.size()) {
            w |= codes[n + 1];
        }
        words.push_back(w);
    }
    if (fHeld) {
        PalOutputText(words, ".PALTEXT " + std::string(1, cDelimiter) + sText + cDelimiter,
                      "PAL: " + PalStatementText(nStart));
    } else {
        PalOutputData(words, "PAL: " + PalStatementText(nStart));
    }
}

static void NameDirective(bool fFileName, size_t nStart)
{
    PalSkipBlanks();
    std::string sName, sExt;
    while (PalIsAlnum(PalPeek())) {
        sName += static_cast<char>(toupper(static_cast<unsigned char>(PalPeek())));
        palReader.nPos++;
    }
    if (fFileName && PalPeek() == '.') {
        palReader.nPos++;
        while (PalIsAlnum(PalPeek())) {
            sExt += static_cast<char>(toupper(static_cast<unsigned char>(PalPeek())));
            palReader.nPos++;
        }
    }
    size_t nNameWords = fFileName ? 3 : 2;
    std::vector<PWORD> words;
    for (size_t n = 0; n < nNameWords; n++) {
        PWORD w = 0;
        for (size_t k = 0; k < 2; k++) {
            size_t i = 2 * n + k;
            w = static_cast<PWORD>((w << 6) | (i < sName.size() ? SixBit(sName[i]) : 0));
        }
        words.push_back(w);
    }
    if (fFileName) {
        PWORD w = 0;
        for (size_t k = 0; k < 2; k++) {
            w = static_cast<PWORD>((w << 6) | (k < sExt.size() ? SixBit(sExt[k]) : 0));
        }
        words.push_back(w);
    }
    PalOutputData(words, "PAL: " + PalStatementText(nStart));
}

// The sign of a DUBL or FLTG number, if any; true when a digit follows.
static bool ReadSignedStart(bool *pfNegative, bool fPointFirst = false)
{
    if (PalPeek() == '-' || PalPeek() == '+') {
        *pfNegative = PalPeek() == '-';
        palReader.nPos++;
    }
    // (palbart takes "-.25" as FLTG's number, not ".5" or "+.5")
    return isdigit(static_cast<unsigned char>(PalPeek())) != 0 || (fPointFirst && *pfNegative && PalPeek() == '.');
}

// A decimal integer of 24 bits in two words, high first.
static void DoubleDirective(size_t nStart)
{
    PalSkipBlanks();
    size_t nNumber = palReader.nPos;
    bool fNegative = false;
    if (!ReadSignedStart(&fNegative)) {
        PalReport("DUBL needs a decimal number");
        return;
    }
    // palbart reads the digits into 64 bits (they wrap) and then wants a
    // 24-bit two's complement value.
    uint64_t n = 0;
    while (isdigit(static_cast<unsigned char>(PalPeek()))) {
        n = n * 10 + static_cast<uint64_t>(PalPeek() - '0');
        palReader.nPos++;
    }
    if (n > (fNegative ? 040000000ULL : 037777777ULL)) {
        PalReport("DUBL value overflow: " + std::string(palReader.pText->substr(nNumber, palReader.nPos - nNumber)) + " needs more than 24 bits");
        return;
    }
    if (fNegative) {
        n = (0 - n);
    }
    n &= 077777777;
    PalOutputData({static_cast<PWORD>(n >> 12), static_cast<PWORD>(n & P_WORD_MASK)}, "PAL: " + PalStatementText(nStart));
}

// A floating-point number in three words: exponent, then a 24-bit two's
// complement fraction of magnitude 0.5 to 1. Only numbers with an exact
// binary value are brought over: for the others palbart's own rounding
// decides the last bits.
static void FloatDirective(size_t nStart)
{
    PalSkipBlanks();
    bool fNegative = false;
    if (!ReadSignedStart(&fNegative, true)) {
        PalReport("FLTG needs a number");
        return;
    }
    unsigned __int128 nNum = 0;
    unsigned __int128 nDen = 1;
    int nDigits = 0;
    int nFractionDigits = 0;
    bool fPoint = false;
    while (isdigit(static_cast<unsigned char>(PalPeek())) || (PalPeek() == '.' && !fPoint)) {
        if (PalPeek() == '.') {
            fPoint = true;
        } else {
            if (++nDigits > 30) {
                PalReportAlways("FLTG number with too many digits");
                return;
            }
            nNum = nNum * 10 + static_cast<unsigned>(PalPeek() - '0');
            if (fPoint) {
                nDen *= 10;
                nFractionDigits++;
            }
        }
        palReader.nPos++;
    }
    if ((*palReader.pText)[palReader.nPos - 1] == '.' && PalIsBlankOrClose(PalPeek())) {
        PalReport("illegal blank after the point of a FLTG number");
    }
    if (PalPeek() == 'E' || PalPeek() == 'e') {
        PalReportAlways("FLTG with an exponent: palbart does not finish it");
        palReader.nPos = palReader.pText->size();
        return;
    }
    if (nNum == 0) {
        PalReportAlways("FLTG zero: palbart does not finish it");
        return;
    }
    // The value is nNum / nDen; exact in binary only if nDen reduces to a power of two.
    while (nDen % 5 == 0 && nNum % 5 == 0) {
        nDen /= 5;
        nNum /= 5;
    }
    while (nDen % 2 == 0 && nNum % 2 == 0) {
        nDen /= 2;
        nNum /= 2;
    }
    int nDenBits = 0;
    while (nDen > 1 && nDen % 2 == 0) {
        nDen /= 2;
        nDenBits++;
    }
    int nNumBits = 0;
    for (unsigned __int128 t = nNum; t != 0; t >>= 1) {
        nNumBits++;
    }
    // The magnitude is 0.5 to 1 times 2 to the exponent, for negative
    // numbers too (-2.0 is -0.5 times 4).
    int nExponent = nNumBits - nDenBits;
    // palbart's own arithmetic loses the last bits of a fraction of more
    // than three digits or of more than 18 significant bits (measured):
    // only what it gives exactly is brought over.
    int nSignificant = nNumBits;
    for (unsigned __int128 t = nNum; t != 0 && (t & 1) == 0; t >>= 1) {
        nSignificant--;
    }
    bool fFraction = nDenBits > 0 || nFractionDigits > 0;
    std::string sNumber = PalStatementText(nStart);
    size_t nDigit = sNumber.find_first_of("0123456789+-");
    sNumber = (nDigit == std::string::npos) ? sNumber : sNumber.substr(nDigit);
    if (nDen != 1 || nNumBits > 23 || nExponent < -2048 || nExponent > 2047 ||
        (fFraction && (nFractionDigits > 3 || nSignificant > 18))) {
        PalReportAlways("FLTG " + sNumber + " is not one palbart computes exactly: its last bits are palbart's own rounding");
        return;
    }
    // The fraction: nNum / 2^nNumBits, as 23 bits after the sign.
    int nShift = 23 - nNumBits;
    uint32_t nFraction = static_cast<uint32_t>(nNum << nShift);
    if (fNegative) {
        nFraction = (0u - nFraction) & 077777777u;
    }
    PalOutputData({static_cast<PWORD>(nExponent & P_WORD_MASK), static_cast<PWORD>(nFraction >> 12),
                static_cast<PWORD>(nFraction & P_WORD_MASK)},
               "PAL: " + PalStatementText(nStart));
}

static void PageDirective(size_t nStart)
{
    if (palPlace.fReloc) {
        PalReportAlways("PAGE under RELOC: palbart moves neither counter as an origin would");
    }
    PalPlaceCurrentPool();
    PalSkipBlanks();
    PWORD nNew;
    std::string sTarn;
    if (PalAtTerminator(PalPeek())) {
        nNew = (palPlace.nLoc & P_OFFSET_MASK) ? static_cast<PWORD>(((palPlace.nLoc & P_PAGE_MASK) + P_PAGE_SIZE) & P_WORD_MASK) : palPlace.nLoc;
        sTarn = ".PAGE";
    } else {
        PalValue v = PalEvaluateOperand();
        PWORD nPage = static_cast<PWORD>(v.nWide & P_WORD_MASK);
        nNew = static_cast<PWORD>((nPage * P_PAGE_SIZE) & P_WORD_MASK);
        sTarn = (nPage < P_PAGES) ? ".PAGE " + PalOctal(nPage) : ".ORG " + PalOctal(nNew);
    }
    if (palPlace.fPhased) {
        sTarn = ".ORG " + PalOctal(nNew);   // after the .ENDPHASE this origin brings
    }
    PalAddItem(IK_STATEMENT, sTarn, "PAL: " + PalStatementText(nStart));
    PalSetLocation(nNew);
    PalPunchOrigin();
}


static void DoTEXT(const std::string &, size_t nStart)
{
    TextDirective(nStart);
}

static void DoNAME(const std::string &key, size_t nStart)
{
    NameDirective(key == "FILENA", nStart);
}

static void DoZBLOCK(const std::string &, size_t nStart)
{
    PalValue v = PalEvaluateOperand();
    if (v.nWide < 0 && !v.fUndefined) {
        // (in ".-A" a tag of field 1-7 brings its field bits, "." does not)
        PalReport("ZBLOCK value too small: " + PalStatementText(nStart));
        return;
    }
    std::vector<PWORD> words(static_cast<size_t>(v.nWide & P_WORD_MASK), 0);
    PalOutputData(words, "PAL: " + PalStatementText(nStart));
}

static void DoDECIMAL(const std::string &, size_t)
{
    PalSetRadix(10);
    PalAddItem(IK_COMMENT, "", "PAL: DECIMAL (numbers below are written in tarn's decimal form)");
}

static void DoOCTAL(const std::string &, size_t)
{
    PalSetRadix(8);
    PalAddItem(IK_COMMENT, "", "PAL: OCTAL");
}

static void DoPAGE(const std::string &, size_t nStart)
{
    PageDirective(nStart);
}

static void DoFIELD(const std::string &, size_t)
{
    PalValue v = PalEvaluateOperand();
    PWIDE n = v.nWide & P_WORD_MASK;
    if (n >= P_FIELD_COUNT) {
        PalReport("field " + PalOctal(static_cast<unsigned>(n)) + " is above 7");
        return;
    }
    PalSetField(static_cast<int>(n));
    PalAddItem(IK_STATEMENT, ".FIELD " + PalOctal(static_cast<unsigned>(n)), "");
}

// Listing, tables and tape type only; what follows is the next statement,
// but EJECT takes the rest of its line as a title (past ";" too), and
// XLIST reads an operand, if one follows, and ignores it.
static void DoLISTING(const std::string &key, size_t nStart)
{
    if (key == "EJECT") {
        palReader.nPos = palReader.pText->size();
    } else if (key == "XLIST") {
        PalSkipBlanks();
        if (!PalAtTerminator(PalPeek())) {
            PalEvaluateWord('\0');
        }
    }
    PalAddItem(IK_COMMENT, "", "PAL: " + PalStatementText(nStart) + " (listing and tables only)");
    PalReadOn();
}

static void DoEXPUNGE(const std::string &, size_t)
{
    PalExpungePermanent();
    PalAddItem(IK_COMMENT, "", "PAL: EXPUNGE");
}

static void DoFIXMRI(const std::string &, size_t nStart)
{
    PalSkipBlanks();
    std::string sName = PalScanName();
    PalSkipBlanks();
    if (sName.empty() || PalPeek() != '=') {
        PalReport("FIXMRI needs NAME=value");
        return;
    }
    palReader.nPos++;
    PalValue v = PalEvaluateWord('\0');
    PalSymbol *pSym = PalEnterSymbol(PalSymbolKey(sName), sName);
    PalMakeMRI(pSym);
    pSym->nValue = static_cast<PWORD>(v.nWide & P_WORD_MASK);
    pSym->fPermanent = false;
    pSym->fDefinedPass = true;
    PWORD nBuiltin = 0;
    if (pSym->nDefsPass == 0 && PalTarnBuiltin(pSym->sKey, &nBuiltin) == TK_MRI && nBuiltin == pSym->nValue) {
        pSym->nDefsPass++;
        pSym->sTarn = pSym->sKey;
        PalAddItem(IK_COMMENT, "", "PAL: " + PalStatementText(nStart) + " (tarn's own " + pSym->sKey + ")");
    } else {
        pSym->sTarn = PalNewTarnName(pSym, sName);
        PalAddItem(IK_STATEMENT, ".OPDEF " + pSym->sTarn + " " + PalOctal(pSym->nValue), "PAL: " + PalStatementText(nStart));
    }
    pSym->nTarnValue = pSym->nValue;
    pSym->fTarnWritten = true;
}

static void DoCONDITIONAL(const std::string &key, size_t nStart)
{
    PalConditional(key, nStart);
}

// Numbers follow, on this line and the next, until a statement that is no
// number.
static void DoNUMBERS(const std::string &key, size_t nStart)
{
    palDirectives.nNumberMode = (key == "DUBL") ? 'D' : 'F';
    PalSkipBlanks();
    if (!PalAtTerminator(PalPeek())) {
        if (palDirectives.nNumberMode == 'D') {
            DoubleDirective(nStart);
        } else {
            FloatDirective(nStart);
        }
    } else {
        PalAddItem(IK_COMMENT, "", "PAL: " + PalStatementText(nStart));
    }
}

static void DoNOPUNCH(const std::string &, size_t)
{
    PalSetNoPunch(true);
    PalAddItem(IK_COMMENT, "", "PAL: NOPUNCH (the words below are counted, not loaded)");
}

static void DoENPUNCH(const std::string &, size_t)
{
    PalSetNoPunch(false);
    PalAddItem(IK_COMMENT, "", "PAL: ENPUNCH");
}

static void DoRELOC(const std::string &, size_t nStart)
{
    // tarn's .PHASE: assembled for the address, loaded where the counter was.
    PalSkipBlanks();
    if (palPlace.fReloc ? palPlace.fRelocValues : palPlace.fPhased) {
        // (inside a block the tape loads elsewhere: its words as values)
        PalAddItem(IK_COMMENT, "", "PAL: " + PalStatementText(nStart) + " (words below it are written as values)");
        if (PalAtTerminator(PalPeek())) {
            PalEndReloc();
        } else {
            PalStartReloc(static_cast<PWORD>(PalEvaluateOperand().nWide & P_WORD_MASK));
        }
        return;
    }
    if (PalAtTerminator(PalPeek())) {
        if (palPlace.fReloc) {
            PalAddItem(IK_STATEMENT, ".ENDPHASE", "PAL: RELOC");
        } else {
            PalAddItem(IK_COMMENT, "", "PAL: RELOC");
        }
        PalEndReloc();
    } else {
        PalValue v = PalEvaluateOperand();
        PWORD nRun = static_cast<PWORD>(v.nWide & P_WORD_MASK);
        if (palPlace.fReloc) {
            PalAddItem(IK_STATEMENT, ".ENDPHASE", "");   // RELOC again: a new run address, the same loading
        }
        PalStartReloc(nRun);
        PalAddItem(IK_STATEMENT, ".PHASE " + PalOctal(nRun), "PAL: " + PalStatementText(nStart));
    }
}

// palbart's directives (without its -a option: BANK, TITLE and the like
// are ordinary names then), by their six significant characters.
const PalDirective aPalDirectives[] = {
    {"BINPUN", DoLISTING}, {"DECIMA", DoDECIMAL}, {"DEVICE", DoNAME}, {"DUBL", DoNUMBERS},
    {"EJECT", DoLISTING}, {"ENPUNC", DoENPUNCH}, {"EXPUNG", DoEXPUNGE}, {"FIELD", DoFIELD},
    {"FILENA", DoNAME}, {"FIXMRI", DoFIXMRI}, {"FIXTAB", DoLISTING}, {"FLTG", DoNUMBERS},
    {"IFDEF", DoCONDITIONAL}, {"IFNDEF", DoCONDITIONAL}, {"IFNZRO", DoCONDITIONAL}, {"IFZERO", DoCONDITIONAL},
    {"NOPUNC", DoNOPUNCH}, {"OCTAL", DoOCTAL}, {"PAGE", DoPAGE}, {"PAUSE", DoLISTING},
    {"RELOC", DoRELOC}, {"RIMPUN", DoLISTING}, {"TEXT", DoTEXT}, {"XLIST", DoLISTING},
    {"ZBLOCK", DoZBLOCK},
};
const size_t nPalDirectives = sizeof aPalDirectives / sizeof aPalDirectives[0];
static_assert(sizeof aPalDirectives / sizeof aPalDirectives[0] == 25, "palbart has 25 directives");

bool PalNumberStatement(size_t nStart)
{
    char c = PalPeek();
    if (palDirectives.nNumberMode == 0) {
        return false;
    }
    if (isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || (c == '.' && palDirectives.nNumberMode == 'F')) {
        if (palDirectives.nNumberMode == 'D') {
            DoubleDirective(nStart);
        } else {
            FloatDirective(nStart);
        }
        return true;
    }
    // Any other statement ends the run: a tag (alone on its line too), an
    // equate, a directive, an instruction.
    palDirectives.nNumberMode = 0;
    return false;
}

void PalEndNumbers()
{
    palDirectives.nNumberMode = 0;
}
